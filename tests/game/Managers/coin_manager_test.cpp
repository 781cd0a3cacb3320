/*
 * Checks the coin wallet: granting and spending, the report written for a change, the compact
 * number format, the count-up of the on-screen counter and the moments when the balance is stored.
 * A wallet reads its stored balance when it is created, so tests write the preference first. Later
 * changes stay in memory until a save, a pause or a quit. The last test covers a lookup that comes
 * before the wallet's own creation step.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Time.h"
#include "engine/platform/Preferences.h"
#include "tests/game/Panels/MenuTestSupport.h"

using engine::Preferences;
using Korvane::Managers::CoinManager;

namespace {

class CoinTest : public menu_test::MenuTest {
protected:
    // The object stays inactive until the counter is attached, so the wallet finds its text when
    // it is activated. Without a counter the display field is left unset, which the reset test
    // uses to get the log line.
    CoinManager* MakeWallet(bool withCounter = true) {
        engine::GameObject* go = engine::CreateGameObject("CoinManager");
        go->SetActive(false);
        auto* wallet = go->AddComponent<CoinManager>();
        if (withCounter) {
            counter = MakeText("Counter", Canvas());
            wallet->coinDisplayText = counter;
        }
        go->SetActive(true);
        return wallet;
    }
    // Builds the expected report as text, so the order of the keys and the spacing must match
    // exactly.
    static std::string Res(const char* change, int num, const char* reason) {
        return std::string("{\"res_type\":\"coin\",\"res_change\":\"") + change +
               "\",\"res_num\":" + std::to_string(num) + ",\"res_reason\":\"" + reason +
               "\",\"report_platform\":\"trelvox\"}";
    }
    engine::Text* counter = nullptr;
};

// Helper component that asks for the wallet in its own creation step, before the wallet's.
class EarlyWalletProbe : public engine::Component {
public:
    // Stays at -1 if the lookup finds no wallet, which tells that case apart from a balance of 0.
    int seen = -1;
    void Awake() override {
        if (CoinManager* w = CoinManager::Instance()) seen = w->CurrentCoins();
    }
};

}  // namespace

REGISTER_COMPONENT(EarlyWalletProbe) {}

TEST_F(CoinTest, GrantsAndSpendsAreReportedWithTheirReasons) {
    Preferences::SetInt("PlayerCoins", 100);
    CoinManager* wallet = MakeWallet();
    std::vector<int> changes;
    CoinManager::OnCoinsChanged.Add([&](int c) { changes.push_back(c); });

    // Zero and negative grants return the unchanged balance, with no report and no change event.
    EXPECT_EQ(wallet->AddCoins(0, "X"), 100);
    EXPECT_EQ(wallet->AddCoins(-5, "X"), 100);
    EXPECT_EQ(wallet->AddCoins(30, "VictoryPanel_LevelComplete_reward"), 130);
    EXPECT_EQ(wallet->AddCoins(5, ""), 135);
    // Unlike a grant of 0, a spend of 0 succeeds, is reported and raises the change event, which
    // is why 135 appears twice in the list below.
    EXPECT_TRUE(wallet->ReduceCoins(0, "InGame_BuySpeedSkill_coin"));
    // One coin more than the balance of 135 is refused, and so is a negative amount. Neither
    // leaves a trace in the reports or the events.
    EXPECT_FALSE(wallet->ReduceCoins(136, "InGame_BuySpeedSkill_coin"));
    EXPECT_FALSE(wallet->ReduceCoins(-1, "InGame_BuySpeedSkill_coin"));
    // An empty reason is reported as unknown, for spends as for grants.
    EXPECT_TRUE(wallet->ReduceCoins(35, {}));
    EXPECT_EQ(wallet->CurrentCoins(), 100);
    EXPECT_TRUE(wallet->HasEnoughCoins(100));
    EXPECT_FALSE(wallet->HasEnoughCoins(101));

    EXPECT_EQ(Events("res"),
              (std::vector<std::string>{
                  Res("add", 30, "VictoryPanel_LevelComplete_reward"), Res("add", 5, "unknown"),
                  Res("reduce", 0, "InGame_BuySpeedSkill_coin"), Res("reduce", 35, "unknown")}));
    EXPECT_EQ(changes, (std::vector<int>{130, 135, 135, 100}));
    // A spend shows the new balance at once, stopping the count-up.
    EXPECT_EQ(counter->text, "100");
}

TEST_F(CoinTest, CompactFormat) {
    // One decimal of the single-precision quotient's seven significant digits, halves away
    // from zero (not the binary value's half-to-even: 1.25 is "1.3", 2.05f is "2.1").
    const std::pair<int, const char*> cases[] = {{0, "0"},
                                                 {99999, "99999"},
                                                 {100000, "100K"},
                                                 {123456, "123.5K"},
                                                 {123450, "123.5K"},
                                                 {999949, "999.9K"},
                                                 {999950, "1000K"},
                                                 {999999, "1000K"},
                                                 {1000000, "1M"},
                                                 {1250000, "1.3M"},
                                                 {1249999, "1.2M"},
                                                 {1350000, "1.4M"},
                                                 {2050000, "2.1M"},
                                                 {1050000, "1.1M"},
                                                 {1500000, "1.5M"},
                                                 {999999999, "1000M"},
                                                 {1234567890, "1.2B"},
                                                 {1250000000, "1.3B"},
                                                 {2147483647, "2.1B"}};
    // The suffix is chosen before rounding: 999950 is still below a million, so 999.95 rounds to
    // 1000K and not to 1M. Amounts below 100000 are written in full, and a decimal of zero is
    // dropped, as in 100K. The last case is the largest 32-bit int.
    for (const auto& [value, text] : cases) EXPECT_EQ(CoinManager::FormatCoins(value), text) << value;
}

TEST_F(CoinTest, CountUpRunsOnGameTimeAndRestartsFromTheShownValue) {
    CoinManager* wallet = MakeWallet();
    EXPECT_EQ(counter->text, "0");
    wallet->AddCoins(100, "a");
    EXPECT_NE(counter->text, "100");  // counting, not there yet
    engine::Time::SetTimeScale(0.f);
    // A whole second passes with the time scale at 0. A count-up on real time would have reached
    // 100 by then.
    engine.RunSeconds(1.0);
    const int frozen = wallet->LastDisplayedCoins();
    EXPECT_LT(frozen, 100);  // no game time, no progress
    engine::Time::SetTimeScale(1.f);
    engine.RunSeconds(0.1);
    const int shown = wallet->LastDisplayedCoins();
    EXPECT_GT(shown, frozen);
    EXPECT_LT(shown, 100);
    // The balance is now 200 while the counter shows less than 100. The count goes on from the
    // shown number, so it may neither drop below it nor jump to the end.
    wallet->AddCoins(100, "b");  // restarts from the number on screen
    engine.RunFrames(1);
    EXPECT_GE(wallet->LastDisplayedCoins(), shown);
    EXPECT_LT(wallet->LastDisplayedCoins(), 200);
    engine.RunSeconds(0.5);
    EXPECT_EQ(counter->text, "200");

    wallet->AddCoins(50, "c");
    engine.RunFrames(2);
    // 200 + 50 - 20 = 230. The value must hold for another half second too; a count-up left
    // running would carry on towards 250.
    ASSERT_TRUE(wallet->ReduceCoins(20, "d"));  // a spend during the count-up
    EXPECT_EQ(counter->text, "230");
    engine.RunSeconds(0.5);
    EXPECT_EQ(counter->text, "230");
    EXPECT_EQ(wallet->LastDisplayedCoins(), 230);
}

TEST_F(CoinTest, BalanceIsStoredOnDemandPauseAndQuitOnly) {
    CoinManager* wallet = MakeWallet();
    wallet->AddCoins(70, "a");
    // A grant changes the balance in memory and writes nothing; the pause below is what first
    // stores it.
    EXPECT_FALSE(Preferences::HasKey("PlayerCoins"));
    engine.SetPaused(true);
    EXPECT_EQ(Preferences::GetInt("PlayerCoins"), 70);
    wallet->AddCoins(5, "a");
    // The 5 coins granted after the pause would be missing from the store without this call: 70 +
    // 5 = 75.
    wallet->ForceSave();
    Reopen();  // the store as a new run reads it
    EXPECT_EQ(Preferences::GetInt("PlayerCoins"), 75);
    wallet->AddCoins(1, "a");
    // Quitting stores the last coin without an explicit save.
    engine.Quit();
    Reopen();
    EXPECT_EQ(Preferences::GetInt("PlayerCoins"), 76);
}

TEST_F(CoinTest, ResetStoresZeroAndDestructionDropsListeners) {
    Preferences::SetInt("PlayerCoins", 40);
    CoinManager* wallet = MakeWallet(false);
    Q_GameFramework::GameDebug::needDebugLogShow = true;
    engine::LogCapture cap;
    wallet->ResetCoins();
    EXPECT_TRUE(cap.Contains("[CoinManager] coinDisplayText"));
    // The default of -1 separates a stored 0 from a missing key.
    EXPECT_EQ(Preferences::GetInt("PlayerCoins", -1), 0);
    EXPECT_TRUE(Events("res").empty());

    int heard = 0;
    CoinManager::OnCoinsChanged.Add([&](int) { ++heard; });
    // The handler was added while the first wallet was alive. It does not hear the second wallet's
    // grant of 3, so destroying a wallet clears the static event.
    engine::DestroyImmediate(wallet->gameObject());
    CoinManager* again = MakeWallet();
    again->AddCoins(3, "a");
    EXPECT_EQ(heard, 0);
}

TEST_F(CoinTest, ALookupBeforeTheCreationStepStillLoadsTheStoredBalance) {
    Preferences::SetInt("PlayerCoins", 321);
    Preferences::Save();
    // The probe wakes first and asks for the wallet whose own creation step has not run yet.
    engine::GameObject* root = engine::CreateGameObject("Scene");
    root->SetActive(false);
    // Both objects hang under an inactive root with the probe created first, so activating the
    // root wakes the probe before the wallet.
    auto* probe = engine::CreateGameObject("Probe", root->transform())->AddComponent<EarlyWalletProbe>();
    engine::CreateGameObject("Wallet", root->transform())->AddComponent<CoinManager>();
    root->SetActive(true);
    EXPECT_EQ(probe->seen, 321);
    CoinManager* wallet = CoinManager::Instance();
    ASSERT_NE(wallet, nullptr);
    EXPECT_EQ(wallet->CurrentCoins(), 321);
    engine.RunFrames(1);  // the later duplicate goes
    // Saving after the duplicate is gone must write 321 back; a wallet that had missed the load
    // would overwrite the stored balance here.
    CoinManager::Instance()->ForceSave();
    EXPECT_EQ(Preferences::GetInt("PlayerCoins"), 321);
}
