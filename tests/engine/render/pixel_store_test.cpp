#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "engine/render/PixelStore.h"

using engine::PixelStore;

namespace {
struct Held {
    uint8_t* p;
    size_t room;
    uint8_t mark;
};
}  // namespace

// Blocks of mixed sizes taken and given back in random order never overlap (each keeps the
// bytes written into it), and once all are back the whole region is one block again.
TEST(PixelStoreTest, BlocksStayApartAndMergeBackIntoTheWholeRegion) {
    const size_t region = 64 * PixelStore::kPage;
    PixelStore store(region);
    std::mt19937 rng(7);
    std::vector<Held> held;
    for (int step = 0; step < 2000; ++step) {
        if (!held.empty() && (rng() % 3 == 0 || held.size() > 20)) {
            const size_t i = rng() % held.size();
            const Held h = held[i];
            for (size_t b = 0; b < h.room; b += 97) ASSERT_EQ(h.p[b], h.mark) << "step " << step;
            store.Give(h.p);
            held.erase(held.begin() + static_cast<ptrdiff_t>(i));
            continue;
        }
        const size_t bytes = 1 + rng() % (10 * PixelStore::kPage);
        size_t room = 0;
        uint8_t* p = store.Take(bytes, room);
        ASSERT_NE(p, nullptr);
        EXPECT_GE(room, bytes);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 64, 0u);
        const auto mark = static_cast<uint8_t>(step);
        std::memset(p, mark, room);
        held.push_back({p, room, mark});
    }
    for (const Held& h : held) store.Give(h.p);
    EXPECT_EQ(store.BytesInUse(), 0u);
    size_t room = 0;
    uint8_t* whole = store.Take(region, room);
    EXPECT_TRUE(store.InRegion(whole));
    EXPECT_EQ(room, region);
    store.Give(whole);
}

// What does not fit the region (too large, or the region full) comes from the heap and goes
// back there; the region's blocks are not disturbed.
TEST(PixelStoreTest, BlocksBeyondTheRegionComeFromTheHeap) {
    PixelStore store(4 * PixelStore::kPage);
    size_t room = 0;
    uint8_t* big = store.Take(5 * PixelStore::kPage, room);
    ASSERT_NE(big, nullptr);
    EXPECT_FALSE(store.InRegion(big));
    EXPECT_GE(room, 5 * PixelStore::kPage);
    uint8_t* all = store.Take(4 * PixelStore::kPage, room);
    EXPECT_TRUE(store.InRegion(all));
    uint8_t* more = store.Take(1, room);
    ASSERT_NE(more, nullptr);
    EXPECT_FALSE(store.InRegion(more));
    store.Give(more);
    store.Give(big);
    store.Give(all);
    EXPECT_EQ(store.BytesInUse(), 0u);
}
