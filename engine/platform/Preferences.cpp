/*
 * Keeps typed preferences in memory and saves their changes to a SQLite file. Opening loads the
 * rows into `values`, and the getters answer from that map alone. Setters and deletes update it
 * and note the change in `pending`, which Save writes out in one transaction, so the file gets the
 * whole set of changes or none. A corrupt file is renamed aside and a new one begun; when no file
 * can be used, the store carries on in memory. Getters, setters, deletes and Save open the default
 * store when none is open. The single store is shared without a lock.
 */
#include "engine/platform/Preferences.h"

#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <optional>
#include <system_error>
#include <utility>
#include <variant>
#include <vector>

#include "engine/core/BlockPool.h"
#include "engine/core/Log.h"
#include "engine/platform/Application.h"
#include "engine/platform/Paths.h"

namespace engine {

namespace fs = std::filesystem;

namespace {

constexpr const char* kFileName = "prefs.sqlite3";
// The statement that creates the schema writes this number as a literal, so the two must change
// together.
constexpr int kSchemaVersion = 1;
// How long SQLite waits for a lock held by another connection before it reports busy.
constexpr int kBusyTimeoutMs = 2000;

// SQLite's memory (statements, its page cache, lookaside) comes from the engine's block pool:
// a save reuses the blocks of the last one instead of taking new ones from the C library. Set
// while the library loads, before SQLite is initialised.
struct SqliteMemory {
    static void* Malloc(int n) { return n > 0 ? pool::Allocate(static_cast<size_t>(n)) : nullptr; }
    static void Free(void* p) { pool::Free(p); }
    // A size below 1 is raised to 1, so the call still asks for a real block.
    static void* Realloc(void* p, int n) { return pool::Reallocate(p, static_cast<size_t>(n > 0 ? n : 1)); }
    // SQLite keeps its memory accounts with this number, so it is the usable size of the block and
    // not the size once asked for. Roundup gives the matching figure before an allocation.
    static int Size(void* p) { return static_cast<int>(pool::UsableSize(p)); }
    static int Roundup(int n) { return static_cast<int>(pool::RoundUp(static_cast<size_t>(n > 0 ? n : 1))); }
    static int Init(void*) { return SQLITE_OK; }
    static void Shutdown(void*) {}
    SqliteMemory() {
        static const sqlite3_mem_methods methods{&Malloc,  &Free, &Realloc,  &Size,
                                                 &Roundup, &Init, &Shutdown, nullptr};
        sqlite3_config(SQLITE_CONFIG_MALLOC, &methods);
        // Pages one by one from the pool, not in a bulk block per cache (about 85 KB, past the
        // pool's largest block, taken again by every save).
        sqlite3_config(SQLITE_CONFIG_PAGECACHE, nullptr, 0, 0);
    }
} g_sqliteMemory;

// Stored in the "type" column.
enum : int { kTypeInt = 0, kTypeFloat = 1, kTypeString = 2 };

using Value = std::variant<int, float, std::string>;
// Both maps take their nodes from the block pool: a key saved for the first time during play
// takes nothing from the C library.
using Values =
    std::map<std::string, Value, std::less<>, pool::Allocator<std::pair<const std::string, Value>>>;
// A key's unsaved change. Saved entries stay in the map (not dirty) so that setting the key
// again takes no new node.
struct Change {
    bool dirty = false;
    std::optional<Value> value;  // nullopt: delete
};
using Pending =
    std::map<std::string, Change, std::less<>, pool::Allocator<std::pair<const std::string, Change>>>;

// Owns one prepared statement. It cannot be copied, since two owners would finalize it twice. The
// constructor does not report failure by itself: callers test Ok and take the code from
// PrepareCode.
class Stmt {
public:
    Stmt(sqlite3* db, std::string_view sql) {
        rc_ = sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &stmt_, nullptr);
    }
    ~Stmt() { sqlite3_finalize(stmt_); }
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;

