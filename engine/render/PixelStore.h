#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace engine {

// Pixel storage for textures their owner rewrites in place (a label's lines): blocks of a power
// of two pages out of one region reserved on first use, split and merged again as buddies, so a
// label drawn for the first time during play takes freed room instead of the heap. The region
// is address space: pages never written cost no memory. Blocks that do not fit (larger than the
// region, or the region full) come from malloc. Thread-safe.
class PixelStore {
public:
    static constexpr size_t kPage = 4096;

    // `regionBytes` is rounded down to a power of two pages (at least one page).
    explicit PixelStore(size_t regionBytes);
    ~PixelStore();
    PixelStore(const PixelStore&) = delete;
    PixelStore& operator=(const PixelStore&) = delete;

    // The store the textures share.
    static PixelStore& Shared();

    // At least `bytes` (aligned to 64 bytes), or null when out of memory. `room` is set to the
    // usable size.
    uint8_t* Take(size_t bytes, size_t& room);
    // A block from Take (null is ignored).
    void Give(uint8_t* block);

    // Bytes of the region in blocks handed out (for tests and measurements).
    size_t BytesInUse() const;
    bool InRegion(const uint8_t* p) const { return base_ && p >= base_ && p < base_ + regionBytes_; }

private:
    int OrderFor(size_t bytes) const;

    mutable std::mutex mutex_;
    uint8_t* base_ = nullptr;
    size_t regionBytes_ = 0;
    int maxOrder_ = 0;
    size_t inUse_ = 0;
    // Per page: the order of the free block starting there, or of the block handed out from
    // there; -1 where no block starts.
    std::vector<int8_t> freeOrder_, usedOrder_;
};

}  // namespace engine
