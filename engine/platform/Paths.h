#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

class Paths {
public:
    // $XDG_DATA_HOME/korvane when that is an absolute path, else $HOME/.local/share/korvane
    // (HOME from the password database when unset), else ./korvane-data.
    static std::filesystem::path DefaultDataDir();

    // The whole file as bytes; nullopt when it cannot be read, is a directory or is longer than
    // kMaxTextFileBytes (engine/core/TextFile.h), the reason in *error.
    static std::optional<std::string> ReadFile(const std::filesystem::path& path,
                                               std::string* error = nullptr);

    // Replaces `path` with `data` so that a crash leaves either the old or the new content:
    // writes a temporary file beside it, syncs it, renames it over `path` and syncs the folder.
    // The folder must exist. False on failure (the reason in *error); `path` is then untouched.
    static bool WriteFileAtomic(const std::filesystem::path& path, std::string_view data,
                                std::string* error = nullptr);
};

}  // namespace engine