    // SQLite reports success with a null statement for text that holds no SQL, so both are tested.
    // PrepareCode turns that case into SQLITE_ERROR, so a failed statement never yields SQLITE_OK.
    bool Ok() const { return rc_ == SQLITE_OK && stmt_; }
    int PrepareCode() const { return rc_ == SQLITE_OK ? SQLITE_ERROR : rc_; }
    sqlite3_stmt* get() const { return stmt_; }
    operator sqlite3_stmt*() const { return stmt_; }

private:
    sqlite3_stmt* stmt_ = nullptr;
    int rc_ = SQLITE_ERROR;
};

// Runs a fixed statement to completion. SQLITE_OK on success, else the failing code.
int Run(sqlite3* db, std::string_view sql) {
    Stmt st(db, sql);
    if (!st.Ok()) return st.PrepareCode();
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    }
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

bool IsCorruptCode(int rc) {
    // Extended codes carry the primary code in their low byte: 779 (SQLITE_CORRUPT_INDEX) & 0xff
    // is 11, SQLITE_CORRUPT.
    const int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

// The difference decides what Open does: Corrupt gets the file moved aside and replaced, while
// Failed, for example a lock or a missing permission, leaves it where it is.
enum class LoadStatus { Ok, Corrupt, Failed };
struct LoadResult {
    LoadStatus status = LoadStatus::Ok;
    std::string reason;
};

// Turns one row into an entry of the map. SQLite columns can hold other types than declared, so
// the key, the type number and the value are checked before use. False makes Load give up the
// whole file as corrupt.
bool ReadRow(sqlite3_stmt* st, Values& values) {
    if (sqlite3_column_type(st, 0) != SQLITE_TEXT || sqlite3_column_type(st, 1) != SQLITE_INTEGER)
        return false;
    const auto* k = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    // The length comes from SQLite and not from a terminator, so a key with a zero byte inside
    // stays whole.
    std::string key(k ? k : "", static_cast<size_t>(sqlite3_column_bytes(st, 0)));
    const int valueType = sqlite3_column_type(st, 2);
    switch (sqlite3_column_int64(st, 1)) {
        case kTypeInt: {
            if (valueType != SQLITE_INTEGER) return false;
            const sqlite3_int64 v = sqlite3_column_int64(st, 2);
            // SQLite integers have 64 bits; 3000000000, for example, would not survive the cast to
            // int.
            if (v < INT32_MIN || v > INT32_MAX) return false;
            values[std::move(key)] = static_cast<int>(v);
            return true;
        }
        case kTypeFloat:
            // SQLite stores NaN as NULL.
            if (valueType == SQLITE_NULL) {
                values[std::move(key)] = std::nanf("");
                return true;
            }
            // The value column is declared without a type, so SQLite keeps 2.0 as a float instead
            // of turning it into an integer. An integer here does not match what Save writes.
            if (valueType != SQLITE_FLOAT) return false;
            values[std::move(key)] = static_cast<float>(sqlite3_column_double(st, 2));
            return true;
        case kTypeString: {
            if (valueType != SQLITE_TEXT) return false;
            const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, 2));
            values[std::move(key)] =
                std::string(t ? t : "", static_cast<size_t>(sqlite3_column_bytes(st, 2)));
            return true;
        }
        default:
            return false;
    }
}

