#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

// MD5 as 32 lower-case hex digits (OpenSSL EVP). For checksums, not for security.
// Throws std::runtime_error if the digest is unavailable (for example a FIPS-only provider).
std::string Md5Hex(std::string_view data);

// MD5 of a file's content, read in chunks; nullopt when the file cannot be read.
std::optional<std::string> Md5FileHex(const std::filesystem::path& path);

}  // namespace engine
