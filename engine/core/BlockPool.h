#pragma once

#include <cstddef>
#include <new>

namespace engine::pool {

// A process-wide allocator of small blocks kept on free lists by size class: once a program's
// working set of blocks has been reached, freeing and allocating again takes nothing from the C
// library. Blocks up to kMaxPooled bytes come from 64 KB chunks that are never returned; larger
// ones go to malloc and back to free. Thread-safe. Libraries with their own allocation hooks
// (Bullet, SQLite) are pointed at it before they allocate anything, as are engine objects made and
// dropped during play. Free takes only blocks from Allocate (anything else aborts, as a block
// freed twice does).
constexpr size_t kMaxPooled = 16384;

void* Allocate(size_t bytes);
void Free(void* p);
void* Reallocate(void* p, size_t bytes);
// The usable size of a block from Allocate (at least what was asked).
size_t UsableSize(const void* p);
// The usable size Allocate would give for `bytes`.
size_t RoundUp(size_t bytes);
// Bytes held in chunks (pooled blocks, free or in use).
size_t ChunkBytes();

// A standard allocator over the pool, e.g. for std::allocate_shared.
template <typename T>
struct Allocator {
    using value_type = T;
    Allocator() = default;
    template <typename U>
    Allocator(const Allocator<U>&) noexcept {}
    T* allocate(size_t n) {
        void* p = Allocate(n * sizeof(T));
        if (!p) throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, size_t) noexcept { Free(p); }
    template <typename U>
    bool operator==(const Allocator<U>&) const noexcept {
        return true;
    }
};

}  // namespace engine::pool