// Opens the store file, checks it and reads every row. On success *outDb owns the connection.
LoadResult Load(const fs::path& path, sqlite3** outDb, Values& values) {
    sqlite3* db = nullptr;
    // Closes the connection and classifies the failure by its SQLite code.
    auto fail = [&](int code, const std::string& what) {
        // The message belongs to the connection, so it is copied before the close. A failed open
        // usually still yields a handle, which has to be closed as well.
        std::string reason = what + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(code));
        // Some callers still hold a live statement when they get here. close_v2 accepts that and
        // frees the connection once the statement is finalized.
        sqlite3_close_v2(db);
        return LoadResult{IsCorruptCode(code) ? LoadStatus::Corrupt : LoadStatus::Failed, reason};
    };
    auto corrupt = [&](const std::string& reason) {
        sqlite3_close_v2(db);
        return LoadResult{LoadStatus::Corrupt, reason};
    };

    int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) return fail(rc, "open");
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, kBusyTimeoutMs);

    // Nothing is written before the file has passed this check.
    {
        Stmt q(db, "PRAGMA integrity_check");
        if (!q.Ok()) return fail(q.PrepareCode(), "integrity check");
        // SQLite does not read the file until it needs to, so a file that is no database usually
        // shows up here and not at the open.
        rc = sqlite3_step(q);
        if (rc != SQLITE_ROW) return fail(rc, "integrity check");
        const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(q, 0));
        if (!t || std::strcmp(t, "ok") != 0) {
            std::string detail = t ? t : "?";
            for (char& ch : detail)
                if (ch == '\n') ch = ' ';
            if (detail.size() > 160) detail = detail.substr(0, 160) + "...";
            return corrupt("integrity check: " + detail);
        }
    }

    // With a rollback journal and full syncing, SQLite syncs its files before COMMIT reports
    // success.
    if ((rc = Run(db, "PRAGMA journal_mode=DELETE")) != SQLITE_OK) return fail(rc, "journal mode");
    if ((rc = Run(db, "PRAGMA synchronous=FULL")) != SQLITE_OK) return fail(rc, "synchronous");

    int userVersion = 0;
    {
        Stmt q(db, "PRAGMA user_version");
        if (!q.Ok()) return fail(q.PrepareCode(), "schema");
        if ((rc = sqlite3_step(q)) != SQLITE_ROW) return fail(rc, "schema");
        userVersion = sqlite3_column_int(q, 0);
    }
    std::vector<std::string> objects;
    {
        // Lists objects as "type name", leaving out SQLite's own. An intact store gives exactly
        // "table prefs", so an added index or trigger is noticed too.
        Stmt q(db, "SELECT type || ' ' || name FROM sqlite_master WHERE substr(name, 1, 7) <> 'sqlite_'");
        if (!q.Ok()) return fail(q.PrepareCode(), "schema");
        while ((rc = sqlite3_step(q)) == SQLITE_ROW) {
            const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(q, 0));
            objects.emplace_back(t ? t : "");
        }
        if (rc != SQLITE_DONE) return fail(rc, "schema");
    }

    // Both conditions are needed: a file at version 0 that already has tables belongs to something
    // else and must not get a table added.
    if (objects.empty() && userVersion == 0) {
        // A new, empty database.
        if ((rc = Run(db, "BEGIN IMMEDIATE")) != SQLITE_OK) return fail(rc, "create schema");
        // The table and the version are committed together, so a crash in between leaves an empty
        // database that the next open sets up again.
        rc = Run(db,
                 "CREATE TABLE prefs ("
                 "key TEXT PRIMARY KEY NOT NULL, "
                 "type INTEGER NOT NULL CHECK (type IN (0, 1, 2)), "
                 "value) WITHOUT ROWID");
        if (rc == SQLITE_OK) rc = Run(db, "PRAGMA user_version = 1");
        if (rc == SQLITE_OK) rc = Run(db, "COMMIT");
        if (rc != SQLITE_OK) {
            LoadResult r = fail(rc, "create schema");
            r.status = LoadStatus::Failed;  // the file was fine; creating failed
            return r;
        }
        *outDb = db;
        return {};
    }

    // Another version number counts as corrupt too, so Open moves such a file aside instead of
    // reading it.
    if (userVersion != kSchemaVersion || objects != std::vector<std::string>{"table prefs"})
        return corrupt("unexpected schema (version " + std::to_string(userVersion) + ")");
    {
        // The order matters, because the names are compared as a list.
        Stmt q(db, "SELECT name FROM pragma_table_info('prefs') ORDER BY cid");
        if (!q.Ok()) return fail(q.PrepareCode(), "schema");
        std::vector<std::string> columns;
        while ((rc = sqlite3_step(q)) == SQLITE_ROW) {
            const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(q, 0));
            columns.emplace_back(t ? t : "");
        }
        if (rc != SQLITE_DONE) return fail(rc, "schema");
        if (columns != std::vector<std::string>{"key", "type", "value"}) return corrupt("unexpected columns");
    }
    {
        Stmt q(db, "SELECT key, type, value FROM prefs");
        if (!q.Ok()) return fail(q.PrepareCode(), "read");
        // One bad row condemns the file; rows read before it may already be in `values`, which the
        // caller has to discard.
        while ((rc = sqlite3_step(q)) == SQLITE_ROW)
            if (!ReadRow(q, values)) return corrupt("a row has an invalid type or value");
        if (rc != SQLITE_DONE) return fail(rc, "read");
    }
    *outDb = db;
    return {};
}

