#include "engine/core/BlockPool.h"

#include <pthread.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace engine::pool {
namespace {

// Every block starts with this header; the caller's bytes follow, 16-byte aligned.
struct Header {
    size_t size;     // usable bytes
    uint32_t cls;    // size class, or kBig
    uint32_t magic;  // kMagic while the block is handed out
};
static_assert(sizeof(Header) == 16);

constexpr uint32_t kBig = 0xFFFFFFFFu;
constexpr uint32_t kMagic = 0x6B706F6Cu;
constexpr uint32_t kFreed = 0x66726565u;
constexpr size_t kChunk = 64 * 1024;

// 16 to 256 bytes in steps of 16, then four classes per doubling up to kMaxPooled.
constexpr auto kClasses = [] {
    std::array<size_t, 16 + 4 * 6> c{};
    size_t n = 0;
    for (size_t s = 16; s <= 256; s += 16) c[n++] = s;
    for (size_t base = 256; base < kMaxPooled; base *= 2)
        for (size_t q = 1; q <= 4; ++q) c[n++] = base + base / 4 * q;
    return c;
}();
static_assert(kClasses.back() == kMaxPooled);

struct FreeBlock {
    FreeBlock* next;
};

struct State {
    std::mutex lock;
    FreeBlock* free[kClasses.size()] = {};
    size_t chunkBytes = 0;
};

State& S() {
    static State s;
    return s;
}

uint32_t ClassOf(size_t bytes) {
    const auto it = std::lower_bound(kClasses.begin(), kClasses.end(), bytes);
    return static_cast<uint32_t>(it - kClasses.begin());
}

// Cuts a new chunk into blocks of class `cls` (called with the lock held).
bool Refill(State& s, uint32_t cls) {
    const size_t block = sizeof(Header) + kClasses[cls];
    const size_t count = std::max<size_t>(1, kChunk / block);
    auto* chunk = static_cast<char*>(std::malloc(block * count));
    if (!chunk) return false;
    s.chunkBytes += block * count;
    for (size_t i = count; i-- > 0;) {
        auto* f = reinterpret_cast<FreeBlock*>(chunk + i * block);
        f->next = s.free[cls];
        s.free[cls] = f;
    }
    return true;
}

Header* HeaderOf(const void* p) {
    return reinterpret_cast<Header*>(static_cast<char*>(const_cast<void*>(p)) - sizeof(Header));
}

// A fork made while another thread holds the lock must not leave the copy's lock taken.
struct ForkGuard {
    ForkGuard() {
        pthread_atfork([] { S().lock.lock(); }, [] { S().lock.unlock(); }, [] { S().lock.unlock(); });
    }
} g_forkGuard;

}  // namespace

void* Allocate(size_t bytes) {
    if (bytes == 0) bytes = 1;
    if (bytes > kMaxPooled) {
        if (bytes > SIZE_MAX - sizeof(Header) - 15) return nullptr;
        const size_t rounded = RoundUp(bytes);
        auto* h = static_cast<Header*>(std::malloc(sizeof(Header) + rounded));
        if (!h) return nullptr;
        *h = Header{rounded, kBig, kMagic};
        return h + 1;
    }
    const uint32_t cls = ClassOf(bytes);
    State& s = S();
    FreeBlock* f;
    {
        std::lock_guard<std::mutex> g(s.lock);
        if (!s.free[cls] && !Refill(s, cls)) return nullptr;
        f = s.free[cls];
        s.free[cls] = f->next;
    }
    auto* h = reinterpret_cast<Header*>(f);
    *h = Header{kClasses[cls], cls, kMagic};
    return h + 1;
}

void Free(void* p) {
    if (!p) return;
    Header* h = HeaderOf(p);
    // Freed twice, or not a block of the pool: the header is not one Allocate wrote.
    if (h->magic != kMagic) std::abort();
    h->magic = kFreed;
    if (h->cls == kBig) {
        std::free(h);
        return;
    }
    const uint32_t cls = h->cls;
    State& s = S();
    auto* f = reinterpret_cast<FreeBlock*>(h);
    std::lock_guard<std::mutex> g(s.lock);
    f->next = s.free[cls];
    s.free[cls] = f;
}

void* Reallocate(void* p, size_t bytes) {
    if (!p) return Allocate(bytes);
    const size_t have = UsableSize(p);
    if (bytes <= have && (HeaderOf(p)->cls != kBig || bytes > kMaxPooled)) return p;
    void* q = Allocate(bytes);
    if (!q) return nullptr;
    std::memcpy(q, p, std::min(have, bytes));
    Free(p);
    return q;
}

size_t UsableSize(const void* p) {
    return p ? HeaderOf(p)->size : 0;
}

size_t RoundUp(size_t bytes) {
    if (bytes == 0) bytes = 1;
    if (bytes > kMaxPooled) return (bytes + 15) & ~size_t{15};
    return kClasses[ClassOf(bytes)];
}

size_t ChunkBytes() {
    State& s = S();
    std::lock_guard<std::mutex> g(s.lock);
    return s.chunkBytes;
}

}  // namespace engine::pool
