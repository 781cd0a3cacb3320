#include "engine/render/PixelStore.h"

#include <algorithm>
#include <cstdlib>

namespace engine {

namespace {
constexpr size_t kFallbackAlign = 64;
}  // namespace

PixelStore::PixelStore(size_t regionBytes) {
    size_t pages = 1;
    while (pages * 2 * kPage <= regionBytes) pages *= 2, ++maxOrder_;
    regionBytes_ = pages * kPage;
    freeOrder_.assign(pages, -1);
    usedOrder_.assign(pages, -1);
    freeOrder_[0] = static_cast<int8_t>(maxOrder_);
}

PixelStore::~PixelStore() {
    std::free(base_);
}

PixelStore& PixelStore::Shared() {
    // Room for every label of the largest screens with their quarter of spare width, many times
    // over; untouched pages are free. Never destroyed: textures freed at exit give back to it.
    static PixelStore* store = new PixelStore(size_t{32} << 20);
    return *store;
}

int PixelStore::OrderFor(size_t bytes) const {
    int k = 0;
    while (k <= maxOrder_ && (kPage << k) < bytes) ++k;
    return k;
}

uint8_t* PixelStore::Take(size_t bytes, size_t& room) {
    if (bytes == 0) bytes = 1;
    const int k = OrderFor(bytes);
    if (k <= maxOrder_) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!base_) base_ = static_cast<uint8_t*>(std::aligned_alloc(kPage, regionBytes_));
        if (base_) {
            // The smallest free block that fits.
            size_t best = freeOrder_.size();
            int bestOrder = maxOrder_ + 1;
            for (size_t i = 0; i < freeOrder_.size();) {
                const int o = freeOrder_[i];
                if (o >= k && o < bestOrder) best = i, bestOrder = o;
                if (bestOrder == k) break;
                i += size_t{1} << (o >= 0 ? o : usedOrder_[i] >= 0 ? usedOrder_[i] : 0);
            }
            if (best < freeOrder_.size()) {
                freeOrder_[best] = -1;
                // Halves split off go back as free buddies.
                for (int o = bestOrder; o > k; --o)
                    freeOrder_[best + (size_t{1} << (o - 1))] = static_cast<int8_t>(o - 1);
                usedOrder_[best] = static_cast<int8_t>(k);
                room = kPage << k;
                inUse_ += room;
                return base_ + best * kPage;
            }
        }
    }
    const size_t rounded = (bytes + kFallbackAlign - 1) / kFallbackAlign * kFallbackAlign;
    auto* p = static_cast<uint8_t*>(std::aligned_alloc(kFallbackAlign, rounded));
    room = p ? rounded : 0;
    return p;
}

void PixelStore::Give(uint8_t* block) {
    if (!block) return;
    std::lock_guard<std::mutex> lock(mutex_);
    if (!InRegion(block)) {
        std::free(block);
        return;
    }
    size_t i = static_cast<size_t>(block - base_) / kPage;
    int k = usedOrder_[i];
    if (k < 0) std::abort();  // not a block handed out (or given back twice)
    usedOrder_[i] = -1;
    inUse_ -= kPage << k;
    // Merge with free buddies of the same size.
    while (k < maxOrder_) {
        const size_t buddy = i ^ (size_t{1} << k);
        if (freeOrder_[buddy] != k) break;
        freeOrder_[buddy] = -1;
        i = std::min(i, buddy);
        ++k;
    }
    freeOrder_[i] = static_cast<int8_t>(k);
}

size_t PixelStore::BytesInUse() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return inUse_;
}

}  // namespace engine