std::string UtcStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
    return buf;
}

bool Exists(const fs::path& p) {
    std::error_code ec;
    // Looks at the link itself, so a symbolic link with a missing target still counts as a taken
    // name.
    return fs::symlink_status(p, ec).type() != fs::file_type::not_found && !ec;
}

// Moves the journal files of a set-aside store along with it.
void MoveSidecars(const fs::path& from, const fs::path& to) {
    // SQLite finds these files by name. A journal left behind would be taken for the new store's
    // own and could be played back into it.
    for (const char* suffix : {"-journal", "-wal", "-shm"}) {
        const fs::path src = from.string() + suffix;
        const fs::path dst = to.string() + suffix;
        if (Exists(src) && !Exists(dst)) ::rename(src.c_str(), dst.c_str());
    }
}

// Renames `path` to a free "<path>.corrupt-<stamp>[-N]" name without ever replacing a file.
std::optional<fs::path> MoveAside(const fs::path& path, std::string* error) {
    const std::string base = path.string() + ".corrupt-" + UtcStamp();
    for (int n = 0; n < 1000; ++n) {
        // The plain name comes first, then "-1", "-2" and so on, for stores set aside within the
        // same second.
        const fs::path candidate = n == 0 ? fs::path(base) : fs::path(base + "-" + std::to_string(n));
        // link() fails when the name is taken, so the check and the move are one step.
        if (::link(path.c_str(), candidate.c_str()) == 0) {
            // For a moment the file has both names, and removing the old one completes the move.
            // If that fails, the new name is taken back, so the store is left as it was.
            if (::unlink(path.c_str()) != 0) {
                *error = std::strerror(errno);
                ::unlink(candidate.c_str());
                return std::nullopt;
            }
            MoveSidecars(path, candidate);
            return candidate;
        }
        if (errno == EEXIST) continue;
        // No hard links on this file system: rename to a name seen to be free.
        if (Exists(candidate)) continue;
        if (::rename(path.c_str(), candidate.c_str()) == 0) {
            MoveSidecars(path, candidate);
            return candidate;
        }
        *error = std::strerror(errno);
        return std::nullopt;
    }
    *error = "no free name";
    return std::nullopt;
}

// The state behind the static interface. `open` with a null db is a working store that lives in
// memory, either on purpose (memoryOnly) or because the file could not be used. `dirty` must equal
// the number of entries in `pending` marked dirty, since HasUnsavedChanges reads just the count.
struct Store {
    bool open = false;
    fs::path path;
    sqlite3* db = nullptr;  // null: memory only
    bool reportedNoFile = false;
    bool reportedSaveFailure = false;  // logged once until a save succeeds again
    bool memoryOnly = false;           // opened without a file on purpose: saves keep nothing
    Values values;
    Pending pending;
    size_t dirty = 0;  // entries of `pending` with a change to save
    bool clearAll = false;
    std::function<void(size_t)> rowHook;
    // The save's statements, prepared once per connection.
    std::unique_ptr<Stmt> begin, commit, rollback, upsert, erase, eraseAll;

    // Has to run before the connection is closed, which would otherwise stay alive until the last
    // statement is finalized.
    void DropStatements() {
        for (auto* st : {&begin, &commit, &rollback, &upsert, &erase, &eraseAll}) st->reset();
    }
    void ClearPending() {
        for (auto& [key, change] : pending) {
            change.dirty = false;
            change.value.reset();
        }
        dirty = 0;
    }
    // Throws away unsaved changes. rowHook is left in place, so a hook set before Open is still
    // there after it.
    void Reset() {
        DropStatements();
        sqlite3_close_v2(db);
        db = nullptr;
        open = false;
        path.clear();
        reportedNoFile = false;
        reportedSaveFailure = false;
        memoryOnly = false;
        values.clear();
        pending.clear();
        dirty = 0;
        clearAll = false;
    }
    ~Store() {
        DropStatements();
        sqlite3_close_v2(db);
    }
};

