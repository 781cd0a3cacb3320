#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

// Largest file the engine reads whole (templates, configuration, profiles, saved data).
inline constexpr size_t kMaxTextFileBytes = size_t{64} << 20;
// Deepest nesting of JSON arrays and objects accepted from a file or a reply; deeper documents
// are refused before parsing, so nothing that walks a parsed value can exhaust the stack.
inline constexpr size_t kMaxJsonDepth = 256;

// The whole file as bytes; nullopt with the reason in *error for a directory, a file that cannot
// be opened or read, or one longer than `maxBytes` (a device such as /dev/zero stops there).
std::optional<std::string> ReadTextFile(const std::filesystem::path& path, std::string* error = nullptr,
                                        size_t maxBytes = kMaxTextFileBytes);

// Whether no array or object of the JSON text nests deeper than `maxDepth` (strings skipped).
bool JsonDepthWithin(std::string_view text, size_t maxDepth = kMaxJsonDepth);

// At most `maxBytes` of `text` for an error line, "..." appended when cut; a UTF-8 sequence is
// never split.
std::string Excerpt(std::string_view text, size_t maxBytes = 80);
// The same keeping both ends ("head ... tail"): for messages whose cause is at the end.
std::string ExcerptEnds(std::string_view text, size_t maxBytes);

}  // namespace engine
