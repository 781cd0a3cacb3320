/*
 * Checks a SQLite-backed preference store, atomic file writes, MD5 digests, device profiles, the
 * device id and the screen's safe area, all through static calls. That state is shared by the
 * whole process, so fixtures, guards and a saved data path put it back after a test. The
 * preference tests mostly take one path: open in a temporary folder, change values in memory,
 * save, close and reopen, then compare, so that the values read must have come from the disk.
 * Failures are real ones: a child process killed during a save, damaged bytes in the file, a
 * second connection holding the lock.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <cfloat>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Guid.h"
#include "engine/core/Log.h"
#include "engine/platform/Application.h"
#include "engine/platform/Md5.h"
#include "engine/platform/Paths.h"
#include "engine/platform/Preferences.h"
#include "engine/platform/Screen.h"
#include "engine/platform/SystemInfo.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// Owns one new folder and removes it with its contents at the end of its scope. Copying is off
// because two owners would delete the same tree.
class TempDir {
public:
    TempDir() {
        // mkdtemp replaces the six X characters in place, so it needs a writable buffer, and the
        // path is taken from that buffer only after the call.
        std::string pattern = (fs::temp_directory_path() / "korvane-test-XXXXXX").string();
        // Aborts instead of using a test assertion because one TempDir is built during static
        // initialization, before any test runs.
        if (!::mkdtemp(pattern.data())) std::abort();
        path_ = pattern;
    }
    ~TempDir() {
        // With the error code, a failed removal raises no filesystem_error, which would end the
        // process if it left a destructor.
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// Whatever falls back to the default data folder lands in a temporary one, never the user's.
struct IsolateDataHome {
    TempDir dir;
    // Sets both the environment variable, for code that works out the default folder, and the
    // explicit path that Application hands out.
    IsolateDataHome() {
        ::setenv("XDG_DATA_HOME", dir.path().c_str(), 1);
        Application::SetPersistentDataPath(dir.path() / "korvane");
    }
};
// Built before the tests start and destroyed at normal exit, which removes the folder. A child
// from RunInChild leaves through _exit, so it does not run this destructor and delete the folder
// under its parent.
const IsolateDataHome g_isolate;

// An unreadable file becomes a marker text, so a comparison fails with a visible value instead of
// reading an empty optional.
std::string Read(const fs::path& p) {
    return Paths::ReadFile(p).value_or("<unreadable>");
}

// A failed ASSERT returns from this function only: the test is marked as failed, but the caller
// goes on.
void Write(const fs::path& p, const std::string& data) {
    ASSERT_TRUE(Paths::WriteFileAtomic(p, data));
}

// Runs `fn` in a forked child and returns the child's wait status.
int RunInChild(const std::function<int()>& fn) {
    // Output still buffered at the fork would be copied into the child and could be printed twice.
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Exit code when `fn` throws. It differs from the 1 and 2 that the callers return for
        // their own failures.
        int code = 100;
        // No exception may leave the child's branch, or the child would unwind into the test
        // runner and go on as a second copy of it.
        try {
            code = fn();
        } catch (...) {
        }
        ::_exit(code);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // The raw status keeps a normal exit apart from death by a signal. Callers must decode it with
    // WIFEXITED or WIFSIGNALED before they use a code.
    return status;
}

// Runs constant SQL on a database file (to build damaged or foreign stores).
void Sql(const fs::path& file, const char* sql) {
    sqlite3* db = nullptr;
    // sqlite3_open makes the file if there is none; the foreign schema case relies on that.
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    char* err = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &err);
    // The message is copied before it is freed, and the connection is closed before the result is
    // asserted, because a failing ASSERT returns at once and would leave both behind. On success
    // `err` stays null, which sqlite3_free accepts.
    const std::string message = err ? err : "";
    sqlite3_free(err);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << message;
}

// Lists the stores that were set aside. Calling rfind with position 0 tests for a prefix, so the
// live prefs.sqlite3 does not match. The order of a directory listing is unspecified, so a caller
// with several results must search by content.
std::vector<fs::path> AsideFiles(const fs::path& dir) {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().rfind("prefs.sqlite3.corrupt-", 0) == 0) out.push_back(e.path());
    return out;
}

// Gives each test a closed store, no row hook and a folder of its own, since Preferences keeps its
// state between tests.
class PreferencesTest : public ::testing::Test {
protected:
    void SetUp() override {
        Preferences::Close();
        Preferences::SetRowWrittenHookForTesting({});
    }
    void TearDown() override {
        // The hook goes first: a test that ended early may have left one that refers to a local
        // variable which no longer exists.
        Preferences::SetRowWrittenHookForTesting({});
        Preferences::Close();
    }
    // Closes without saving, so pending changes are dropped and later reads show only what was
    // committed.
    bool Reopen() {
        Preferences::Close();
        return Preferences::Open(dir_.path());
    }
    fs::path Store() const { return dir_.path() / "prefs.sqlite3"; }

    // Members are destroyed after TearDown, so the store is closed before its folder is removed.
    TempDir dir_;
};

// Compares floats by representation: -0.0f == 0.0f is true, but their bits are 0x80000000 and 0,
// so a lost sign is noticed.
uint32_t Bits(float f) {
    return std::bit_cast<uint32_t>(f);
}

TEST_F(PreferencesTest, ValuesSurviveCloseAndReopen) {
    const std::vector<std::pair<std::string, int>> ints = {
        {"PlayerCoins", 10000}, {"min", INT_MIN}, {"max", INT_MAX}, {"zero", 0}, {"", -1}};
    const std::vector<float> floats = {0.1f, -0.0f, INFINITY, -INFINITY, FLT_MAX, FLT_TRUE_MIN, NAN};
    // The explicit lengths 7 and 9 keep the text after the embedded NUL, which a plain literal
    // would cut off at 3. The keys and values holding quotes and SQL must come back as ordinary
    // text and leave the other rows alone.
    const std::vector<std::pair<std::string, std::string>> texts = {
        {"empty", ""},
        {"中文键", "皮肤 ✓"},
        {"quotes", "a'b\"c"},
        {"'; DROP TABLE prefs; --", "'); DELETE FROM prefs; --"},
        {std::string("nul\0key", 7), std::string("nul\0value", 9)},
        {"long", std::string(100000, 'z')},
        {"CheckInStatus", R"({"day":3,"claimed":[true,false]})"},
    };

    ASSERT_TRUE(Preferences::Open(dir_.path()));
    for (const auto& [k, v] : ints) Preferences::SetInt(k, v);
    for (size_t i = 0; i < floats.size(); ++i) Preferences::SetFloat("f" + std::to_string(i), floats[i]);
    for (const auto& [k, v] : texts) Preferences::SetString(k, v);
    ASSERT_TRUE(Preferences::Save());
    EXPECT_FALSE(Preferences::HasUnsavedChanges());

    ASSERT_TRUE(Reopen());
    // The default 42 is not among the stored values, so a lost key cannot pass for a stored one.
    for (const auto& [k, v] : ints) EXPECT_EQ(Preferences::GetInt(k, 42), v) << k;
    for (size_t i = 0; i < floats.size(); ++i) {
        const float got = Preferences::GetFloat("f" + std::to_string(i), 42.f);
        // NaN is unequal even to itself, so only its being NaN is checked, not its exact bits.
        if (std::isnan(floats[i]))
            EXPECT_TRUE(std::isnan(got));
        else
            EXPECT_EQ(Bits(got), Bits(floats[i])) << floats[i];
    }
    for (const auto& [k, v] : texts) EXPECT_EQ(Preferences::GetString(k, "?"), v) << k;
}

TEST_F(PreferencesTest, ValuesSavedByAnotherProcessAreSeen) {
    const fs::path dir = dir_.path();
    // The store is still closed at the fork, as SQLite connections must not be carried into a
    // child. The two processes share no memory afterwards, so the values can reach the parent only
    // through the file. Exit code 1 means the open failed, 2 the save.
    const int status = RunInChild([&] {
        if (!Preferences::Open(dir)) return 1;
        Preferences::SetInt("TotalPlayCount", 7);
        Preferences::SetString("korvane.skin.selectedIndex", "3");
        return Preferences::Save() ? 0 : 2;
    });
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);

    ASSERT_TRUE(Preferences::Open(dir));
    EXPECT_EQ(Preferences::GetInt("TotalPlayCount"), 7);
    EXPECT_EQ(Preferences::GetString("korvane.skin.selectedIndex"), "3");
}

TEST_F(PreferencesTest, UnsavedChangesAreLostOnReopen) {
    ASSERT_TRUE(Preferences::Open(dir_.path()));
    Preferences::SetInt("a", 1);
    Preferences::SetString("keep", "yes");
    ASSERT_TRUE(Preferences::Save());

    // The three kinds of pending change: a value overwritten, a key added and a key deleted. After
    // the reopen each must be undone, so "a" goes from 2 back to 1.
    Preferences::SetInt("a", 2);
    Preferences::SetInt("b", 3);
    Preferences::DeleteKey("keep");
    EXPECT_TRUE(Preferences::HasUnsavedChanges());
    EXPECT_EQ(Preferences::GetInt("a"), 2);  // reads see the pending value

    ASSERT_TRUE(Reopen());
    EXPECT_EQ(Preferences::GetInt("a"), 1);
    EXPECT_FALSE(Preferences::HasKey("b"));
    EXPECT_EQ(Preferences::GetString("keep"), "yes");
}

TEST_F(PreferencesTest, ProcessKilledMidSaveLeavesLastCommit) {
    ASSERT_TRUE(Preferences::Open(dir_.path()));
    for (int i = 0; i < 50; ++i) Preferences::SetInt("k" + std::to_string(i), i);
    Preferences::SetString("name", "old");
    ASSERT_TRUE(Preferences::Save());
    // Closed before the fork so that the child opens a connection of its own.
    Preferences::Close();

    // Far more data than SQLite's page cache, so pages reach the file before the kill.
    const fs::path dir = dir_.path();
    const int status = RunInChild([&] {
        if (!Preferences::Open(dir)) return 1;
        // The child leaves 50 overwritten keys, one deletion and 3000 new strings of 2000 bytes
        // pending, 3051 rows and about 6 MB. Row 2500 therefore falls well inside the save.
        for (int i = 0; i < 50; ++i) Preferences::SetInt("k" + std::to_string(i), -1);
        Preferences::DeleteKey("name");
        const std::string big(2000, 'x');
        for (int i = 0; i < 3000; ++i) Preferences::SetString("new" + std::to_string(i), big);
        // SIGKILL cannot be caught, so no rollback, destructor or flush runs in the child.
        Preferences::SetRowWrittenHookForTesting([](size_t rows) {
            if (rows == 2500) ::raise(SIGKILL);
        });
        Preferences::Save();
        // Reached only if the kill did not happen; the WIFSIGNALED check then fails.
        return 2;
    });
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    ASSERT_EQ(WTERMSIG(status), SIGKILL);
    // The rollback journal holds the original content of the changed pages. SQLite uses it to
    // restore the file when the database is next read.
    EXPECT_TRUE(fs::exists(Store().string() + "-journal")) << "the kill came inside the transaction";
    EXPECT_GT(fs::file_size(Store()), 2'000'000u) << "uncommitted pages were written to the file";

    // Capture begins before the open because recovery must be silent: a leftover journal is not to
    // be treated as a corrupt store.
    LogCapture capture;
    ASSERT_TRUE(Preferences::Open(dir));
    EXPECT_EQ(capture.Count(LogType::Warning) + capture.Count(LogType::Error), 0u);
    // The default -9 is neither an old value (0 to 49) nor the child's -1, so a failure tells a
    // lost key from a half-applied save.
    for (int i = 0; i < 50; ++i) EXPECT_EQ(Preferences::GetInt("k" + std::to_string(i), -9), i);
    EXPECT_EQ(Preferences::GetString("name"), "old");
    EXPECT_FALSE(Preferences::HasKey("new0"));
    EXPECT_FALSE(Preferences::HasKey("new2999"));

    // Recovery must also leave a store that takes new writes.
    Preferences::SetInt("after", 1);
    ASSERT_TRUE(Preferences::Save());
    ASSERT_TRUE(Reopen());
    EXPECT_EQ(Preferences::GetInt("after"), 1);
}

// `make` gets an empty folder and must leave a bad store at `store`, with Preferences closed, so
// that the test's own Open is the first to meet the damage.
struct CorruptCase {
    const char* name;
    std::function<void(const fs::path& dir, const fs::path& store)> make;
};

// Closes at the end so that the caller can alter the file directly and the next Open loads it
// anew.
void MakeValidStore(const fs::path& dir, int rows) {
    ASSERT_TRUE(Preferences::Open(dir));
    for (int i = 0; i < rows; ++i) Preferences::SetString("key" + std::to_string(i), std::string(300, 'v'));
    ASSERT_TRUE(Preferences::Save());
    Preferences::Close();
}

// The damage goes from bytes that are no database at all to a sound database with one wrong row,
// so each case has to be caught by a different check.
const CorruptCase kCorruptCases[] = {
    {"not a database",
     [](const fs::path&, const fs::path& store) {
         std::string junk = "this is not a database\n";
         // Adds 700 bytes to the 23 of text, which makes the file longer than SQLite's 100-byte
         // header; its start cannot be taken for one.
         for (int i = 0; i < 700; ++i) junk += static_cast<char>(i * 37);
         Write(store, junk);
     }},
    {"damaged pages",
     [](const fs::path& dir, const fs::path& store) {
         MakeValidStore(dir, 200);
         std::string bytes = Read(store);
         // 200 values of 300 bytes are about 60,000 bytes, well over the 12,288 asked for, so the
         // overwritten range lies inside the file.
         ASSERT_GT(bytes.size(), 3u * 4096);
         // Overwrites bytes 4096 to 8191 and leaves the first 4096 alone. The file still begins
         // like a valid database, so looking at the header does not reveal the damage.
         for (size_t i = 4096; i < 2 * 4096; ++i) bytes[i] = static_cast<char>(0xA5);
         Write(store, bytes);
     }},
    {"foreign schema",
     [](const fs::path&, const fs::path& store) {
         Sql(store, "CREATE TABLE other (x); INSERT INTO other VALUES (1);");
     }},
    {"unknown schema version",
     [](const fs::path& dir, const fs::path& store) {
         MakeValidStore(dir, 1);
         // SQLite stores user_version but gives it no meaning of its own, so the file stays a
         // sound database and only the store's own version check can refuse it.
         Sql(store, "PRAGMA user_version = 7;");
     }},
    {"value of the wrong type",
     [](const fs::path& dir, const fs::path& store) {
         MakeValidStore(dir, 3);
         // Three rows were written, key0 to key2, so key1 exists. Its type no longer fits its text
         // value, and this one row is enough to have the whole store set aside.
         Sql(store, "UPDATE prefs SET type = 0 WHERE key = 'key1';");
     }},
};

TEST_F(PreferencesTest, CorruptStoreIsKeptAsideAndAFreshOneStarts) {
    for (const CorruptCase& c : kCorruptCases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path store = dir.path() / "prefs.sqlite3";
        c.make(dir.path(), store);
        // Taken before the open, to show that the file set aside is byte for byte the one that was
        // found.
        const std::string original = Read(store);

        LogCapture capture;
        ASSERT_TRUE(Preferences::Open(dir.path()));
        const auto aside = AsideFiles(dir.path());
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(Read(aside[0]), original);
        ASSERT_EQ(capture.Count(LogType::Warning), 1u);
        const std::string warning = capture.entries().at(0).message;
        EXPECT_THAT(warning, HasSubstr(store.string()));
        EXPECT_THAT(warning, HasSubstr(aside[0].string()));

        // Some of the cases did write key1, so this shows that nothing is salvaged from the old
        // store into the new one.
        EXPECT_FALSE(Preferences::HasKey("key1"));
        Preferences::SetInt("fresh", 5);
        ASSERT_TRUE(Preferences::Save());
        Preferences::Close();
        // The second open must accept the new store: the warning count stays at 1.
        ASSERT_TRUE(Preferences::Open(dir.path()));
        EXPECT_EQ(Preferences::GetInt("fresh"), 5);
        EXPECT_EQ(capture.Count(LogType::Warning), 1u);
        // Closes the store before this round's TempDir is destroyed.
        Preferences::Close();
    }
}

// Formats a time in UTC as in the names of files set aside; time 0 gives 19700101-000000.
std::string UtcStamp(std::time_t t) {
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
    return buf;
}

TEST_F(PreferencesTest, SetAsideNeverOverwritesAnEarlierOne) {
    // Occupy every name the next few seconds could produce.
    std::vector<std::pair<fs::path, std::string>> taken;
    const std::time_t now = std::time(nullptr);
    // From two seconds back to ten ahead makes 13 names, so an open within that time finds its
    // time-based name taken and has to choose another.
    for (std::time_t t = now - 2; t <= now + 10; ++t) {
        const fs::path p = Store().string() + ".corrupt-" + UtcStamp(t);
        taken.emplace_back(p, "earlier " + std::to_string(t));
        Write(p, taken.back().second);
    }
    Write(Store(), std::string(600, '#'));

    LogCapture capture;
    ASSERT_TRUE(Preferences::Open(dir_.path()));
    for (const auto& [p, content] : taken) EXPECT_EQ(Read(p), content) << p;
    const auto aside = AsideFiles(dir_.path());
    ASSERT_EQ(aside.size(), taken.size() + 1);
    size_t matches = 0;
    // Each comparison adds 0 or 1. The new file is found by its content, as its name is not known
    // in advance and the listing has no fixed order.
    for (const auto& p : aside) matches += Read(p) == std::string(600, '#');
    EXPECT_EQ(matches, 1u);
}

TEST_F(PreferencesTest, GetOfAnotherTypeReturnsTheDefault) {
    ASSERT_TRUE(Preferences::Open(dir_.path()));
    Preferences::SetInt("i", 5);
    Preferences::SetFloat("f", 2.5f);
    Preferences::SetString("s", "text");
    // Expected result of each getter for one key. Only the getter of the stored type sees the
    // value: 2.5f read as an int gives the default -1, not 2.
    struct Case {
        const char* key;
        int i;
        float f;
        const char* s;
    };
    const Case cases[] = {
        {"i", 5, -1.f, "d"},
        {"f", -1, 2.5f, "d"},
        {"s", -1, -1.f, "text"},
        {"missing", -1, -1.f, "d"},
    };
    // The first pass reads values still in memory, then saves and reopens; the second reads the
    // same values as loaded from the file. The save in the second pass has nothing to write and
    // must still succeed.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "in memory" : "after reopen");
        for (const Case& c : cases) {
            EXPECT_EQ(Preferences::GetInt(c.key, -1), c.i) << c.key;
            EXPECT_EQ(Preferences::GetFloat(c.key, -1.f), c.f) << c.key;
            EXPECT_EQ(Preferences::GetString(c.key, "d"), c.s) << c.key;
            EXPECT_EQ(Preferences::HasKey(c.key), std::string(c.key) != "missing") << c.key;
        }
        ASSERT_TRUE(Preferences::Save());
        ASSERT_TRUE(Reopen());
    }

    // A Set of another type replaces the key's type.
    Preferences::SetString("i", "now text");
    ASSERT_TRUE(Preferences::Save());
    ASSERT_TRUE(Reopen());
    EXPECT_EQ(Preferences::GetInt("i", -1), -1);
    EXPECT_EQ(Preferences::GetString("i"), "now text");
}

TEST_F(PreferencesTest, DeleteKeyAndDeleteAll) {
    ASSERT_TRUE(Preferences::Open(dir_.path()));
    for (const char* k : {"a", "b", "c"}) Preferences::SetInt(k, 1);
    ASSERT_TRUE(Preferences::Save());

    Preferences::DeleteKey("a");
    // Deleting an absent key is no error, and the save after it succeeds.
    Preferences::DeleteKey("never-there");
    EXPECT_FALSE(Preferences::HasKey("a"));
    ASSERT_TRUE(Preferences::Save());
    ASSERT_TRUE(Reopen());
    EXPECT_FALSE(Preferences::HasKey("a"));
    EXPECT_TRUE(Preferences::HasKey("b"));

    // Unsaved DeleteAll is dropped like any other change.
    Preferences::DeleteAll();
    EXPECT_FALSE(Preferences::HasKey("b"));
    ASSERT_TRUE(Reopen());
    EXPECT_TRUE(Preferences::HasKey("b"));

    // The order counts: the clearing covers what was there before it, so "d", set afterwards, is
    // kept while "b" and "c" go.
    Preferences::DeleteAll();
    Preferences::SetInt("d", 4);
    ASSERT_TRUE(Preferences::Save());
    ASSERT_TRUE(Reopen());
    EXPECT_FALSE(Preferences::HasKey("b"));
    EXPECT_FALSE(Preferences::HasKey("c"));
    EXPECT_EQ(Preferences::GetInt("d"), 4);
}

TEST_F(PreferencesTest, ASaveWritesOnlyTheKeysChangedSinceTheLastOne) {
    ASSERT_TRUE(Preferences::Open(dir_.path()));
    for (const char* k : {"a", "b", "c"}) Preferences::SetInt(k, 1);
    ASSERT_TRUE(Preferences::Save());
    size_t written = 0;
    // The hook runs once for each row saved, deletions included. Changing "b" and deleting "c"
    // gives 2, a save without changes adds nothing, and setting "c" again makes 3.
    Preferences::SetRowWrittenHookForTesting([&written](size_t) { ++written; });
    Preferences::SetInt("b", 2);
    Preferences::DeleteKey("c");
    EXPECT_TRUE(Preferences::HasUnsavedChanges());
    ASSERT_TRUE(Preferences::Save());
    EXPECT_EQ(written, 2u);
    EXPECT_FALSE(Preferences::HasUnsavedChanges());
    ASSERT_TRUE(Preferences::Save());
    EXPECT_EQ(written, 2u);
    Preferences::SetInt("c", 3);
    ASSERT_TRUE(Preferences::Save());
    EXPECT_EQ(written, 3u);
    // Removed while `written` still exists, since the hook holds a reference to it.
    Preferences::SetRowWrittenHookForTesting({});
    ASSERT_TRUE(Reopen());
    EXPECT_EQ(Preferences::GetInt("a"), 1);
    EXPECT_EQ(Preferences::GetInt("b"), 2);
    EXPECT_EQ(Preferences::GetInt("c"), 3);
}

TEST_F(PreferencesTest, OpensItselfInTheDataPathWhenUsedFirst) {
    const std::string saved = Application::PersistentDataPath();
    Application::SetPersistentDataPath(dir_.path() / "auto");
    // SetUp left the store closed, so the SetInt below is what opens it.
    EXPECT_FALSE(Preferences::IsOpen());
    Preferences::SetInt("x", 1);
    EXPECT_TRUE(Preferences::IsOpen());
    EXPECT_EQ(Preferences::StorePath(), dir_.path() / "auto" / "prefs.sqlite3");
    ASSERT_TRUE(Preferences::Save());
    Application::SetPersistentDataPath(saved);
    ASSERT_TRUE(Preferences::Open(dir_.path() / "auto"));
    EXPECT_EQ(Preferences::GetInt("x"), 1);
}

TEST_F(PreferencesTest, UnusableFolderWorksInMemoryAndSaveFails) {
    const fs::path file = dir_.path() / "a-file";
    Write(file, "x");
    LogCapture capture;
    // A regular file stands where a parent folder is needed, so the folder cannot be made whatever
    // rights the process has.
    EXPECT_FALSE(Preferences::Open(file / "sub"));
    EXPECT_EQ(capture.Count(LogType::Error), 1u);
    Preferences::SetInt("k", 3);
    EXPECT_EQ(Preferences::GetInt("k"), 3);
    EXPECT_FALSE(Preferences::Save());
    // A failed save keeps its changes pending, so a later save can still write them.
    EXPECT_TRUE(Preferences::HasUnsavedChanges());
}

TEST_F(PreferencesTest, AFailingSaveIsLoggedOnceUntilASaveSucceeds) {
    ASSERT_TRUE(Preferences::Open(dir_.path()));
    Preferences::SetInt("a", 1);
    ASSERT_TRUE(Preferences::Save());
    // Keeps the wait for the lock short, as each blocked save below would otherwise sit out the
    // whole timeout.
    Preferences::SetBusyTimeoutForTesting(10);
    // Another connection holds the write lock: every save fails the same way, as with a full disk.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(Store().c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    LogCapture capture;
    // Sets 2, 3, 4, 5 and 6 in turn. Five saves fail but one error is logged, and the last value,
    // 6, is still readable.
    for (int i = 0; i < 5; ++i) {
        Preferences::SetInt("a", 2 + i);
        EXPECT_FALSE(Preferences::Save());
    }
    EXPECT_EQ(capture.Count(LogType::Error), 1u);
    EXPECT_EQ(Preferences::GetInt("a"), 6);  // kept in memory
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    // With the lock released the pending value is written, and this success lets the next failure
    // be logged again.
    EXPECT_TRUE(Preferences::Save());
    ASSERT_EQ(sqlite3_open(Store().c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    Preferences::SetInt("a", 9);
    EXPECT_FALSE(Preferences::Save());  // a new failure after a success is logged again
    EXPECT_EQ(capture.Count(LogType::Error), 2u);
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_TRUE(Preferences::Save());
    EXPECT_TRUE(Reopen());
    EXPECT_EQ(Preferences::GetInt("a"), 9);
}

// ---- Paths ----

class EnvGuard {
public:
    // Copies the old value, because later setenv calls may invalidate the pointer from getenv. An
    // empty optional means that the variable was not set, so the destructor unsets it instead of
    // giving it a blank value.
    explicit EnvGuard(const char* name) : name_(name) {
        if (const char* v = std::getenv(name)) old_ = v;
    }
    ~EnvGuard() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }
    // A null pointer unsets the variable.
    void Set(const char* value) {
        if (value)
            ::setenv(name_, value, 1);
        else
            ::unsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name must outlive the guard; string literals do.
    const char* name_;
    std::optional<std::string> old_;
};

TEST(Paths, DefaultDataDirFollowsXdgThenHome) {
    EnvGuard xdg("XDG_DATA_HOME"), home("HOME");
    struct Case {
        const char* xdg;
        const char* home;
        const char* expected;
    };
    // An absolute XDG_DATA_HOME is used, while a relative or unset one gives way to .local/share
    // under HOME. The last row changes HOME as well, to show that it is read again at each call.
    const Case cases[] = {
        {"/data/xdg", "/home/u", "/data/xdg/korvane"},
        {"relative/xdg", "/home/u", "/home/u/.local/share/korvane"},
        {"", "/home/u", "/home/u/.local/share/korvane"},
        {nullptr, "/home/v", "/home/v/.local/share/korvane"},
    };
    for (const Case& c : cases) {
        xdg.Set(c.xdg);
        home.Set(c.home);
        EXPECT_EQ(Paths::DefaultDataDir(), fs::path(c.expected)) << (c.xdg ? c.xdg : "(unset)");
    }
}

TEST(Paths, WriteFileAtomicReplacesWholeFileAndLeavesNoTemporary) {
    TempDir dir;
    const fs::path p = dir.path() / "data.bin";
    // The explicit length 4 keeps the NUL byte and what follows it.
    const std::string binary("a\0b\xff", 4);
    ASSERT_TRUE(Paths::WriteFileAtomic(p, "first, longer content"));
    // The second content is shorter than the first, so a file overwritten in place would show a
    // leftover tail.
    ASSERT_TRUE(Paths::WriteFileAtomic(p, binary));
    EXPECT_EQ(Paths::ReadFile(p), binary);
    // One entry in the folder means that no temporary file stayed beside the target.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);

    std::string error;
    EXPECT_FALSE(Paths::WriteFileAtomic(dir.path() / "missing" / "x", "y", &error));
    EXPECT_THAT(error, HasSubstr("missing"));
    EXPECT_EQ(Paths::ReadFile(dir.path() / "nope"), std::nullopt);
}

// ---- Md5 ----

TEST(Md5, KnownDigests) {
    struct Case {
        std::string input;
        const char* hex;
    };
    // The last input has 80 bytes, more than one 64-byte MD5 block, so state must be carried from
    // block to block.
    const Case cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"The quick brown fox jumps over the lazy dog", "9e107d9d372bb6826bd81d3542a419d6"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const Case& c : cases) EXPECT_EQ(Md5Hex(c.input), c.hex) << c.input;
}

TEST(Md5, FileDigestMatchesTextDigest) {
    TempDir dir;
    std::string data;
    // As 31 is odd, the low byte runs through all 256 values before it repeats, so NUL and
    // line-end bytes are in the file too.
    for (int i = 0; i < 200000; ++i) data += static_cast<char>(i * 31);
    Write(dir.path() / "f", data);
    EXPECT_EQ(Md5FileHex(dir.path() / "f"), Md5Hex(data));
    EXPECT_EQ(Md5FileHex(dir.path() / "none"), std::nullopt);
}

// ---- SystemInfo ----

class SystemInfoTest : public ::testing::Test {
protected:
    // The loaded profile is shared by the process and would otherwise leak into later tests.
    void TearDown() override { SystemInfo::ResetToMachine(); }
    TempDir dir_;
    // The counter gives each file its own name, so several can exist at once, as the table of bad
    // profiles needs.
    fs::path File(const std::string& json) {
        const fs::path p = dir_.path() / ("profile" + std::to_string(n_++) + ".json");
        Write(p, json);
        return p;
    }
    int n_ = 0;
};

TEST_F(SystemInfoTest, MachineDefaults) {
    EXPECT_GT(SystemInfo::SystemMemorySize(), 0);
    // hardware_concurrency may return 0 when the number is unknown; the expected count is then 1.
    EXPECT_EQ(SystemInfo::ProcessorCount(),
              static_cast<int>(std::max(1u, std::thread::hardware_concurrency())));
    EXPECT_FALSE(SystemInfo::OperatingSystem().empty());
    EXPECT_FALSE(SystemInfo::DeviceModel().empty());
}

TEST_F(SystemInfoTest, BuiltInProfiles) {
    // LoadProfile returns an error text, so nullopt means success.
    ASSERT_EQ(SystemInfo::LoadProfile("low"), std::nullopt);
    const DeviceProfile low = SystemInfo::Profile();
    ASSERT_EQ(SystemInfo::LoadProfile("high"), std::nullopt);
    const DeviceProfile high = SystemInfo::Profile();
    EXPECT_LT(low.systemMemorySize, high.systemMemorySize);
    EXPECT_LT(low.graphicsMemorySize, high.graphicsMemorySize);
    EXPECT_LT(low.graphicsShaderLevel, high.graphicsShaderLevel);
    EXPECT_EQ(low.graphicsDeviceType, GraphicsDeviceType::OpenGLES2);
}

TEST_F(SystemInfoTest, JsonProfileOverridesOnlyItsKeys) {
    // The baseline for keys that the JSON leaves out: they must keep the machine's values.
    const DeviceProfile machine = SystemInfo::MachineProfile();
    const auto file = File(R"({"systemMemorySize": 1536, "graphicsDeviceName": "Test GPU",
                               "graphicsDeviceType": "OpenGLES3", "graphicsMultiThreaded": true})");
    ASSERT_EQ(SystemInfo::LoadProfile(file.string()), std::nullopt);
    EXPECT_EQ(SystemInfo::SystemMemorySize(), 1536);
    EXPECT_EQ(SystemInfo::GraphicsDeviceName(), "Test GPU");
    EXPECT_EQ(SystemInfo::GraphicsDeviceType(), GraphicsDeviceType::OpenGLES3);
    EXPECT_TRUE(SystemInfo::GraphicsMultiThreaded());
    EXPECT_EQ(SystemInfo::ProcessorCount(), machine.processorCount);
    EXPECT_EQ(SystemInfo::OperatingSystem(), machine.operatingSystem);
}

TEST_F(SystemInfoTest, BadProfileNamesTheProblemAndChangesNothing) {
    // Starts from a profile other than the machine's, so a failed load that fell back to the
    // defaults would be noticed too.
    ASSERT_EQ(SystemInfo::LoadProfile("low"), std::nullopt);
    const DeviceProfile before = SystemInfo::Profile();
    struct Case {
        std::string arg;
        std::string expected;
    };
    const fs::path missing = dir_.path() / "missing.json";
    // The valid 512 beside the unknown key must not be applied either. 99999999999 is beyond a
    // 32-bit int and 1e400 beyond a double. The 100000 brackets could exhaust the stack of a
    // recursive parser without a depth limit, and /dev/zero never ends, so reading has to stop at
    // the limit of 64 MiB.
    const Case cases[] = {
        {missing.string(), missing.string()},
        {"medium", "'medium'"},
        {File("{\"systemMemorySize\": 1024,").string(), "invalid JSON"},
        {File("[1, 2]").string(), "expected a JSON object"},
        {File(R"({"systemMemorySize": 512, "gpuBrand": "x"})").string(), "unknown key 'gpuBrand'"},
        {File(R"({"processorCount": "eight"})").string(), "'processorCount'"},
        {File(R"({"graphicsMemorySize": -5})").string(), "'graphicsMemorySize'"},
        {File(R"({"systemMemorySize": 99999999999})").string(), "'systemMemorySize'"},
        {File(R"({"graphicsDeviceType": "Glide"})").string(), "'graphicsDeviceType'"},
        {File(R"({"deviceModel": 5})").string(), "'deviceModel'"},
        {File(R"({"processorCount": 0})").string(), "'processorCount'"},
        {File(R"({"processorCount": 1e400})").string(), "invalid JSON"},
        {File(std::string(100000, '[') + std::string(100000, ']')).string(), "nested deeper"},
        {dir_.path().string(), "is a directory"},
        {"/dev/zero", "longer than 67108864 bytes"},
    };
    for (const Case& c : cases) {
        const auto error = SystemInfo::LoadProfile(c.arg);
        ASSERT_TRUE(error.has_value()) << c.arg;
        EXPECT_THAT(*error, HasSubstr(c.expected)) << c.arg;
        EXPECT_EQ(SystemInfo::Profile(), before) << c.arg;
    }
}

// ---- Application, Screen ----

TEST(Application, DeviceIdIsMadeOnceAndKeptInTheDataFolder) {
    TempDir a, b, c;
    const std::string saved = Application::PersistentDataPath();

    Application::SetPersistentDataPath(a.path());
    const std::string idA = Application::DeviceUniqueIdentifier();
    EXPECT_TRUE(Guid::IsValid(idA)) << idA;
    EXPECT_EQ(Application::DeviceUniqueIdentifier(), idA);
    // The file holds the id and a line break, so the reader has to drop the break to get the same
    // id back.
    EXPECT_EQ(Read(a.path() / "device-id"), idA + "\n");

    Application::SetPersistentDataPath(b.path());
    // The id belongs to the folder: another folder gets another id, even within one process.
    EXPECT_NE(Application::DeviceUniqueIdentifier(), idA);
    Application::SetPersistentDataPath(a.path());
    EXPECT_EQ(Application::DeviceUniqueIdentifier(), idA);  // read back from its file

    // Content that is no valid id is replaced by a new one, in the file as well.
    Write(c.path() / "device-id", "not a guid");
    Application::SetPersistentDataPath(c.path());
    const std::string idC = Application::DeviceUniqueIdentifier();
    EXPECT_TRUE(Guid::IsValid(idC)) << idC;
    EXPECT_EQ(Read(c.path() / "device-id"), idC + "\n");

    Application::SetPersistentDataPath(saved);
}

TEST(Screen, SafeAreaIsTheWholeScreenUntilSet) {
    Screen::SetSize(540, 960);
    EXPECT_EQ(Screen::SafeArea(), Rect(0, 0, 540, 960));
    Screen::SetSize(1080, 1920);
    EXPECT_EQ(Screen::SafeArea(), Rect(0, 0, 1080, 1920));
    Screen::SetSafeArea(Rect(0, 60, 1080, 1800));
    // An area that was set explicitly is not changed or clipped by a resize: it stays 1080 wide on
    // a screen of 1000, until the reset ties it to the size again.
    Screen::SetSize(1000, 2000);
    EXPECT_EQ(Screen::SafeArea(), Rect(0, 60, 1080, 1800));
    Screen::ResetSafeArea();
    EXPECT_EQ(Screen::SafeArea(), Rect(0, 0, 1000, 2000));
    // The size is global, so the test ends with the one it began by setting.
    Screen::SetSize(540, 960);
}

}  // namespace
}  // namespace engine