Store& St() {
    static Store s;
    return s;
}

Store& EnsureOpen() {
    Store& s = St();
    // The result is not needed: Open marks the store open even when it fails, so the caller goes
    // on in memory and later calls do not try the file again.
    if (!s.open) Preferences::Open(Application::PersistentDataPath());
    return s;
}

// Keeps just the latest change of a key: setting it to 1, then to 2, then deleting it leaves one
// delete. The count goes up only when an entry turns from clean to dirty, so repeats count once.
void MarkPending(Store& s, std::string_view key, std::optional<Value> value) {
    auto it = s.pending.find(key);
    if (it == s.pending.end()) it = s.pending.emplace(std::string(key), Change{}).first;
    it->second.value = std::move(value);
    if (!it->second.dirty) {
        it->second.dirty = true;
        ++s.dirty;
    }
}

template <typename T>
void Set(std::string_view key, T value) {
    Store& s = EnsureOpen();
    if (auto it = s.values.find(key); it != s.values.end())
        it->second = value;
    else
        s.values.emplace(std::string(key), Value(value));
    // The last use of value, so it may be moved from; moved earlier, a string would reach `values`
    // empty.
    MarkPending(s, key, Value(std::move(value)));
}

// A statement of the save, prepared on first use and kept with the connection.
sqlite3_stmt* Cached(sqlite3* db, std::unique_ptr<Stmt>& slot, std::string_view sql) {
    // A statement that failed to prepare is tried again, so a passing error does not stick to the
    // slot.
    if (!slot || !slot->Ok()) slot = std::make_unique<Stmt>(db, sql);
    if (!slot->Ok()) return nullptr;
    sqlite3_reset(*slot);
    return *slot;
}

// Runs a cached statement without results. SQLITE_OK on success, else the failing code.
int RunCached(sqlite3* db, std::unique_ptr<Stmt>& slot, std::string_view sql) {
    sqlite3_stmt* st = Cached(db, slot, sql);
    if (!st) return slot->PrepareCode();
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    }
    // Ends the statement's hold on the database at once. The result is already in rc, so the code
    // from the reset is not needed.
    sqlite3_reset(st);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

template <typename T>
const T* Find(std::string_view key) {
    Store& s = EnsureOpen();
    const auto it = s.values.find(key);
    // A key stored under another type also gives null: after SetFloat("x", 2), GetInt("x", 7)
    // returns 7.
    return it == s.values.end() ? nullptr : std::get_if<T>(&it->second);
}

// A store that cannot be written (read-only, disk full) fails every save the same way: the
// first failure is logged, the next ones only once a save has gone through in between.
bool SaveFailed(Store& s, sqlite3* db, const char* step) {
    if (!s.reportedSaveFailure)
        Log::Error(std::string("Preferences: save failed at ") + step + ": " + sqlite3_errmsg(db) +
                   " (the changes stay in memory; further failures are not logged until a save succeeds)");
    s.reportedSaveFailure = true;
    return false;
}

// Fills parameters 2 and 3, the type and the value; the caller binds the key as 1.
int BindValue(sqlite3_stmt* st, const Value& v) {
    if (const int* i = std::get_if<int>(&v)) {
        sqlite3_bind_int(st, 2, kTypeInt);
        return sqlite3_bind_int(st, 3, *i);
    }
    if (const float* f = std::get_if<float>(&v)) {
        sqlite3_bind_int(st, 2, kTypeFloat);
        // NaN is written as null on purpose, and ReadRow turns a null of float type back into NaN.
        return std::isnan(*f) ? sqlite3_bind_null(st, 3) : sqlite3_bind_double(st, 3, *f);
    }
    const std::string& t = std::get<std::string>(v);
    sqlite3_bind_int(st, 2, kTypeString);
    // SQLITE_STATIC means SQLite keeps the pointer and makes no copy, so the string must stay
    // unchanged until the statement has been stepped.
    return sqlite3_bind_text64(st, 3, t.data(), t.size(), SQLITE_STATIC, SQLITE_UTF8);
}

}  // namespace

