/*
 * Covers loading configuration assets into registered records, and the folder check that validates
 * templates and configurations in bulk. The loading tests compare members, shared pointers and
 * error texts of the form file, JSON pointer, reason. The folder tests write small trees into
 * temporary directories and examine the return code, 0 for success and 1 for failure, together
 * with the text sent to the error stream. Tests without the fixture have to empty the shared cache
 * themselves.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "TestTypes.h"
#include "engine/resources/CheckAssets.h"
#include "engine/resources/Resources.h"
#include "engine/resources/Template.h"

using namespace engine;
using restest::TestLevelOrder;

namespace {

class ConfigTest : public ::testing::Test {
protected:
    void SetUp() override { Resources::SetRoot(restest::FixtureDir()); }
    void TearDown() override { Resources::ClearCache(); }
};

TEST_F(ConfigTest, LoadsIntoTheRegisteredRecord) {
    auto order = Resources::LoadConfig<TestLevelOrder>("Order");
    ASSERT_TRUE(order);
    EXPECT_EQ(order->levelPrefabPath, "korvane levels/");
    ASSERT_EQ(order->levels.size(), 2u);
    EXPECT_EQ(order->levels[0].prefabName, "Level1");
    EXPECT_TRUE(order->levels[0].hasSkinReward);
    EXPECT_EQ(order->levels[0].rewardSkinIndex, 2);
    EXPECT_EQ(order->levels[1].rewardSkinIndex, -1);  // members left out keep their defaults
    EXPECT_EQ(order->levels[1].kind, restest::Kind::Fast);
    ASSERT_EQ(order->extras.size(), 1u);
    // The same pointer as a direct load shows that template members of a record go through the
    // shared cache.
    EXPECT_EQ(order->extras[0], Resources::Load<Template>("parts/Spark"));
    // Configurations are cached too: a second load returns the same object, so a change made
    // through one pointer would be seen through the other.
    EXPECT_EQ(order, Resources::LoadConfig<TestLevelOrder>("Order"));
}

TEST_F(ConfigTest, BadConfigurationAssetsAreRefused) {
    // place is the JSON pointer to the offending value and reason is a fragment of the message, so
    // the rest of the wording may change freely.
    struct Case {
        const char* text;
        const char* place;
        const char* reason;
    };
    const Case cases[] = {
        {R"({"config": "Other", "fields": {}})", "/config", "not a 'TestLevelOrder'"},
        {R"({"fields": {}})", "/config", "names its \"config\" type"},
        {R"({"config": "TestLevelOrder", "fields": {"levels": [{"prefabName": 3}]}})",
         "/fields/levels/0/prefabName", "expected a string, got an integer"},
        {R"({"config": "TestLevelOrder", "fields": {"extras": ["parts/Missing"]}})", "/fields/extras/0",
         "cannot load template 'parts/Missing'"},
        {R"({"config": "TestLevelOrder", "extra": 1})", "/extra", "unknown key"},
    };
    for (const Case& c : cases) {
        restest::TempDir dir;
        dir.Write("C.json", c.text);
        // LoadConfig resolves "C" against the current root and adds the .json ending, so the root
        // must move to each new folder.
        Resources::SetRoot(dir.Path());
        std::string error;
        EXPECT_EQ(Resources::LoadConfig<TestLevelOrder>("C", &error), nullptr) << c.text;
        // For the third case this looks for the folder followed by "/C.json:
        // /fields/levels/0/prefabName: ", which fixes the order of file, place and reason.
        EXPECT_NE(error.find(dir.Path() + "/C.json: " + c.place + ": "), std::string::npos) << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

TEST(CheckAssetsTest, PassesGoodAssetsAndStopsAtTheFirstBadOne) {
    Resources::SetRoot(restest::FixtureDir());
    std::ostringstream err, out;
    EXPECT_EQ(CheckAssets(restest::FixtureDir(), err, &out), 0) << err.str();
    EXPECT_EQ(err.str(), "");
    // The counts mirror the fixtures folder, so adding or removing a fixture there means changing
    // this text.
    EXPECT_NE(out.str().find("checked 3 templates and 1 configuration assets"), std::string::npos)
        << out.str();

    restest::TempDir dir;
    dir.Write("a/Good.json", R"({"objects": [{"components": [{"type": "Mover"}]}]})");
    dir.Write("b/Bad.json",
              R"({"objects": [{"components": [{"type": "Mover", "fields": {"speed": true}}]}]})");
    // This file is bad as well, but the comparison with the complete error text below holds only
    // if checking ends at b/Bad.json.
    dir.Write("c/Unknown.json", R"({"config": "NoSuchConfig"})");
    // A JSON file with neither objects nor config is passed over; it is not an error by itself.
    dir.Write("notes.json", R"({"something": "else"})");
    std::ostringstream err2;
    EXPECT_EQ(CheckAssets(dir.Path(), err2), 1);
    EXPECT_EQ(
        err2.str(),
        dir.Path() + "/b/Bad.json: /objects/0/components/0/fields/speed: expected a number, got a bool\n");
    std::ostringstream err3;
    // A folder that does not exist counts as a failure, not as an empty success.
    EXPECT_EQ(CheckAssets(dir.Path() + "/none", err3), 1);
    EXPECT_NE(err3.str().find("no such folder"), std::string::npos);
    // A folder with nothing to check is a failure too (a wrong folder must not look checked).
    restest::TempDir empty;
    empty.Write("notes.json", R"({"something": "else"})");
    std::ostringstream err4;
    EXPECT_EQ(CheckAssets(empty.Path(), err4), 1);
    EXPECT_EQ(err4.str(),
              empty.Path() + ": nothing to check (no template or configuration asset in this folder)\n");
    // The previous root is back.
    EXPECT_EQ(Resources::Root(), restest::FixtureDir());
    Resources::ClearCache();
}

// Hostile files end in one bounded error line, never in an exception or a stack overflow.
TEST(CheckAssetsTest, HostileFilesGiveOneShortLine) {
    // text and reason are strings because some inputs are built at run time.
    struct Case {
        const char* what;
        std::string text;
        std::string reason;
    };
    // 100000 opening brackets, each one closed again: the JSON is well formed, so it is the depth
    // limit of 256 that must reject it.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    // 1e400 lies beyond the largest double, about 1.8e308. The configuration case also names a
    // field x that the record lacks, yet the number is what gets reported. The last case puts its
    // long string inside an array, so the type is both of the wrong kind and far too long to echo.
    const Case cases[] = {
        {"out of range in a template", R"({"objects": [{"transform": {"position": [1e400, 0]}}]})",
         "number out of range"},
        {"out of range in a configuration", R"({"config": "TestLevelOrder", "fields": {"x": -1e400}})",
         "number out of range"},
        {"deeply nested type", R"({"config": )" + deep + "}", "nested deeper than 256 levels"},
        {"long type", R"({"config": [")" + std::string(100000, 'x') + R"("]})", "unknown configuration type"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        restest::TempDir dir;
        dir.Write("A.json", c.text);
        std::ostringstream err;
        EXPECT_EQ(CheckAssets(dir.Path(), err), 1);
        const std::string line = err.str();
        EXPECT_NE(line.find(dir.Path() + "/A.json: "), std::string::npos) << line;
        EXPECT_NE(line.find(c.reason), std::string::npos) << line;
        // The folder name varies in length, so the bound is relative to it; 300 more characters
        // leave no room for echoing the 100000 character inputs.
        EXPECT_LT(line.size(), dir.Path().size() + 300) << line;
        // The first newline must be the last character, which means exactly one line. Empty output
        // is already rejected by the searches above.
        EXPECT_EQ(line.find('\n'), line.size() - 1);
    }
    Resources::ClearCache();
}

}  // namespace
