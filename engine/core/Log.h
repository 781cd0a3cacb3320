#pragma once

#include <cstddef>
#include <exception>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Object.h"

namespace engine {

enum class LogType { Error = 0, Assert = 1, Warning = 2, Log = 3, Exception = 4 };

// What reaches stderr: Info prints everything, Warning drops info, Error keeps errors,
// asserts and exceptions only.
enum class LogLevelFilter { Off, Error, Warning, Info };

// The engine log. Every entry is printed to stderr (filtered by level) and dispatched to
// MessageReceived with its message, a stack text naming the source location, and its type.
//
// Threads: any thread may log. The hook runs only on the main thread (see SetMainThread);
// entries from other threads are queued until Flush() runs on the main thread.
// Re-entry: an entry logged by a hook handler during dispatch is printed and captured but
// not dispatched again.
class Log {
public:
    using Hook = Event<const std::string& /*message*/, const std::string& /*stackTrace*/, LogType>;

    static void Info(std::string_view message, const Object* context = nullptr,
                     std::source_location loc = std::source_location::current());
    static void Warning(std::string_view message, const Object* context = nullptr,
                        std::source_location loc = std::source_location::current());
    static void Error(std::string_view message, const Object* context = nullptr,
                      std::source_location loc = std::source_location::current());
    // Message is "<exception type>: <what()>".
    static void Exception(const std::exception& e, const Object* context = nullptr,
                          std::source_location loc = std::source_location::current());
    static void Write(LogType type, std::string_view message, const Object* context = nullptr,
                      std::source_location loc = std::source_location::current());

    // The message hook. Add and remove handlers on the main thread only.
    static Hook& MessageReceived();

    // The calling thread becomes the one that dispatches to the hook. Default: the thread
    // that first used Log.
    static void SetMainThread();
    static bool IsMainThread();

    // Dispatches entries queued by other threads. Main thread only; a no-op elsewhere and
    // when called from inside a hook handler.
    static void Flush();

    static void SetStderrLevel(LogLevelFilter level);
    static LogLevelFilter StderrLevel();
    // "off", "error", "warning", "info" (any case); nullopt for anything else.
    static std::optional<LogLevelFilter> ParseLevel(std::string_view text);

    // "<function> (at <file>:<line>)\n", the file relative to the source tree when possible.
    static std::string StackText(const std::source_location& loc);
    // "info", "warning", "error", "assert", "exception".
    static const char* TypeName(LogType type);
};

struct LogEntry {
    LogType type = LogType::Log;
    std::string message;
    std::string stackTrace;
    const Object* context = nullptr;
};

// Test helper: records every entry logged (from any thread) while it is alive, and keeps
// stderr quiet meanwhile. Captures may nest; each records everything.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // True when some entry's message contains `substring`.
    bool Contains(std::string_view substring) const;
    // True when some entry of `type` has a message containing `substring`.
    bool Contains(LogType type, std::string_view substring) const;
    size_t Count(LogType type) const;
    std::vector<LogEntry> entries() const;
    void Clear();

private:
    friend class Log;
    std::vector<LogEntry> entries_;  // guarded by the log's mutex
};

}  // namespace engine
