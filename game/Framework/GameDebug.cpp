/*
 * Passes messages to the engine log while needDebugLogShow is set. Plain messages go through
 * unchanged; titled ones go through Titled, which joins title, full-width colon and message. Both
 * switches are read on every call, so a change applies from the next message.
 */
#include "game/Framework/GameDebug.h"

namespace Q_GameFramework {

using engine::LogType;

void GameDebug::Log(std::string_view message, const engine::Object* context) {
    // The test comes after the caller has built its text, so a silenced call still pays for its
    // string joins.
    if (!needDebugLogShow) return;
    engine::Log::Write(LogType::Log, message, context);
}

void GameDebug::Log(std::string_view title, std::string_view message, const engine::Object* context) {
    if (!needDebugLogShow) return;
    Titled(LogType::Log, title, message, context);
}

void GameDebug::LogWarning(std::string_view message, const engine::Object* context) {
    if (!needDebugLogShow) return;
    engine::Log::Write(LogType::Warning, message, context);
}

void GameDebug::LogWarning(std::string_view title, std::string_view message, const engine::Object* context) {
    if (!needDebugLogShow) return;
    Titled(LogType::Warning, title, message, context);
}

void GameDebug::LogError(std::string_view message, const engine::Object* context) {
    if (!needDebugLogShow) return;
    engine::Log::Write(LogType::Error, message, context);
}

// Writes only the what() text; the exception's type does not appear in the message.
void GameDebug::LogError(const std::exception& ex, const engine::Object* context) {
    if (!needDebugLogShow) return;
    engine::Log::Write(LogType::Error, ex.what(), context);
}

void GameDebug::LogError(std::string_view title, std::string_view message, const engine::Object* context) {
    if (!needDebugLogShow) return;
    Titled(LogType::Error, title, message, context);
}

// A zero or negative length leaves just the leading space. Without the clamp, a negative int cast
// to size_t would ask for an enormous string.
void GameDebug::LogDivider(int length, std::string_view colorHex) {
    if (!needDebugLogShow) return;
    std::string text = " " + std::string(static_cast<size_t>(length > 0 ? length : 0), '-');
    if (needFormatLog) text = FormatRichText(text, colorHex, false);
    engine::Log::Write(LogType::Log, text, nullptr);
}

// Does not test needDebugLogShow itself, so callers must do so first. Only the title is formatted;
// the message stays plain.
void GameDebug::Titled(LogType type, std::string_view title, std::string_view message,
                       const engine::Object* context) {
    engine::Log::Write(type, FormatTitle(title, type) + "：" + std::string(message), context);
}

std::string GameDebug::FormatTitle(std::string_view title, LogType type) {
    if (!needFormatLog) return std::string(title);
    return FormatRichText(title, GetColor(type), true);
}

// Assert shares the warning colour and Exception the error colour. The return after the switch
// covers a value outside the listed cases.
const char* GameDebug::GetColor(LogType type) {
    switch (type) {
        case LogType::Error:
            return DEFAULT_ERROR_COLOR;
        case LogType::Assert:
            return DEFAULT_WARING_COLOR;
        case LogType::Warning:
            return DEFAULT_WARING_COLOR;
        case LogType::Log:
            return DEFAULT_LOG_COLOR;
        case LogType::Exception:
            return DEFAULT_ERROR_COLOR;
    }
    return DEFAULT_CONTEXT_COLOR;
}

// Bold is applied first, so the colour tags enclose the bold ones. Empty text comes back without
// tags, which avoids an empty coloured span.
std::string GameDebug::FormatRichText(std::string_view str, std::string_view colorHex, bool bold) {
    if (str.empty() || !needFormatLog) return std::string(str);
    std::string text = bold ? LinkTag(str, tag_Bold) : std::string(str);
    return "<color=" + std::string(colorHex) + ">" + text + "</color>";
}

std::string GameDebug::LinkTag(std::string_view text, const std::array<std::string, 2>& tag) {
    return tag[0] + std::string(text) + tag[1];
}

}  // namespace Q_GameFramework
