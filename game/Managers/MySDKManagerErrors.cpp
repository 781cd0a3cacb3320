/*
 * Turns errors from the engine log into "game_error" events and keeps repeats from being sent
 * again. OnLogMessageReceived filters by type, running scene, rate and text; ReportJsError then
 * builds a key from the version, the place found by ErrorLocation and a hash of the message. That
 * key is checked against a set for this session and against the stored preferences, and a new one
 * is sent at once or queued until the SDK has started.
 */
#include <cstdint>

#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/platform/Application.h"
#include "engine/platform/Preferences.h"
#include "game/Managers/MySDKManager.h"

using engine::Preferences;
using Zandro::KVItems;

namespace {
std::string TrimText(const std::string& s) {
    // Blank text returns early, since substr would throw on npos. In "  at Foo \r" the first kept
    // index is 2 and the last 7, which gives 6 characters, "at Foo".
    const auto b = s.find_first_not_of(" \t\r\n\f\v");
    if (b == std::string::npos) return "";
    return s.substr(b, s.find_last_not_of(" \t\r\n\f\v") - b + 1);
}
}  // namespace

std::string MySDKManager::GetCurrentVersion() {
    const std::string v = engine::Application::Version();
    return v.empty() ? "unknown" : v;
}

void MySDKManager::RegisterErrorListener() {
    // A second Add would overwrite s_logToken and leave the first subscription with no way to
    // remove it.
    if (s_IsErrorListenerRegistered) return;
    s_IsErrorListenerRegistered = true;
    CleanupOldVersionErrorRecords();
    s_logToken = engine::Log::MessageReceived().Add(
        [](const std::string& m, const std::string& s, engine::LogType t) { OnLogMessageReceived(m, s, t); });
}

void MySDKManager::UnregisterErrorListener() {
    if (!s_IsErrorListenerRegistered) return;
    s_IsErrorListenerRegistered = false;
    engine::Log::MessageReceived().Remove(s_logToken);
}

void MySDKManager::CleanupOldVersionErrorRecords() {
    const std::string current = GetCurrentVersion();
    if (Preferences::GetString(LAST_ERROR_CLEANUP_VERSION_KEY, "") != current) {
        Preferences::SetString(LAST_ERROR_CLEANUP_VERSION_KEY, current);
        Preferences::Save();
    }
}

bool MySDKManager::ShouldIgnoreError(const std::string& errorMessage) {
    // An empty message is not ignored; ReportJsError reports it as "unknown".
    if (errorMessage.empty()) return false;
    return errorMessage.find("[EGL]") != std::string::npos ||
           errorMessage.find("EGL_BAD") != std::string::npos;
}

void MySDKManager::OnLogMessageReceived(const std::string& condition, const std::string& stackTrace,
                                        engine::LogType type) {
    if (type != engine::LogType::Error && type != engine::LogType::Exception) return;
    // Errors logged while no scene runs (start-up, shutdown) have nowhere to go.
    if (!engine::Scene::Active()) return;
    const float now = engine::Time::RealtimeSinceStartup();
    // s_LastErrorTime holds the start of the window, not the time of the latest error. With a
    // start at 12 s, errors up to 17 s share one count, and one at 17.5 s opens a new window.
    if (now - s_LastErrorTime > ERROR_WINDOW_SECONDS) {
        s_LastErrorTime = now;
        s_ErrorCountInWindow = 0;
    }
    // Counted before the text filter, so ignored and repeated errors use up the limit of 10 as
    // well.
    if (++s_ErrorCountInWindow > MAX_ERRORS_PER_WINDOW) return;
    if (ShouldIgnoreError(condition)) return;
    try {
        ReportJsError(condition, stackTrace, type == engine::LogType::Error ? "Error" : "Exception");
    } catch (...) {
        // The reporter never throws into the log.
    }
}

