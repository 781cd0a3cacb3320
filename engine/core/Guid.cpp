/*
 * Draws identifiers from one process-wide 64-bit generator kept behind a mutex. Both drawing
 * methods take the lock and pull words through the same helper, which seeds the generator on the
 * first draw and again whenever the process id has changed. Formatting into hex text works on
 * local data, and the validity check touches no shared state.
 */
#include "engine/core/Guid.h"

#include <sys/random.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <mutex>
#include <new>
#include <random>

namespace engine {

namespace {

constexpr char kHex[] = "0123456789abcdef";

struct Source {
    std::mutex mutex;
    std::mt19937_64 engine;
    pid_t pid = -1;  // reseed in a forked child so parent and child do not repeat each other
};

Source& Src() {
    // Never destroyed (ids may be drawn while statics go), and not on the heap.
    alignas(Source) static unsigned char storage[sizeof(Source)];
    // The language runs this initialiser once even when several threads arrive together, and no
    // destructor is registered for an object built by placement new.
    static Source* s = new (storage) Source;
    return *s;
}

// Spreads eight seed words over the generator's whole state (std::seed_seq's role, without its
// heap list).
struct SeedWords {
    using result_type = uint32_t;
    std::array<uint32_t, 8> words{};
    template <typename It>
    void generate(It first, It last) const {
        uint64_t x = 0;
        for (size_t i = 0; first != last; ++first, ++i) {
            // The running sum makes every output differ in input even though the eight words
            // repeat; the 64-bit Mersenne Twister asks for 624 words, so each seed word is used 78
            // times.
            x += 0x9e3779b97f4a7c15ull ^ words[i % words.size()];
            uint64_t z = x;
            z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
            z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
            *first = static_cast<uint32_t>(z ^ (z >> 31));
        }
    }
};

// Caller holds the mutex.
uint64_t NextLocked(Source& s) {
    const pid_t now = ::getpid();
    // The stored id starts at -1, which no process has, so the first draw seeds too.
    if (s.pid != now) {
        SeedWords seed;
        const auto want = static_cast<ssize_t>(sizeof(seed.words));
        // A short read counts as failure, and then all eight words are replaced.
        if (::getrandom(seed.words.data(), sizeof(seed.words), 0) != want) {
            std::random_device rd;
            for (auto& w : seed.words) w = rd();
        }
        s.engine.seed(seed);
        // Recorded only after seeding, so if the fallback throws, the next draw tries again.
        s.pid = now;
    }
    return s.engine();
}

}  // namespace

std::string Guid::NewGuid() {
    std::array<uint8_t, 16> b{};
    {
        Source& s = Src();
        std::lock_guard lock(s.mutex);
        for (int half = 0; half < 2; ++half) {
            const uint64_t v = NextLocked(s);
            for (int i = 0; i < 8; ++i) b[half * 8 + i] = static_cast<uint8_t>(v >> (8 * i));
        }
    }
    // Overwrites the top bits with the version and variant: 0xA7 in byte 6 becomes 0x47, and 0xFF
    // in byte 8 becomes 0xBF.
    b[6] = static_cast<uint8_t>((b[6] & 0x0F) | 0x40);
    b[8] = static_cast<uint8_t>((b[8] & 0x3F) | 0x80);
    std::string out;
    out.reserve(36);
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
        out += kHex[b[i] >> 4];
        out += kHex[b[i] & 15];
    }
    return out;
}

std::string Guid::ShortHex(int digits) {
    std::string out;
    if (digits <= 0) return out;
    out.reserve(static_cast<size_t>(digits));
    Source& s = Src();
    std::lock_guard lock(s.mutex);
    // Each draw yields up to 16 digits, lowest four bits first. For 20 digits the second draw
    // gives four and its other bits are dropped.
    while (static_cast<int>(out.size()) < digits) {
        uint64_t v = NextLocked(s);
        for (int i = 0; i < 16 && static_cast<int>(out.size()) < digits; ++i, v >>= 4) out += kHex[v & 15];
    }
    return out;
}

bool Guid::IsValid(std::string_view text) {
    if (text.size() != 36) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != '-') return false;
        } else if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
            return false;
        }
    }
    return true;
}

}  // namespace engine