// Replaces whatever store was open, dropping its unsaved changes. `open` is set before anything
// can fail, so each failure below returns false but leaves a store that works in memory.
// reportedNoFile is set along with the logged error, so Save does not log the missing file again.
bool Preferences::Open(const fs::path& dataDir) {
    Close();
    Store& s = St();
    s.open = true;
    s.path = dataDir / kFileName;

    std::error_code ec;
    fs::create_directories(dataDir, ec);
    if (ec) {
        Log::Error("Preferences: cannot create the folder " + dataDir.string() + " (" + ec.message() +
                   "); preferences will not be saved");
        s.reportedNoFile = true;
        return false;
    }

    // Read into a local map first, so a load that fails halfway leaves none of its rows in the
    // store.
    Values values;
    LoadResult r = Load(s.path, &s.db, values);
    if (r.status == LoadStatus::Corrupt) {
        std::string error;
        const auto aside = MoveAside(s.path, &error);
        if (!aside) {
            Log::Error("Preferences: the store " + s.path.string() + " is unreadable (" + r.reason +
                       ") and cannot be moved aside (" + error + "); preferences will not be saved");
            s.reportedNoFile = true;
            return false;
        }
        Log::Warning("Preferences: the store " + s.path.string() + " is unreadable (" + r.reason +
                     "); moved it to " + aside->string() + " and started a new store");
        // Drops rows read before the fault was found. The path is normally free now, so this
        // second load creates an empty store; if it fails too, the code below gives up instead of
        // looping.
        values.clear();
        r = Load(s.path, &s.db, values);
    }
    if (r.status != LoadStatus::Ok) {
        Log::Error("Preferences: cannot open " + s.path.string() + " (" + r.reason +
                   "); preferences will not be saved");
        s.reportedNoFile = true;
        return false;
    }
    s.values = std::move(values);
    return true;
}

void Preferences::Close() {
    St().Reset();
}

void Preferences::OpenInMemory() {
    Close();
    Store& s = St();
    s.open = true;
    s.memoryOnly = true;
}

bool Preferences::IsOpen() {
    return St().open;
}

fs::path Preferences::StorePath() {
    return St().path;
}

fs::path Preferences::DefaultDataDir() {
    return Paths::DefaultDataDir();
}

int Preferences::GetInt(std::string_view key, int defaultValue) {
    const int* v = Find<int>(key);
    return v ? *v : defaultValue;
}

void Preferences::SetInt(std::string_view key, int value) {
    Set(key, value);
}

float Preferences::GetFloat(std::string_view key, float defaultValue) {
    const float* v = Find<float>(key);
    return v ? *v : defaultValue;
}

void Preferences::SetFloat(std::string_view key, float value) {
    Set(key, value);
}

std::string Preferences::GetString(std::string_view key, std::string_view defaultValue) {
    const std::string* v = Find<std::string>(key);
    return v ? *v : std::string(defaultValue);
}

void Preferences::SetString(std::string_view key, std::string_view value) {
    Set(key, std::string(value));
}

bool Preferences::HasKey(std::string_view key) {
    Store& s = EnsureOpen();
    return s.values.find(key) != s.values.end();
}

void Preferences::DeleteKey(std::string_view key) {
    Store& s = EnsureOpen();
    if (const auto it = s.values.find(key); it != s.values.end()) s.values.erase(it);
    // Noted even when the key is not in memory; the DELETE then matches no row. It also replaces
    // an unsaved value of the same key.
    MarkPending(s, key, std::nullopt);
}

void Preferences::DeleteAll() {
    Store& s = EnsureOpen();
    s.values.clear();
    // Earlier changes no longer matter once the table is to be emptied. Keys set after this call
    // become pending again and are written after the delete.
    s.ClearPending();
    s.clearAll = true;
}

bool Preferences::HasUnsavedChanges() {
    const Store& s = St();
    return s.clearAll || s.dirty > 0;
}