// Tries sources from best to weakest: a real file and line, the method of a frame with a generated
// location, the first method seen, and last a tag in the message.
std::pair<std::string, std::string> MySDKManager::ErrorLocation(const std::string& message,
                                                                const std::string& stackTrace) {
    std::string file = "unknown", line = "0";
    if (!stackTrace.empty()) {
        std::string method = "unknown", fallbackFile = "unknown", fallbackLine = "0";
        bool won = false;
        size_t pos = 0;
        while (pos <= stackTrace.size() && !won) {
            size_t nl = stackTrace.find('\n', pos);
            if (nl == std::string::npos) nl = stackTrace.size();
            const std::string l = TrimText(stackTrace.substr(pos, nl - pos));
            // Advanced before the first continue, or a blank line would be read forever. The last
            // line sets pos past the end, which stops the loop.
            pos = nl + 1;
            if (l.empty()) continue;
            const size_t p = l.find("(at ");
            // Only the first frame names the method: "Foo.Bar () (at Src/Foo.cs:42)" gives
            // "Foo.Bar".
            if (p != std::string::npos && p > 0 && method == "unknown") {
                std::string m = TrimText(l.substr(0, p));
                const size_t paren = m.find(" (");
                if (paren != std::string::npos && paren > 0) m = m.substr(0, paren);
                if (!m.empty()) method = m;
            }
            if (p == std::string::npos) continue;
            const size_t q = l.find(')', p);
            if (q == std::string::npos || q <= p) continue;
            const std::string location = l.substr(p + 4, q - (p + 4));
            // A location such as "<abc>:0" names no source file, so it only supplies a fallback
            // and the search goes on to later frames.
            const bool generated =
                !location.empty() && location[0] == '<' && location.find(">:") != std::string::npos;
            const size_t c = location.rfind(':');
            if (c == std::string::npos || c == 0 || c + 1 >= location.size()) continue;
            if (!generated) {
                file = location.substr(0, c);
                line = location.substr(c + 1);
                won = true;
            } else if (fallbackFile == "unknown" && method != "unknown") {
                fallbackFile = method;
                fallbackLine = "0";
            }
        }
        if (!won) {
            file = fallbackFile;
            line = fallbackLine;
            if (file == "unknown") file = method;
        }
    }
    // In "[LevelSegmentPool] text" the brackets are at 0 and 17, so the 16 characters between them
    // become the file.
    if (file == "unknown" && !message.empty()) {
        const size_t a = message.find('['), b = message.find(']');
        if (a != std::string::npos && b != std::string::npos && b > a)
            file = message.substr(a + 1, b - a - 1);
    }
    return {file, line};
}

std::string MySDKManager::StableHash(const std::string& text) {
    uint32_t h = 2166136261u;  // FNV-1a
    // Read as unsigned bytes, so that text beyond ASCII hashes alike whether char is signed or
    // not. Empty text keeps the start value, printed as -2128831035.
    for (unsigned char c : text) {
        h ^= c;
        h *= 16777619u;
    }
    return std::to_string(static_cast<int32_t>(h));
}

void MySDKManager::ReportJsError(const std::string& errorMessage, const std::string& stackTrace,
                                 const std::string& source) {
    const auto [file, line] = ErrorLocation(errorMessage, stackTrace);
    const std::string text = errorMessage.empty() ? "unknown" : errorMessage;
    // The version is part of the key, so an error already reported is sent again once the version
    // changes.
    const std::string key = "JsErr_" + GetCurrentVersion() + "_" + file + "_" + line + "_" + StableHash(text);
    if (s_ReportedErrorsThisSession.count(key)) return;
    const bool stored = Preferences::HasKey(key);
    // Inserted even when the key is already stored, so later repeats stop at the set. It also
    // keeps an error that is still queued, and thus not yet stored, from being queued twice.
    s_ReportedErrorsThisSession.insert(key);
    if (stored) return;

    KVItems bag;
    bag.Add("file", file);
    bag.Add("line", line);
    bag.Add("error", text);
    bag.Add("err_msg", !stackTrace.empty() ? stackTrace : source);
    auto items = std::make_shared<KVItems>(std::move(bag));
    // Marked as reported only once the event reaches the SDK (after start-up).
    auto send = [key, items] {
        // Calls SendTrack directly, as this runs only once the SDK has started. If the run ends
        // before that, the key is never stored and a later run can report the error.
        SendTrack("game_error", items.get());
        Preferences::SetInt(key, 1);
        Preferences::Save();
    };
    if (isSdkInitialized)
        send();
    else
        pendingTrackEvents.push_back(send);
}
