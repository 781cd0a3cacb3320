/*
 * Reads whole files under a size limit, measures how deeply JSON text nests without parsing it,
 * and shortens text for messages. No state is kept between calls. A failed read gives an empty
 * optional and, if the caller passed a place for it, a message.
 */
#include "engine/core/TextFile.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <system_error>

namespace engine {

namespace {
void SetError(std::string* error, std::string text) {
    if (error) *error = std::move(text);
}
}  // namespace

std::optional<std::string> ReadTextFile(const std::filesystem::path& path, std::string* error,
                                        size_t maxBytes) {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
        SetError(error, "cannot read " + path.string() + ": it is a directory");
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        SetError(error, "cannot open " + path.string() + ": " + std::strerror(errno));
        return std::nullopt;
    }
    std::string data;
    char buf[1 << 16];
    // The last read usually comes up short and ends the loop, but gcount still reports its bytes,
    // so they are appended first.
    while (in) {
        in.read(buf, sizeof buf);
        const auto got = static_cast<size_t>(in.gcount());
        // data never outgrows maxBytes, so the subtraction cannot wrap. With a limit of 100000 and
        // 65536 bytes held, 34464 more are accepted.
        if (got > maxBytes - data.size()) {
            SetError(error,
                     "cannot read " + path.string() + ": longer than " + std::to_string(maxBytes) + " bytes");
            return std::nullopt;
        }
        data.append(buf, got);
    }
    if (in.bad()) {
        SetError(error, "cannot read " + path.string());
        return std::nullopt;
    }
    return data;
}

bool JsonDepthWithin(std::string_view text, size_t maxDepth) {
    size_t depth = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            // Skipping the byte after a backslash keeps an escaped quote from ending the string.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > maxDepth) return false;
        } else if ((c == ']' || c == '}') && depth > 0) {
            // A stray closer at depth 0 is ignored, since the unsigned count would wrap.
            --depth;
        }
    }
    return true;
}

std::string Excerpt(std::string_view text, size_t maxBytes) {
    if (text.size() <= maxBytes) return std::string(text);
    // Backs up over continuation bytes: "a" plus a two-byte character, cut at 2, keeps just "a".
    size_t cut = maxBytes;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return std::string(text.substr(0, cut)) + "...";
}

std::string ExcerptEnds(std::string_view text, size_t maxBytes) {
    if (text.size() <= maxBytes) return std::string(text);
    const size_t headBytes = maxBytes / 4;
    // A limit of 80 gives 20 bytes to the head and 60 to the tail, whose start moves forward to a
    // character boundary.
    size_t tail = text.size() - (maxBytes - headBytes);
    while (tail < text.size() && (static_cast<unsigned char>(text[tail]) & 0xC0) == 0x80) ++tail;
    std::string head = Excerpt(text, headBytes);  // ends in "..."
    return head + " " + std::string(text.substr(tail));
}

}  // namespace engine