bool Preferences::Save() {
    Store& s = EnsureOpen();
    if (!HasUnsavedChanges()) return true;
    if (s.memoryOnly) {
        // Forgets the changes as if saved; the values themselves stay readable.
        s.ClearPending();
        s.clearAll = false;
        return true;
    }
    if (!s.db) {
        if (!s.reportedNoFile) Log::Error("Preferences: no store file; changes cannot be saved");
        s.reportedNoFile = true;
        return false;
    }
    sqlite3* db = s.db;
    // Takes the write lock at the start, so waiting for another writer happens here and not in the
    // middle of the changes.
    if (RunCached(db, s.begin, "BEGIN IMMEDIATE") != SQLITE_OK) return SaveFailed(s, db, "begin");
    // Rolls back unless the commit went through (also when a step fails or throws).
    struct Guard {
        Store& s;
        sqlite3* db;
        bool committed = false;
        ~Guard() {
            if (committed) return;
            // A step that failed leaves its statement unfinished, so both are reset before the
            // rollback.
            for (auto* st : {&s.upsert, &s.erase})
                if (*st) sqlite3_reset(**st);
            // After some errors, such as a full disk, SQLite may have rolled back by itself.
            // Autocommit is then on again and there is no transaction to end.
            if (!sqlite3_get_autocommit(db)) RunCached(db, s.rollback, "ROLLBACK");
        }
    } guard{s, db};

    size_t rows = 0;
    auto wrote = [&] {
        ++rows;
        // Called inside the transaction: a hook that throws leaves through Guard, so the rows
        // written so far are rolled back and the changes stay pending.
        if (s.rowHook) s.rowHook(rows);
    };
    // Has to come before the single rows, or it would wipe keys that were set after DeleteAll.
    if (s.clearAll) {
        if (RunCached(db, s.eraseAll, "DELETE FROM prefs") != SQLITE_OK)
            return SaveFailed(s, db, "delete all");
        wrote();
    }
    sqlite3_stmt* upsert =
        Cached(db, s.upsert, "INSERT OR REPLACE INTO prefs (key, type, value) VALUES (?1, ?2, ?3)");
    sqlite3_stmt* erase = Cached(db, s.erase, "DELETE FROM prefs WHERE key = ?1");
    if (!upsert || !erase) return SaveFailed(s, db, "prepare");
    for (const auto& [key, entry] : s.pending) {
        if (!entry.dirty) continue;
        const std::optional<Value>& change = entry.value;
        sqlite3_stmt* st = change ? upsert : erase;
        // SQLite refuses new bindings on a statement that has been stepped and not reset, as it is
        // after the previous row.
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
        int rc = sqlite3_bind_text64(st, 1, key.data(), key.size(), SQLITE_STATIC, SQLITE_UTF8);
        if (rc == SQLITE_OK && change) rc = BindValue(st, *change);
        if (rc != SQLITE_OK) return SaveFailed(s, db, "bind");
        if (sqlite3_step(st) != SQLITE_DONE) return SaveFailed(s, db, "write");
        wrote();
    }
    sqlite3_reset(upsert);
    sqlite3_reset(erase);
    // The bindings still point into the keys and values of `pending`; they are dropped before
    // ClearPending frees those values.
    sqlite3_clear_bindings(upsert);
    sqlite3_clear_bindings(erase);
    if (RunCached(db, s.commit, "COMMIT") != SQLITE_OK) return SaveFailed(s, db, "commit");
    // The bookkeeping changes only from here on. A return before this point keeps the dirty
    // entries and clearAll, so the next Save tries the same changes again.
    guard.committed = true;
    s.reportedSaveFailure = false;
    s.ClearPending();
    s.clearAll = false;
    return true;
}

void Preferences::SetRowWrittenHookForTesting(std::function<void(size_t)> hook) {
    St().rowHook = std::move(hook);
}

void Preferences::SetBusyTimeoutForTesting(int milliseconds) {
    // Affects just the current connection; the next Open puts the default wait back.
    if (St().db) sqlite3_busy_timeout(St().db, milliseconds);
}

}  // namespace engine
