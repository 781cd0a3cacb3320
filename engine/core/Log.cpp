/*
 * Turns each log call into an entry that captures record, stderr prints and the message hook
 * receives. Write does the recording and printing under one mutex; on the main thread it then
 * dispatches at once, while on another thread it queues the entry until Flush runs on the main
 * thread. The shared state sits in a single struct reached through S(). Hook handlers run with the
 * mutex released and a per-thread flag raised, so a handler can log without a deadlock or endless
 * recursion.
 */
#include "engine/core/Log.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <deque>
#include <mutex>
#include <thread>
#include <typeinfo>

#if __has_include(<cxxabi.h>)
#include <cxxabi.h>

#include <cstdlib>
#define KORVANE_HAVE_CXXABI 1
#endif

namespace engine {

namespace {

// Bounds the memory used when the main thread does not flush for a while; beyond it the oldest
// entry gives way to the newest.
constexpr size_t kMaxQueued = 10000;

// An entry from another thread, waiting for Flush. It owns its strings because the caller's text
// may be gone by then, and carries no context object because the hook takes none.
struct Queued {
    LogType type;
    std::string message;
    std::string stack;
};

struct State {
    std::mutex mutex;  // guards everything below except hook and level
    // While false, the next call that asks OnMainThreadLocked makes its own thread the main one.
    bool mainSet = false;
    std::thread::id mainThread;
    // Not owned: a LogCapture adds itself on construction and removes itself on destruction.
    std::vector<LogCapture*> captures;
    std::deque<Queued> queue;
    // Entries pushed out of the full queue since the last Flush that reported them.
    size_t dropped = 0;
    // Atomic so the level can be read and set without the mutex. Relaxed order is enough, as no
    // other data is published through it.
    std::atomic<LogLevelFilter> level{LogLevelFilter::Warning};
    Log::Hook hook;  // main thread only
};

// Never destroyed, so logging from static destructors stays safe.
State& S() {
    static State* s = new State;
    return *s;
}

// True while this thread runs hook handlers. Write and Flush test it so that they do not start a
// second dispatch inside the first.
thread_local bool t_dispatching = false;

// Caller holds the mutex.
bool OnMainThreadLocked(State& s) {
    const auto me = std::this_thread::get_id();
    if (!s.mainSet) {
        s.mainSet = true;
        s.mainThread = me;
    }
    return s.mainThread == me;
}

// Relies on the filter's order Off < Error < Warning < Info. With the filter at Warning, an error
// passes (Warning >= Error) and an info entry does not (Warning < Info).
bool Passes(LogLevelFilter filter, LogType type) {
    switch (type) {
        case LogType::Error:
        case LogType::Assert:
        case LogType::Exception:
            return filter >= LogLevelFilter::Error;
        case LogType::Warning:
            return filter >= LogLevelFilter::Warning;
        case LogType::Log:
            return filter >= LogLevelFilter::Info;
    }
    return true;
}

// Control characters are escaped so one entry stays one line.
void AppendEscaped(std::string& out, std::string_view text) {
    static const char kHex[] = "0123456789abcdef";
    for (char c : text) {
        // Plain char may be signed; without the cast, bytes from 0x80 up would be negative, count
        // as control characters and break UTF-8 text.
        const auto u = static_cast<unsigned char>(c);
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (u < 0x20 && c != '\t') {
            // Two hex digits, high half first: byte 0x1b gives 1 and 11, written as "\x1b". Tabs
            // are left as they are.
            out += "\\x";
            out += kHex[u >> 4];
            out += kHex[u & 15];
        } else {
            out += c;
        }
    }
}

std::string_view RelativeFile(std::string_view file) {
#ifdef KORVANE_SOURCE_DIR
    constexpr std::string_view root = KORVANE_SOURCE_DIR;
    // The slash test stops a root "/a/b" from matching "/a/bc/x.cpp", and the size test makes sure
    // a name remains after the slash.
    if (!root.empty() && file.size() > root.size() + 1 && file.substr(0, root.size()) == root &&
        file[root.size()] == '/')
        return file.substr(root.size() + 1);
#endif
    // A path relative to the build folder (a compiler cache with a base folder writes them so,
    // and the build folder lies inside the source tree): its leading "../" steps dropped.
    while (file.substr(0, 3) == "../") file.remove_prefix(3);
    return file;
}

// The caller holds the mutex, so lines from different threads do not mix. A finished line looks
// like "[warning] text [object: Door] (engine/x.cpp:12)"; the object part is left out when there
// is no context or its name is empty.
void PrintLocked(LogType type, std::string_view message, const Object* context,
                 const std::source_location& loc) {
    std::string line;
    line.reserve(message.size() + 64);
    line += '[';
    line += Log::TypeName(type);
    line += "] ";
    AppendEscaped(line, message);
    if (context && !context->name.empty()) {
        line += " [object: ";
        AppendEscaped(line, context->name);
        line += ']';
    }
    line += " (";
    line += RelativeFile(loc.file_name());
    line += ':';
    line += std::to_string(loc.line());
    line += ")\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

void Dispatch(LogType type, const std::string& message, const std::string& stack) {
    t_dispatching = true;
    // Lowers the flag on the way out, also when an exception leaves the function.
    struct Reset {
        ~Reset() { t_dispatching = false; }
    } reset;
    try {
        S().hook.Invoke(message, stack, type);
    } catch (const std::exception& e) {
        // The flag is still raised here, so this error is printed and captured but not sent back
        // to the handler that threw.
        Log::Error(std::string("Log: a message handler threw: ") + e.what());
    } catch (...) {
        Log::Error("Log: a message handler threw an unknown exception");
    }
}

// typeid on a reference to a polymorphic class gives the dynamic type, so a derived exception is
// named as itself. Where the name can't be demangled, the raw one is returned.
std::string TypeNameOf(const std::exception& e) {
    const char* raw = typeid(e).name();
#ifdef KORVANE_HAVE_CXXABI
    int status = 0;
    char* demangled = abi::__cxa_demangle(raw, nullptr, nullptr, &status);
    if (status == 0 && demangled) {
        std::string name(demangled);
        // __cxa_demangle returns a malloc'ed buffer that the caller must free, hence the copy into
        // a string first.
        std::free(demangled);
        return name;
    }
    std::free(demangled);
#endif
    return raw;
}

}  // namespace

void Log::Info(std::string_view message, const Object* context, std::source_location loc) {
    // The location is passed on explicitly; Write's own default argument would name this line
    // instead of the caller's.
    Write(LogType::Log, message, context, loc);
}

void Log::Warning(std::string_view message, const Object* context, std::source_location loc) {
    Write(LogType::Warning, message, context, loc);
}

void Log::Error(std::string_view message, const Object* context, std::source_location loc) {
    Write(LogType::Error, message, context, loc);
}

void Log::Exception(const std::exception& e, const Object* context, std::source_location loc) {
    Write(LogType::Exception, TypeNameOf(e) + ": " + e.what(), context, loc);
}

void Log::Write(LogType type, std::string_view message, const Object* context, std::source_location loc) {
    State& s = S();
    std::string text(message);
    std::string stack = StackText(loc);
    bool onMain = false;
    {
        // One lock spans recording, printing and queueing, so entries from several threads keep
        // the same order in each place.
        std::lock_guard lock(s.mutex);
        onMain = OnMainThreadLocked(s);
        // Captures record before the level filter is consulted, so they also get entries that
        // stderr would drop.
        for (LogCapture* c : s.captures) c->entries_.push_back(LogEntry{type, text, stack, context});
        if (s.captures.empty() && Passes(s.level.load(std::memory_order_relaxed), type))
            PrintLocked(type, text, context, loc);
        if (!onMain) {
            // At 10000 waiting entries the front one is discarded and counted, so the size stays
            // at the limit.
            if (s.queue.size() >= kMaxQueued) {
                s.queue.pop_front();
                ++s.dropped;
            }
            s.queue.push_back(Queued{type, text, std::move(stack)});
            return;
        }
    }
    // Runs after the lock's scope has ended: std::mutex is not recursive, and a handler that logs
    // would otherwise block on it.
    if (!t_dispatching) Dispatch(type, text, stack);
}

Log::Hook& Log::MessageReceived() {
    State& s = S();
    {
        std::lock_guard lock(s.mutex);
        // Called for its side effect: if no main thread is set yet, the thread that asks for the
        // hook becomes it.
        OnMainThreadLocked(s);
    }
    return s.hook;
}

// Entries already queued stay queued and are delivered by the next Flush on the newly chosen
// thread.
void Log::SetMainThread() {
    State& s = S();
    std::lock_guard lock(s.mutex);
    s.mainSet = true;
    s.mainThread = std::this_thread::get_id();
}

bool Log::IsMainThread() {
    State& s = S();
    std::lock_guard lock(s.mutex);
    return OnMainThreadLocked(s);
}

void Log::Flush() {
    if (t_dispatching) return;
    State& s = S();
    {
        // The common case, nothing queued, makes no allocation.
        std::lock_guard lock(s.mutex);
        if (!OnMainThreadLocked(s) || (s.queue.empty() && s.dropped == 0)) return;
    }
    std::deque<Queued> batch;
    size_t dropped = 0;
    {
        std::lock_guard lock(s.mutex);
        // Checked again because the mutex was released in between and SetMainThread may have run
        // on another thread.
        if (!OnMainThreadLocked(s)) return;
        // The queue is emptied in one swap and dispatched unlocked, so other threads can keep
        // logging. What they add meanwhile waits for the next Flush.
        batch.swap(s.queue);
        dropped = s.dropped;
        s.dropped = 0;
    }
    for (const Queued& q : batch) Dispatch(q.type, q.message, q.stack);
    // The count was reset under the lock, so each loss is reported once, after the entries that
    // survived.
    if (dropped > 0)
        Warning("Log: " + std::to_string(dropped) + " entries from other threads were dropped (queue full)");
}

void Log::SetStderrLevel(LogLevelFilter level) {
    S().level.store(level, std::memory_order_relaxed);
}

LogLevelFilter Log::StderrLevel() {
    return S().level.load(std::memory_order_relaxed);
}

std::optional<LogLevelFilter> Log::ParseLevel(std::string_view text) {
    std::string lower(text);
    // Folds ASCII letters by hand, independent of the locale. Spaces are not trimmed: "WARNING" is
    // accepted, " info" is not.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) {
        return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    });
    if (lower == "off") return LogLevelFilter::Off;
    if (lower == "error") return LogLevelFilter::Error;
    if (lower == "warning") return LogLevelFilter::Warning;
    if (lower == "info") return LogLevelFilter::Info;
    return std::nullopt;
}

