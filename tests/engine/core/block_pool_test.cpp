/*
 * Exercises the block pool's allocate, reallocate and free calls: size rounding and alignment,
 * reuse after a free, bytes kept across moves, use from several threads, and the abort on a second
 * free. The pool is reached through free functions and its state carries over between tests, so
 * the checks compare against a state set up just before.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "engine/core/BlockPool.h"

namespace {

namespace pool = engine::pool;

TEST(BlockPool, BlocksAreAlignedSizedAndReusedAfterFree) {
    // The sizes lie on both sides of kMaxPooled; above it, immediate reuse of a freed block is not
    // expected.
    for (size_t n : {size_t{1}, size_t{16}, size_t{17}, size_t{255}, size_t{300}, size_t{5000},
                     pool::kMaxPooled, pool::kMaxPooled + 1, size_t{1} << 20}) {
        void* p = pool::Allocate(n);
        ASSERT_NE(p, nullptr) << n;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u) << n;
        EXPECT_GE(pool::UsableSize(p), n) << n;
        EXPECT_EQ(pool::UsableSize(p), pool::RoundUp(n)) << n;
        std::memset(p, 0xAB, pool::UsableSize(p));  // the whole usable size may be written
        pool::Free(p);
        if (n <= pool::kMaxPooled) {
            // The block just freed is the next one of its class.
            void* q = pool::Allocate(n);
            EXPECT_EQ(q, p) << n;
            pool::Free(q);
        }
    }
    // A steady mix of sizes takes no new chunk once it has run once.
    auto cycle = [] {
        std::vector<void*> held;
        // Scatters sizes between 1 and 9000 identically in each cycle: i = 243 asks for 8992
        // bytes, i = 244 for 29.
        for (size_t i = 1; i < 400; ++i) held.push_back(pool::Allocate(i * 37 % 9000 + 1));
        for (void* p : held) pool::Free(p);
    };
    cycle();
    const size_t chunks = pool::ChunkBytes();
    for (int i = 0; i < 5; ++i) cycle();
    EXPECT_EQ(pool::ChunkBytes(), chunks);
}

TEST(BlockPool, ReallocateKeepsTheBytesAcrossClassesAndTheHeap) {
    auto* p = static_cast<unsigned char*>(pool::Allocate(10));
    for (int i = 0; i < 10; ++i) p[i] = static_cast<unsigned char>(i + 1);
    for (size_t n : {size_t{12}, size_t{200}, size_t{3000}, pool::kMaxPooled + 100, size_t{64}, size_t{8}}) {
        p = static_cast<unsigned char*>(pool::Reallocate(p, n));
        ASSERT_NE(p, nullptr) << n;
        EXPECT_GE(pool::UsableSize(p), n);
        // Compares eight bytes at most, since the last size in the list keeps no more.
        for (size_t i = 0; i < std::min<size_t>(n, 8); ++i) EXPECT_EQ(p[i], i + 1) << "size " << n;
    }
    pool::Free(p);
    void* fresh = pool::Reallocate(nullptr, 40);
    EXPECT_GE(pool::UsableSize(fresh), 40u);
    pool::Free(fresh);
    pool::Free(nullptr);
}

TEST(BlockPool, ThreadsShareThePool) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 2000; ++i) {
                auto* p =
                    static_cast<int*>(pool::Allocate(sizeof(int) * static_cast<size_t>(1 + (i + t) % 50)));
                p[0] = i;
                EXPECT_EQ(p[0], i);
                pool::Free(p);
            }
        });
    for (auto& th : threads) th.join();
}

TEST(BlockPoolDeathTest, ABlockFreedTwiceAborts) {
    void* p = pool::Allocate(24);
    pool::Free(p);
    // The second free runs in a child process, so the abort does not end the test run.
    EXPECT_DEATH(pool::Free(p), "");
}

}  // namespace
