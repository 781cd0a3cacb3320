/*
 * Feeds broken templates and paths to the loader and checks that each is refused with one precise
 * message and no effect on the scene. A table drives the main test: a case writes its files to a
 * temporary root, loads one template, and names the file, place and reason expected in the error.
 * Separate tests cover links leading out of the root, the syntax of resource paths, and the limit
 * on how far nested templates may expand.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "TestTypes.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/resources/Resources.h"
#include "engine/resources/Template.h"

using namespace engine;

namespace {

// One row of the table. The keys of files are paths below the temporary root and the values are
// their contents; an empty map leaves the folder empty. load is given without the .json ending,
// while file includes it.
struct BadCase {
    const char* what;
    std::map<std::string, std::string> files;
    std::string load;   // template path to load
    std::string file;   // file named in the error ("" when no file is involved)
    std::string place;  // JSON pointer or position
    std::string reason;
};

// GoogleTest finds this overload by argument lookup and prints the short name in failure output
// instead of the raw bytes of the struct.
void PrintTo(const BadCase& c, std::ostream* os) {
    *os << c.what;
}

// Wraps component JSON in a template with a single object R, so that errors in the first component
// have pointers starting with /objects/0/components/0.
std::string One(const std::string& components) {
    return R"({"objects": [{"name": "R", "components": [)" + components + "]}]}";
}

const BadCase kCases[] = {
    {"missing file", {}, "Nope", "Nope.json", "", "file not found"},
    {"malformed JSON",
     {{"Bad.json", "{\"objects\": [ {\"name\": \"A\",, } ]}"}},
     "Bad",
     "Bad.json",
     "line 1",
     "malformed JSON"},
    {"not a template", {{"Bad.json", "[1, 2]"}}, "Bad", "Bad.json", "", "JSON object"},
    {"unknown key",
     {{"Bad.json", R"({"objects": [{"compnents": []}]})"}},
     "Bad",
     "Bad.json",
     "/objects/0/compnents",
     "unknown key 'compnents'"},
    {"unknown component type",
     {{"Bad.json", One(R"({"type": "Nope"})")}},
     "Bad",
     "Bad.json",
     "/objects/0/components/0/type",
     "unknown component type 'Nope'"},
    {"unknown field",
     {{"Bad.json", One(R"({"type": "Mover", "fields": {"sped": 1}})")}},
     "Bad",
     "Bad.json",
     "/objects/0/components/0/fields/sped",
     "unknown field 'sped'"},
    {"wrong value type",
     {{"Bad.json", One(R"({"type": "Mover", "fields": {"speed": "fast"}})")}},
     "Bad",
     "Bad.json",
     "/objects/0/components/0/fields/speed",
     "expected a number, got a string"},
    {"integer out of range",
     {{"Bad.json", One(R"({"type": "Mover", "fields": {"small": 300}})")}},
     "Bad",
     "Bad.json",
     "/objects/0/components/0/fields/small",
     "out of range"},
    {"unknown enum name",
     {{"Bad.json", One(R"({"type": "Mover", "fields": {"kind": "Slow"}})")}},
     "Bad",
     "Bad.json",
     "/objects/0/components/0/fields/kind",
     "unknown value 'Slow'"},
    {"bad record member",
     {{"Bad.json", One(R"({"type": "Mover", "fields": {"path": [{"at": [1, 2], "zz": 1}]}})")}},
     "Bad",
     "Bad.json",
     "/objects/0/components/0/fields/path/0/zz",
     "unknown field 'zz'"},
    {"bad vector",
     {{"Bad.json", One(R"({"type": "Mover", "fields": {"path": [{"at": [1]}]}})")}},
     "Bad",
     "Bad.json",
     "/objects/0/components/0/fields/path/0/at",
     "expected [x, y]"},
    {"dangling object reference",
     {{"Bad.json", One(R"({"type": "Mover", "fields": {"target": "Nobody"}})")}},
     "Bad",
     "Bad.json",
     "/objects/0/components/0/fields/target",
     "no object 'Nobody'"},
    {"component reference to a bare object",
     {{"Bad.json",
       R"({"objects": [{"components": [{"type": "Mover", "fields": {"buddy": "Plain"}}]}, {"name": "Plain", "parent": 0}]})"}},
     "Bad",
     "Bad.json",
     "/objects/0/components/0/fields/buddy",
     "has no Mover component"},
    {"ambiguous reference",
     {{"Bad.json",
       R"({"objects": [{"components": [{"type": "Mover", "fields": {"target": "A"}}]}, {"name": "A", "parent": 0}, {"name": "A", "parent": 0}]})"}},
     "Bad",
     "Bad.json",
     "/objects/0/components/0/fields/target",
     "ambiguous"},
    {"parent not earlier",
     {{"Bad.json", R"({"objects": [{}, {"name": "B", "parent": 1}]})"}},
     "Bad",
     "Bad.json",
     "/objects/1/parent",
     "earlier object"},
    {"missing asset",
     {{"Bad.json", One(R"({"type": "Mover", "fields": {"sprite": "art/none"}})")}},
     "Bad",
     "Bad.json",
     "/objects/0/components/0/fields/sprite",
     "cannot load sprite 'art/none'"},
    {"missing nested template",
     {{"Bad.json", R"({"objects": [{}, {"template": "Gone", "parent": 0}]})"}},
     "Bad",
     "Bad.json",
     "/objects/1/template",
     "cannot load template 'Gone'"},
    {"nested template cycle",
     {{"A.json", R"({"objects": [{}, {"template": "B", "parent": 0}]})"},
      {"B.json", R"({"objects": [{}, {"template": "A", "parent": 0}]})"}},
     "A",
     "B.json",
     "/objects/1/template",
     "nested template cycle: A -> B -> A"},
    {"override of a missing object",
     {{"Part.json", R"({"objects": [{}]})"},
      {"Bad.json",
       R"({"objects": [{}, {"template": "Part", "parent": 0, "overrides": [{"object": "X", "active": false}]}]})"}},
     "Bad",
     "Bad.json",
     "/objects/1/overrides/0/object",
     "no object 'X'"},
    {"number beyond double range",
     {{"Bad.json", One(R"({"type": "Mover", "fields": {"speed": 1e400}})")}},
     "Bad",
     "Bad.json",
     "",
     "number out of range"},
    {"nesting deeper than the limit",
     {{"Bad.json", "{\"objects\": " + std::string(300, '[') + std::string(300, ']') + "}"}},
     "Bad",
     "Bad.json",
     "",
     "nested deeper than 256 levels"},
    {"a folder where the file should be",
     {{"Dir.json/x.json", "{}"}},
     "Dir",
     "Dir.json",
     "",
     "file not found"},
    {"path outside the root", {}, "../secret", "", "", "'..'"},
    {"absolute path", {}, "/etc/passwd", "", "", "absolute"},
};

class BadInputTest : public ::testing::TestWithParam<BadCase> {
protected:
    // Many cases reuse the name Bad under a new root, so nothing cached may pass from one case to
    // the next.
    void TearDown() override { Resources::ClearCache(); }
    Engine engine;
};

TEST_P(BadInputTest, IsRefusedWithOneErrorAndLeavesTheSceneUnchanged) {
    const BadCase& c = GetParam();
    restest::TempDir dir;
    for (auto& [name, text] : c.files) dir.Write(name, text);
    Resources::SetRoot(dir.Path());
    // One object is present beforehand, so the count would also reveal a failed load that removed
    // something.
    CreateGameObject("Existing");
    const size_t before = Scene::Active()->ObjectCount();

    LogCapture log;
    auto t = Resources::Load<Template>(c.load);
    EXPECT_EQ(t, nullptr);
    // This must be an ASSERT: the next line reads the first log entry, which has to exist.
    ASSERT_EQ(log.Count(LogType::Error), 1u);
    const std::string msg = log.entries().front().message;
    // A failed load hands its null result straight on, and instantiating null must give null and
    // add no object.
    EXPECT_EQ(Instantiate(t), nullptr);
    EXPECT_EQ(Scene::Active()->ObjectCount(), before);
    // The cases with invalid paths are refused before a file is involved, so there is no file name
    // to look for.
    if (!c.file.empty()) {
        EXPECT_NE(msg.find(dir.Path() + "/" + c.file), std::string::npos) << msg;
    }
    EXPECT_NE(msg.find(c.place), std::string::npos) << msg;
    EXPECT_NE(msg.find(c.reason), std::string::npos) << msg;
    EXPECT_EQ(msg.find('\n'), std::string::npos) << msg;

    // With an error string the message is handed back instead of logged.
    LogCapture quiet;
    // The second load must fail again with the identical text, which shows that the first failure
    // left nothing behind that changes the outcome.
    std::string error;
    EXPECT_EQ(Resources::Load<Template>(c.load, &error), nullptr);
    EXPECT_EQ(error, msg);
    EXPECT_EQ(quiet.Count(LogType::Error), 0u);
    EXPECT_FALSE(Resources::IsCached(c.load, typeid(Template)));
}

// Test names may hold only letters, digits and underscores, so "missing file" becomes
// "missing_file". Two descriptions that differ only in punctuation would collide, and GoogleTest
// requires unique names.
INSTANTIATE_TEST_SUITE_P(Cases, BadInputTest, ::testing::ValuesIn(kCases), [](const auto& info) {
    std::string n = info.param.what;
    for (char& ch : n)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return n;
});

TEST(ResourcePaths, LinkOutOfTheRootIsNotFollowed) {
    // Locals are destroyed in reverse order, so root goes first. remove_all deletes the link
    // itself without following it, which leaves the target folder to its own TempDir.
    restest::TempDir outside, root;
    outside.Write("Secret.json", R"({"objects": [{}]})");
    // The path "out/Secret" is valid as text and stays below the root by name; only resolving the
    // link shows that it leads elsewhere.
    std::filesystem::create_directory_symlink(outside.Path(), std::filesystem::path(root.Path()) / "out");
    Resources::SetRoot(root.Path());
    std::string error;
    EXPECT_EQ(Resources::Load<Template>("out/Secret", &error), nullptr);
    EXPECT_NE(error.find("file not found"), std::string::npos) << error;
    Resources::SetRoot(outside.Path());
    // The same file loads once its own folder is the root, so the refusal above came from the link
    // and not from the content.
    EXPECT_NE(Resources::Load<Template>("Secret", &error), nullptr);
    Resources::ClearCache();
}

TEST(ResourcePaths, Validation) {
    // A space inside a segment is allowed.
    for (const char* ok : {"a", "korvane levels/Level1", "a/b/c"})
        EXPECT_TRUE(Resources::IsValidPath(ok)) << ok;
    // Refused are the empty path, a leading or trailing slash, an empty segment, the segments "."
    // and "..", and a backslash.
    for (const char* bad : {"", "/a", "a/../b", "./a", "a//b", "a/", "a\\b", ".."})
        EXPECT_FALSE(Resources::IsValidPath(bad)) << bad;
}

}  // namespace

// Each file holds two copies of the one before: the 23rd would expand to 2^23 objects.
TEST(TemplateLimits, NestedExpansionPastTheLimitIsRefused) {
    restest::TempDir dir;
    dir.Write("N0.json", R"({"objects": [{}]})");
    // A file has one root object plus two copies of the previous file, so the size is 2 * previous
    // + 1: N0 has 1 object, N1 has 3, N2 has 7, and Ni has 2^(i+1) - 1.
    for (int i = 1; i <= 23; ++i) {
        const std::string prev = "N" + std::to_string(i - 1);
        dir.Write("N" + std::to_string(i) + ".json", R"({"objects": [{}, {"template": ")" + prev +
                                                         R"(", "parent": 0}, {"template": ")" + prev +
                                                         R"(", "parent": 0}]})");
    }
    Resources::SetRoot(dir.Path());
    std::string error;
    // N15 is the largest of these files that stays below the limit of 100000 objects.
    auto ok = Resources::Load<Template>("N15", &error);  // 2^16 - 1 objects
    ASSERT_TRUE(ok) << error;
    EXPECT_EQ(ok->ObjectCount(), 65535u);
    EXPECT_EQ(Resources::Load<Template>("N23", &error), nullptr);
    // Loading N23 works down through the nested files, and N16 is the first to break the limit.
    // Its root and first copy make 1 + 65535 = 65536 objects, which still fits; the second copy
    // would bring 131071, so the error points at object 2 of N16 and not at N23.
    EXPECT_NE(
        error.find("N16.json: /objects/2/template: nested templates expand to more than 100000 objects"),
        std::string::npos)
        << error;
    Resources::ClearCache();
}