// Describes the single call site held in `loc`; the call stack is not walked.
std::string Log::StackText(const std::source_location& loc) {
    std::string out = loc.function_name();
    out += " (at ";
    out += RelativeFile(loc.file_name());
    out += ':';
    out += std::to_string(loc.line());
    out += ")\n";
    return out;
}

const char* Log::TypeName(LogType type) {
    switch (type) {
        case LogType::Error:
            return "error";
        case LogType::Assert:
            return "assert";
        case LogType::Warning:
            return "warning";
        case LogType::Log:
            return "info";
        case LogType::Exception:
            return "exception";
    }
    return "log";
}

LogCapture::LogCapture() {
    State& s = S();
    std::lock_guard lock(s.mutex);
    // Write appends through this address, so the object must stay where it is until its destructor
    // unregisters it.
    s.captures.push_back(this);
}

LogCapture::~LogCapture() {
    State& s = S();
    // Waits for a Write in progress on another thread, which may be appending to entries_ at this
    // moment.
    std::lock_guard lock(s.mutex);
    s.captures.erase(std::remove(s.captures.begin(), s.captures.end(), this), s.captures.end());
}

bool LogCapture::Contains(std::string_view substring) const {
    std::lock_guard lock(S().mutex);
    return std::any_of(entries_.begin(), entries_.end(),
                       [&](const LogEntry& e) { return e.message.find(substring) != std::string::npos; });
}

bool LogCapture::Contains(LogType type, std::string_view substring) const {
    std::lock_guard lock(S().mutex);
    return std::any_of(entries_.begin(), entries_.end(), [&](const LogEntry& e) {
        return e.type == type && e.message.find(substring) != std::string::npos;
    });
}

size_t LogCapture::Count(LogType type) const {
    std::lock_guard lock(S().mutex);
    return static_cast<size_t>(
        std::count_if(entries_.begin(), entries_.end(), [&](const LogEntry& e) { return e.type == type; }));
}

// Returns a copy, since other threads may append as soon as the lock is released. The context
// pointers in it are plain and do not keep their objects alive.
std::vector<LogEntry> LogCapture::entries() const {
    std::lock_guard lock(S().mutex);
    return entries_;
}

void LogCapture::Clear() {
    std::lock_guard lock(S().mutex);
    entries_.clear();
}

}  // namespace engine
