/*
 * Drives the seven-day check-in from stored status through a claim to coins, skins, events and the
 * saved JSON, with the date set by the test. A helper starts a manager on a given date, replacing
 * the previous one, so that restarts, missed days and a clock set back can be played through in a
 * single test. The stored status, the wallet and the static events are shared between such runs. A
 * smaller test covers the date arithmetic on its own.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/platform/LocalDate.h"
#include "engine/platform/Preferences.h"
#include "game/Managers/CheckInManager.h"
#include "game/Skins/SkinOwnership.h"
#include "tests/game/Panels/MenuTestSupport.h"

using engine::LocalDate;
using engine::Preferences;
using Korvane::Data::CheckInSave;
using Korvane::Data::CheckInStatus;
using Korvane::Data::DailyReward;
using Korvane::Data::RewardType;
using Korvane::Managers::CheckInManager;
using Korvane::Managers::CoinManager;

namespace {

class CheckInTest : public menu_test::MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        ClearEvents();
        Q_GameFramework::GameDebug::needDebugLogShow = true;
    }
    // The fixed date, the static event handlers and the manager singleton would all outlast the
    // test, so they are undone here before the base fixture cleans up.
    void TearDown() override {
        LocalDate::SetTodayForTesting(std::nullopt);
        ClearEvents();
        CheckInManager::ResetForTesting();
        MenuTest::TearDown();
    }
    static void ClearEvents() {
        CheckInManager::OnDayCheckedIn.Clear();
        CheckInManager::OnCheckInStatusChanged.Clear();
        CheckInManager::OnCycleCompleted.Clear();
    }
    // The wallet is created on first use, which lets a test leave it out and see what a coin day
    // does without one.
    CoinManager* Wallet() {
        if (!wallet) wallet = engine::CreateGameObject("CoinManager")->AddComponent<CoinManager>();
        return wallet;
    }
    // A new run on `date`: the old manager goes, a new one is created and advances the day.
    CheckInManager* Start(const std::string& date, std::vector<DailyReward> rewards = {}) {
        LocalDate::SetTodayForTesting(date);
        if (manager) {
            // Destroy takes effect at the end of a frame, so one has to run before the singleton
            // is reset and a new manager is created.
            engine::Destroy(manager->gameObject());
            engine.RunFrames(1);
            CheckInManager::ResetForTesting();
        }
        // Advancing the day raises the status event during activation, so the counter and its
        // handler must be ready before the object is switched on.
        statusEvents = 0;
        CheckInManager::OnCheckInStatusChanged.Add([this](const CheckInStatus&) { ++statusEvents; });
        engine::GameObject* go = engine::CreateGameObject("CheckIn");
        go->SetActive(false);
        manager = go->AddComponent<CheckInManager>();
        // Custom rewards go in while the object is inactive, so that the manager finds them when
        // it fills in defaults.
        if (!rewards.empty()) manager->dailyRewards = rewards;
        go->SetActive(true);
        return manager;
    }
    std::string Stored() const { return Preferences::GetString("CheckInStatus"); }

    CoinManager* wallet = nullptr;
    CheckInManager* manager = nullptr;
    int statusEvents = 0;
};

DailyReward SkinDay(int skin) {
    DailyReward r;
    r.rewardType = RewardType::Skin;
    r.itemId = skin;
    return r;
}

}  // namespace

TEST(LocalDateTest, ReadsAndStepsDates) {
    EXPECT_EQ(LocalDate::DaysBetween("2026-12-20", "2026-12-23"), 3);
    EXPECT_EQ(LocalDate::DaysBetween("2026-12-31", "2027-01-01"), 1);
    EXPECT_EQ(LocalDate::DaysBetween("2027-01-01", "2026-12-31"), -1);
    // 2028 is a leap year, so 29 February lies between the two dates; in the next check 2027 has
    // none.
    EXPECT_EQ(LocalDate::DaysBetween("2028-02-28", "2028-03-01"), 2);
    EXPECT_EQ(LocalDate::AddDays("2027-03-01", -1), "2027-02-28");
    // In order: empty, a month of one digit, a day that does not exist, wrong separators, letters,
    // and a trailing character.
    for (const char* bad : {"", "2026-1-05", "2026-02-30", "2026/12/20", "abcd-ef-gh", "2026-12-20x"})
        EXPECT_FALSE(LocalDate::IsValid(bad)) << bad;
    EXPECT_FALSE(LocalDate::DaysBetween("junk", "2026-12-20"));
    // Without a fixed date the machine's own date is used, which must come out in the accepted
    // form.
    LocalDate::SetTodayForTesting(std::nullopt);
    EXPECT_TRUE(LocalDate::IsValid(LocalDate::Today()));
}

TEST_F(CheckInTest, SevenDayCycleWithDatesAndRestarts) {
    Wallet();
    Start("2026-12-20");
    EXPECT_EQ(statusEvents, 1);
    ASSERT_TRUE(manager->CanCheckInToday());
    std::vector<std::pair<int, std::string>> claimed;
    CheckInManager::OnDayCheckedIn.Add(
        [&](int d, const DailyReward& r) { claimed.emplace_back(d, r.rewardName); });
    ASSERT_TRUE(manager->CheckIn());
    EXPECT_EQ(wallet->CurrentCoins(), 50);
    // currentDay is the number of days claimed and also the zero-based index of the day waiting
    // next. After the first claim it is 1 and only the first flag is set.
    EXPECT_EQ(Stored(),
              "{\"currentDay\":1,\"claimedDays\":[true,false,false,false,false,false,false],"
              "\"lastCheckInDate\":\"2026-12-20\",\"totalCycles\":0}");
    EXPECT_EQ(Preferences::GetInt("PlayerCoins"), 50);  // saved with the claim
    EXPECT_FALSE(Preferences::HasUnsavedChanges());
    EXPECT_EQ(Events("res").back(),
              "{\"res_type\":\"coin\",\"res_change\":\"add\",\"res_num\":50,\"res_reason\":"
              "\"CheckInPanel_SignIn_reward\",\"report_platform\":\"trelvox\"}");
    // The event passes the zero-based day, so day 1 arrives as 0.
    EXPECT_EQ(claimed, (std::vector<std::pair<int, std::string>>{{0, "金币 x50"}}));
    EXPECT_FALSE(manager->CheckIn());  // same date
    EXPECT_EQ(wallet->CurrentCoins(), 50);

    // The next date without a restart: day 2 is already waiting.
    LocalDate::SetTodayForTesting("2026-12-21");
    // Moving the date on is enough for a claim, and day 2 adds 100 to the 50 coins.
    ASSERT_TRUE(manager->CheckIn());
    EXPECT_EQ(wallet->CurrentCoins(), 150);

    // Three days missed, then a restart: nothing is lost, day 3 waits.
    Start("2026-12-25");
    EXPECT_EQ(manager->CurrentStatus().currentDay, 2);
    // A single event also shows that the previous run's handler is gone; with two handlers the
    // counter would read 2.
    EXPECT_EQ(statusEvents, 1);
    ASSERT_TRUE(manager->CheckIn());
    EXPECT_EQ(wallet->CurrentCoins(), 300);

    // Clock set back before the last claim: no advance, no event, yet the waiting day is claimable.
    Start("2026-12-10");
    EXPECT_EQ(statusEvents, 0);
    // Position 1 is just behind the opening brace, so this also pins currentDay as the first key.
    EXPECT_EQ(Stored().find("\"currentDay\":3"), 1u);
    EXPECT_TRUE(manager->CanCheckInToday());

    // Days 4..7 on the following dates, with a restart each time.
    const int expectedCoins[] = {500, 800, 1200, 1700};
    // From 300 coins the four days add 200, 300, 400 and 500, ending at 1700.
    int cycles = 0;
    for (int d = 0; d < 4; ++d) {
        Start("2026-12-" + std::to_string(26 + d));
        CheckInManager::OnCycleCompleted.Add([&] { ++cycles; });
        ASSERT_TRUE(manager->CheckIn()) << d;
        EXPECT_EQ(wallet->CurrentCoins(), expectedCoins[d]);
    }
    // A handler was added at each of the four starts, yet the count is 1: the cycle ends once and
    // the earlier handlers did not survive their restarts.
    EXPECT_EQ(cycles, 1);
    EXPECT_EQ(manager->CurrentStatus().currentDay, 7);
    LocalDate::SetTodayForTesting("2026-12-30");
    EXPECT_FALSE(manager->CanCheckInToday());  // only a start on a later date resets the cycle
    Start("2026-12-30");
    EXPECT_EQ(manager->CurrentStatus().currentDay, 0);
    EXPECT_EQ(manager->CurrentStatus().totalCycles, 1);
    EXPECT_TRUE(manager->CanCheckInToday());
}

TEST_F(CheckInTest, DefaultsFillTheSevenDays) {
    std::vector<DailyReward> five(5);
    Start("2026-12-20", five);
    ASSERT_EQ(manager->DailyRewards().size(), 7u);
    // Days 6 and 7 were missing from the list and come from the defaults, here the 500 coins of
    // the last day.
    EXPECT_EQ(manager->GetDayReward(6)->rewardAmount, 500);
    EXPECT_EQ(manager->GetDayReward(7), nullptr);
    EXPECT_EQ(manager->GetDayReward(-1), nullptr);

    std::vector<DailyReward> seven(7);
    // Three kinds of entry: a valid amount is kept and gives the name, an amount of 0 falls back
    // to the default 200 of its day, and an unknown type becomes a coin day with the default 400.
    seven[1].rewardAmount = 77;
    seven[3].rewardAmount = 0;
    seven[5].rewardType = static_cast<RewardType>(9);
    Start("2026-12-20", seven);
    EXPECT_EQ(manager->GetDayReward(1)->rewardName, "金币 x77");
    EXPECT_EQ(manager->GetDayReward(3)->rewardAmount, 200);
    EXPECT_EQ(manager->GetDayReward(5)->rewardType, RewardType::Coin);
    EXPECT_EQ(manager->GetDayReward(5)->rewardAmount, 400);
}

TEST_F(CheckInTest, SkinDaysGrantTheSkinAndTheSeventhPaysTheBonus) {
    Wallet();
    std::vector<DailyReward> rewards(7);
    rewards[0] = SkinDay(5);
    rewards[6] = SkinDay(3);
    Start("2026-12-20", rewards);
    ASSERT_FALSE(SkinOwnership::IsOwned(5));
    ASSERT_TRUE(manager->CheckIn());
    EXPECT_TRUE(SkinOwnership::IsOwned(5));
    EXPECT_EQ(wallet->CurrentCoins(), 0);  // no bonus before the seventh day

    // Day 7 with its skin already owned: the claim succeeds and the bonus is paid.
    SkinOwnership::SetOwned(3, true);
    // The stored status has to be written before the start, which loads it. Six days are claimed
    // and the last claim was the day before, so day 7 is waiting.
    Preferences::SetString("CheckInStatus",
                           "{\"currentDay\":6,\"claimedDays\":[true,true,true,true,true,true,false],"
                           "\"lastCheckInDate\":\"2026-12-20\",\"totalCycles\":0}");
    Start("2026-12-21", rewards);
    ASSERT_TRUE(manager->CheckIn());
    EXPECT_TRUE(SkinOwnership::IsOwned(3));
    // The wallet still held 0, so the 1000 coins are the bonus alone. It is reported with a reason
    // of its own for day 7.
    EXPECT_EQ(wallet->CurrentCoins(), 1000);
    EXPECT_EQ(Events("res").back().find("CheckInPanel_SignInDay7_reward") != std::string::npos, true);
}

TEST_F(CheckInTest, RefusedGrantsChangeNothing) {
    // No wallet for a coin day; a skin day without a valid index.
    Start("2026-12-20");
    // Day 1 pays coins by default and no wallet exists yet, so the claim is refused.
    EXPECT_FALSE(manager->CheckIn());
    std::vector<DailyReward> rewards(7);
    rewards[0] = SkinDay(-1);
    rewards[0].rewardAmount = -2;
    // With a wallet present, the second refusal can come only from the skin entry.
    Wallet();
    Start("2026-12-20", rewards);
    EXPECT_FALSE(manager->CheckIn());
    EXPECT_FALSE(manager->CurrentStatus().IsDayClaimed(0));
    // Neither the two starts nor the refused claims wrote a status.
    EXPECT_TRUE(Stored().empty());
}

TEST_F(CheckInTest, BadStoredStatusIsRepairedOrReplaced) {
    struct Case {
        const char* stored;
        int day;
        bool firstClaimed;
        const char* log;
    };
    // The first four cannot be read as a status and give a fresh one. The rest are repaired: the
    // flags are padded or cut to seven, and an impossible currentDay becomes the number of claimed
    // flags, so 12 with two flags set gives 2.
    const Case cases[] = {
        {"not json", 0, false, "加载签到状态失败"},
        {"[1,2]", 0, false, "加载签到状态失败"},
        {"{\"currentDay\":\"2\"}", 0, false, "加载签到状态失败"},
        {"{\"currentDay\":1,\"claimedDays\":[true,1]}", 0, false, "加载签到状态失败"},
        {"{\"currentDay\":-3,\"claimedDays\":[true,false,false,false,false,false,false]}", 1, true, "已修正"},
        {"{\"currentDay\":12,\"claimedDays\":[true,true]}", 2, true, "已修正"},
        {"{\"currentDay\":1,\"claimedDays\":[true]}", 1, true, "claimedDays 1->7"},
        {"{\"currentDay\":1,\"claimedDays\":[true,false,false,false,false,false,false,true,true]}", 1, true,
         "claimedDays 9->7"},
    };
    for (const Case& c : cases) {
        Preferences::SetString("CheckInStatus", c.stored);
        // A capture for each case keeps an earlier case's message from satisfying a later check.
        engine::LogCapture cap;
        const CheckInStatus s = CheckInSave::LoadCheckInStatus();
        EXPECT_EQ(s.currentDay, c.day) << c.stored;
        EXPECT_EQ(s.IsDayClaimed(0), c.firstClaimed) << c.stored;
        EXPECT_TRUE(cap.Contains(c.log)) << c.stored;
    }
    // A repaired status can be claimed again (day 2 on a new date).
    Wallet();
    Preferences::SetString("CheckInStatus",
                           "{\"currentDay\":40,\"claimedDays\":[true],\"lastCheckInDate\":\"x\"}");
    Start("2026-12-20");
    // The 40 becomes 1, the number of claimed flags, and the unreadable date does not hold back
    // the claim. Day 2 then pays 100.
    EXPECT_EQ(manager->CurrentStatus().currentDay, 1);
    EXPECT_TRUE(manager->CheckIn());
    EXPECT_EQ(wallet->CurrentCoins(), 100);
}

TEST_F(CheckInTest, DebugNextDayAndReset) {
    Wallet();
    Start("2026-12-20");
    ASSERT_TRUE(manager->CheckIn());
    EXPECT_FALSE(manager->CanCheckInToday());
    // The debug step leaves today's date alone and moves the last claim back one day, from the
    // 20th to the 19th, so today counts as a new day.
    manager->GoToNextDay();
    EXPECT_TRUE(manager->CanCheckInToday());
    EXPECT_EQ(manager->CurrentStatus().lastCheckInDate, "2026-12-19");
    ASSERT_TRUE(manager->CheckIn());
    EXPECT_EQ(wallet->CurrentCoins(), 150);
    // The reset removes the stored key and also clears the status in memory, so a claim is
    // possible without a restart.
    manager->ResetCheckInData();
    EXPECT_FALSE(Preferences::HasKey("CheckInStatus"));
    EXPECT_EQ(manager->CurrentStatus().currentDay, 0);
    EXPECT_TRUE(manager->CanCheckInToday());
}
