/*
 * Replaces the process's allocation functions with ones that count the call and forward it to the
 * C library. Totals cover all threads; the main-thread count, and the stack tracing that hangs on
 * it, begin once Start has stored the calling thread. Traced stacks collect in a fixed hash table,
 * which PrintTraces sorts and writes out.
 */
#include "AllocCounter.h"

#include <errno.h>
#include <execinfo.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>

extern "C" {
// glibc's own entry points; calling plain malloc from the replacements would come straight back to
// them.
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);
}

namespace alloc_counter {
namespace {

// Constant-initialised, so allocations made before main are counted correctly.
std::atomic<uint64_t> g_all{0};
std::atomic<uint64_t> g_main{0};
std::atomic<pthread_t> g_mainThread{};
std::atomic<bool> g_started{false};
std::atomic<bool> g_tracing{false};

constexpr int kDepth = 24;
constexpr int kSlots = 4096;
// A `hash` of 0 marks a free slot; only the first `depth` frames are filled.
struct Trace {
    uint64_t hash = 0;
    uint64_t count = 0;
    int depth = 0;
    void* frames[kDepth];
};
Trace g_traces[kSlots];
// Stops an allocation made while a stack is being captured from entering Record again.
thread_local bool t_inTrace = false;

void Record() {
    if (t_inTrace) return;
    t_inTrace = true;
    void* frames[kDepth + 2];
    const int n = backtrace(frames, kDepth + 2);
    // Skip Record and the allocation function itself.
    const int skip = std::min(n, 2);
    uint64_t h = 1469598103934665603ull;
    for (int i = skip; i < n; ++i) h = (h ^ reinterpret_cast<uintptr_t>(frames[i])) * 1099511628211ull;
    // 0 is kept for free slots.
    if (h == 0) h = 1;
    // Linear probing that wraps at the table's end. Equal hashes count as the same stack, and once
    // all slots are taken a new stack is dropped, though `g_main` still counts it.
    for (int probe = 0; probe < kSlots; ++probe) {
        Trace& t = g_traces[(h + static_cast<uint64_t>(probe)) % kSlots];
        if (t.hash == h) {
            ++t.count;
            break;
        }
        if (t.hash == 0) {
            t.hash = h;
            t.count = 1;
            t.depth = n - skip;
            std::memcpy(t.frames, frames + skip, sizeof(void*) * static_cast<size_t>(t.depth));
            break;
        }
    }
    t_inTrace = false;
}

inline void Count() {
    g_all.fetch_add(1, std::memory_order_relaxed);
    if (g_started.load(std::memory_order_relaxed) &&
        pthread_equal(pthread_self(), g_mainThread.load(std::memory_order_relaxed))) {
        g_main.fetch_add(1, std::memory_order_relaxed);
        if (g_tracing.load(std::memory_order_relaxed)) Record();
    }
}

}  // namespace

uint64_t All() {
    return g_all.load(std::memory_order_relaxed);
}
uint64_t Main() {
    return g_main.load(std::memory_order_relaxed);
}
void Start() {
    // The first caller stays the main thread; later calls change nothing.
    if (g_started.exchange(true)) return;
    g_mainThread.store(pthread_self());
    // The unwinder loads itself on first use (and allocates then): do it now.
    void* frames[4];
    backtrace(frames, 4);
}

void SetTracing(bool on) {
    g_tracing.store(on);
}

void ClearTraces() {
    for (Trace& t : g_traces) t = Trace{};
}

void PrintTraces(std::FILE* out, int top) {
    // Tracing pauses so that allocations made by the printing do not alter the table being read.
    const bool was = g_tracing.exchange(false);
    // Sorts pointers because Record finds entries by their slot.
    static Trace* order[kSlots];
    int n = 0;
    for (Trace& t : g_traces)
        if (t.hash) order[n++] = &t;
    std::sort(order, order + n, [](const Trace* a, const Trace* b) { return a->count > b->count; });
    std::fflush(out);
    for (int i = 0; i < n && i < top; ++i) {
        std::fprintf(out, "-- %llu allocations:\n", static_cast<unsigned long long>(order[i]->count));
        // backtrace_symbols_fd writes to the descriptor directly, so the buffered heading must go
        // out first.
        std::fflush(out);
        backtrace_symbols_fd(order[i]->frames, order[i]->depth, fileno(out));
    }
    g_tracing.store(was);
}

}  // namespace alloc_counter

// The process's allocation functions: counted, then the C library's.
extern "C" {

void* malloc(size_t n) {
    alloc_counter::Count();
    return __libc_malloc(n);
}
void* calloc(size_t n, size_t size) {
    alloc_counter::Count();
    return __libc_calloc(n, size);
}
void* realloc(void* p, size_t n) {
    alloc_counter::Count();
    return __libc_realloc(p, n);
}
void free(void* p) {
    __libc_free(p);
}
void* memalign(size_t align, size_t n) {
    alloc_counter::Count();
    return __libc_memalign(align, n);
}
void* aligned_alloc(size_t align, size_t n) {
    alloc_counter::Count();
    return __libc_memalign(align, n);
}
int posix_memalign(void** out, size_t align, size_t n) {
    // A power of two shares no bit with the number below it: 16 & 15 is 0, but 24 & 23 is 16, so
    // 24 is refused, uncounted.
    if (align < sizeof(void*) || (align & (align - 1)) != 0) return EINVAL;
    alloc_counter::Count();
    void* p = __libc_memalign(align, n);
    // Errors are returned, and `out` is left untouched.
    if (!p && n) return ENOMEM;
    *out = p;
    return 0;
}
void* valloc(size_t n) {
    alloc_counter::Count();
    return __libc_memalign(static_cast<size_t>(sysconf(_SC_PAGESIZE)), n);
}

}  // extern "C"
