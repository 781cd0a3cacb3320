/*
 * Declares a static logging front end whose calls share two process-wide switches. Each severity
 * takes either a plain message or a title with a message, plus an optional engine object as
 * context, and the private helpers turn titles into rich text.
 */
#pragma once

#include <array>
#include <exception>
#include <string>
#include <string_view>

#include "engine/core/Log.h"
#include "engine/core/Object.h"

namespace Q_GameFramework {

// The game's logger over the engine log. Silent unless needDebugLogShow is set.
class GameDebug {
public:
    // Holds back warnings and errors as well as ordinary logs while false.
    static inline bool needDebugLogShow = false;
    // Affects titles and dividers only, and has no visible effect while needDebugLogShow is false.
    static inline bool needFormatLog = false;

    static constexpr const char* DEFAULT_CONTEXT_COLOR = "#FFFFFF";
    static constexpr const char* DEFAULT_ERROR_COLOR = "#ff0000";
    static constexpr const char* DEFAULT_WARING_COLOR = "#FFA500";
    static constexpr const char* DEFAULT_LOG_COLOR = "#4EFF80";
    // Opening tag at index 0 and closing tag at 1, the order in which LinkTag puts them around the
    // text.
    static inline const std::array<std::string, 2> tag_Bold = {"<b>", "</b>"};

    // The second argument picks the overload: an object pointer selects this one, a second text
    // makes the first a title.
    static void Log(std::string_view message, const engine::Object* context = nullptr);
    static void Log(std::string_view title, std::string_view message,
                    const engine::Object* context = nullptr);
    static void LogWarning(std::string_view message, const engine::Object* context = nullptr);
    static void LogWarning(std::string_view title, std::string_view message,
                           const engine::Object* context = nullptr);
    static void LogError(std::string_view message, const engine::Object* context = nullptr);
    static void LogError(const std::exception& ex, const engine::Object* context = nullptr);
    static void LogError(std::string_view title, std::string_view message,
                         const engine::Object* context = nullptr);
    static void LogDivider(int length = 50, std::string_view colorHex = DEFAULT_LOG_COLOR);

private:
    static std::string FormatTitle(std::string_view title, engine::LogType type);
    static const char* GetColor(engine::LogType type);
    static std::string FormatRichText(std::string_view str, std::string_view colorHex = DEFAULT_LOG_COLOR,
                                      bool bold = false);
    static std::string LinkTag(std::string_view text, const std::array<std::string, 2>& tag);
    static void Titled(engine::LogType type, std::string_view title, std::string_view message,
                       const engine::Object* context);
};

}  // namespace Q_GameFramework
