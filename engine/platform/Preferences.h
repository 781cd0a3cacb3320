#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace engine {

// Key-value store of int, float and text values in <dataDir>/prefs.sqlite3.
//
// - Each key holds one type. A Get of another type than the stored one returns the default;
//   a Set of another type replaces the key's type.
// - Changes live in memory until Save(), which commits them in one SQLite transaction
//   (rollback journal, synchronous=FULL): after a crash the store holds either all of the
//   last committed save or all of the one before it.
// - Close() and reopening drop unsaved changes; the engine calls Save() on pause and quit.
// - Used before Open(), the store opens itself in Application::PersistentDataPath().
// - A store that is not a database, fails its integrity check or has an unexpected schema is
//   renamed to prefs.sqlite3.corrupt-<UTC timestamp>[-N] (never overwriting), reported with
//   Log::Warning, and a fresh store starts.
// - If the folder or file cannot be used at all, the store works in memory and Save() fails.
// Main thread only.
class Preferences {
public:
    // True when the store is backed by a file.
    static bool Open(const std::filesystem::path& dataDir);
    // A store with no file: values live until Close() and Save() succeeds keeping nothing
    // (throw-away runs such as the automatic player's).
    static void OpenInMemory();
    static void Close();
    static bool IsOpen();
    // The store file (empty while closed).
    static std::filesystem::path StorePath();
    // Same as Paths::DefaultDataDir().
    static std::filesystem::path DefaultDataDir();

    static int GetInt(std::string_view key, int defaultValue = 0);
    static void SetInt(std::string_view key, int value);
    static float GetFloat(std::string_view key, float defaultValue = 0.f);
    static void SetFloat(std::string_view key, float value);
    static std::string GetString(std::string_view key, std::string_view defaultValue = "");
    static void SetString(std::string_view key, std::string_view value);

    static bool HasKey(std::string_view key);
    static void DeleteKey(std::string_view key);
    static void DeleteAll();

    // Commits the changes since the last save. True on success or when nothing changed;
    // on failure nothing is committed and the changes stay pending for a later save.
    static bool Save();
    static bool HasUnsavedChanges();

    // Called inside Save's transaction after each row is written, with the number of rows
    // written so far. Lets a test kill the process in the middle of a save. Empty to remove.
    static void SetRowWrittenHookForTesting(std::function<void(size_t rowsWritten)> hook);
    // How long a save waits for another process's lock on the open store (default 2 s).
    static void SetBusyTimeoutForTesting(int milliseconds);
};

}  // namespace engine
