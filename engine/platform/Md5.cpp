/*
 * Computes MD5 through OpenSSL's EVP interface, for a buffer in memory or a file read in pieces.
 * Both public functions go through Begin, Update and Finish in that order, and the owning pointer
 * frees the context on each way out, exceptions included. Digest failures throw, while an
 * unreadable file gives nullopt.
 */
#include "engine/platform/Md5.h"

#include <openssl/evp.h>

#include <array>
#include <fstream>
#include <memory>
#include <stdexcept>

namespace engine {

namespace {

struct CtxFree {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
using Ctx = std::unique_ptr<EVP_MD_CTX, CtxFree>;

Ctx Begin() {
    Ctx ctx(EVP_MD_CTX_new());
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_md5(), nullptr) != 1)
        throw std::runtime_error("MD5: digest not available");
    return ctx;
}

void Update(EVP_MD_CTX* ctx, const void* data, size_t size) {
    // An empty piece is skipped, so a null pointer from an empty view never reaches OpenSSL.
    if (size > 0 && EVP_DigestUpdate(ctx, data, size) != 1) throw std::runtime_error("MD5: update failed");
}

std::string Finish(EVP_MD_CTX* ctx) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int len = 0;
    if (EVP_DigestFinal_ex(ctx, digest.data(), &len) != 1) throw std::runtime_error("MD5: final failed");
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(len * 2);
    for (unsigned int i = 0; i < len; ++i) {
        // High half first: byte 0x3f gives indexes 3 and 15, so "3f".
        out += kHex[digest[i] >> 4];
        out += kHex[digest[i] & 15];
    }
    return out;
}

}  // namespace

std::string Md5Hex(std::string_view data) {
    Ctx ctx = Begin();
    Update(ctx.get(), data.data(), data.size());
    return Finish(ctx.get());
}

std::optional<std::string> Md5FileHex(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    Ctx ctx = Begin();
    std::array<char, 64 * 1024> buf{};
    while (in) {
        in.read(buf.data(), buf.size());
        // The last read usually comes up short and ends the loop; gcount still tells how many
        // bytes arrived, so the tail is hashed.
        Update(ctx.get(), buf.data(), static_cast<size_t>(in.gcount()));
    }
    if (in.bad()) return std::nullopt;
    return Finish(ctx.get());
}

}  // namespace engine
