#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/resources/Resources.h"
#include "game/Autoplay/AutoPlayer.h"

namespace {

namespace fs = std::filesystem;
using namespace Korvane::Autoplay;

// Every shipped level replays its stored winning launches through the game: a level or a
// gameplay change that breaks one is caught here.
TEST(StoredSolutions, EveryShippedLevelIsWonByItsStoredLaunches) {
    std::string error;
    const auto names = LevelNames(&error);
    ASSERT_FALSE(names.empty()) << error;
    AutoplayOptions options;
    options.replay = true;
    std::ostringstream out, err;
    const int status = RunAutoplay(options, out, err);
    EXPECT_EQ(status, 0) << out.str() << err.str();
    std::istringstream lines(out.str());
    std::string line;
    size_t won = 0;
    while (std::getline(lines, line)) {
        EXPECT_NE(line.find(": won in "), std::string::npos) << line;
        won += line.find(": won in ") != std::string::npos;
    }
    EXPECT_EQ(won, names.size()) << out.str();
}

// A copy of the shipped assets whose level order holds only the fixture level.
class AutoplaySearchTest : public ::testing::Test {
protected:
    void SetUp() override { Install("AutoFixtureLevel"); }
    // `after`: a level placed before the fixture (the first level runs the tutorial).
    void Install(const std::string& fixture, const std::string& after = "") {
        root = fs::temp_directory_path() / ("korvane-autoplay-" + std::to_string(::getpid()));
        fs::remove_all(root);
        const fs::path source = fs::path(KORVANE_SOURCE_DIR);
        fs::copy(source / "assets", root, fs::copy_options::recursive);
        fs::remove_all(root / "solutions");
        fs::copy_file(source / "tests/game/Autoplay/fixtures" / (fixture + ".json"),
                      root / "korvane levels" / (fixture + ".json"));
        std::ofstream(root / "config/LevelOrderConfig.json", std::ios::trunc)
            << R"({"config": "LevelOrderConfig", "fields": {"levelPrefabPath": "korvane levels/",
                  "levelSequence": [)"
            << (after.empty() ? "" : R"({"prefabName": ")" + after + R"("}, )") << R"({"prefabName": ")"
            << fixture << R"("}]}})";
        engine::Resources::ClearCache();
        engine::Resources::SetRoot(root.string());
    }
    void TearDown() override {
        engine::Resources::ClearCache();
        engine::Resources::SetRoot(std::string(KORVANE_SOURCE_DIR) + "/assets");
        fs::remove_all(root);
    }
    fs::path root;
};

TEST_F(AutoplaySearchTest, SearchFindsAWinThatReplaysFromItsStoredFile) {
    AutoplayOptions options;
    options.saveSolutionsDir = (root / "solutions").string();
    options.limits.workers = 4;
    std::ostringstream out, err;
    ASSERT_EQ(RunAutoplay(options, out, err), 0) << out.str() << err.str();
    EXPECT_EQ(out.str().rfind("AutoFixtureLevel: won in ", 0), 0u) << out.str();

    std::string error;
    engine::Resources::ClearCache();
    auto stored = LoadSolution("AutoFixtureLevel", &error);
    ASSERT_TRUE(stored) << error;
    EXPECT_EQ(stored->level, "AutoFixtureLevel");
    EXPECT_FALSE(stored->launches.empty());

    // The replay makes the same launches and wins the same way.
    const PlayResult played = PlaySolution(0, *stored);
    EXPECT_EQ(played.outcome, Outcome::Won) << played.reason;
    EXPECT_EQ(played.launches, static_cast<int>(stored->launches.size()));
    std::ostringstream line;
    line << "AutoFixtureLevel: won in " << played.launches;
    EXPECT_EQ(out.str().rfind(line.str(), 0), 0u) << out.str();

    // Cut short, the same launches no longer win, and the replay says why.
    LevelSolution shortened = *stored;
    shortened.launches.pop_back();
    const PlayResult cut = PlaySolution(0, shortened);
    EXPECT_NE(cut.outcome, Outcome::Won);
    EXPECT_NE(cut.reason.find("enemies left"), std::string::npos) << cut.reason;
}

TEST_F(AutoplaySearchTest, BadLevelRangesAndMissingSolutionsAreReported) {
    struct Case {
        int first, last;
        bool replay;
        int status;
        const char* says;
    } cases[] = {
        {2, 2, false, 2, "the levels are 1-1"},
        {1, 1, true, 1, "AutoFixtureLevel: NOT WON (no stored solution"},
    };
    for (const Case& c : cases) {
        AutoplayOptions options;
        options.firstLevel = c.first;
        options.lastLevel = c.last;
        options.replay = c.replay;
        std::ostringstream out, err;
        EXPECT_EQ(RunAutoplay(options, out, err), c.status);
        EXPECT_NE((out.str() + err.str()).find(c.says), std::string::npos) << out.str() << err.str();
    }
}

// The only way to the guard crosses a laser that is on most of the time: the search waits for
// it to go off, and the wait is stored with the launch and replayed. The fixture is the second
// level, so no tutorial shifts the laser's phase.
class AutoplayLaserTest : public AutoplaySearchTest {
protected:
    void SetUp() override { Install("AutoLaserFixture", "Level1"); }
};

TEST_F(AutoplayLaserTest, ALaunchThatWouldDieNowIsFoundAfterAWait) {
    AutoplayOptions options;
    options.firstLevel = options.lastLevel = 2;
    options.saveSolutionsDir = (root / "solutions").string();
    options.limits.workers = 4;
    std::ostringstream out, err;
    ASSERT_EQ(RunAutoplay(options, out, err), 0) << out.str() << err.str();
    engine::Resources::ClearCache();
    std::string error;
    auto stored = LoadSolution("AutoLaserFixture", &error);
    ASSERT_TRUE(stored) << error;
    int waited = 0;
    for (const AutoLaunch& l : stored->launches) waited += l.wait > 0;
    EXPECT_GT(waited, 0) << "the beam is on when the hero is first ready";
    EXPECT_EQ(PlaySolution(1, *stored).outcome, Outcome::Won);
    // The same launches without their waits run into the beam.
    LevelSolution hurried = *stored;
    for (AutoLaunch& l : hurried.launches) l.wait = 0;
    const PlayResult rushed = PlaySolution(1, hurried);
    EXPECT_NE(rushed.outcome, Outcome::Won);
    EXPECT_NE(rushed.reason.find("the hero died"), std::string::npos) << rushed.reason;
}

}  // namespace
