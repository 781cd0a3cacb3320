#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "engine/render/WorkerPool.h"

using namespace engine;

namespace {

struct Counts {
    std::vector<std::atomic<int>> hits;
    explicit Counts(int n) : hits(static_cast<size_t>(n)) {}
    static void Hit(void* ctx, int task) { static_cast<Counts*>(ctx)->hits[static_cast<size_t>(task)]++; }
};

// Every task of every job runs exactly once and is done when Run returns, with and without
// workers, for jobs smaller and larger than the pool, back to back.
TEST(WorkerPool, RunsEachTaskOnceBeforeReturning) {
    for (int workers : {0, 1, 4}) {
        WorkerPool pool(workers);
        EXPECT_EQ(pool.Workers(), workers);
        for (int job = 0; job < 300; ++job) {
            const int tasks = job % 37;
            Counts c(tasks);
            pool.Run(tasks, &Counts::Hit, &c);
            for (int i = 0; i < tasks; ++i)
                ASSERT_EQ(c.hits[static_cast<size_t>(i)].load(), 1) << workers << "/" << job;
        }
    }
}

// A job limited to some helpers still runs every task once; limited to none, every task runs
// on the calling thread.
TEST(WorkerPool, HelperLimitKeepsEveryTaskAndNoneMeansTheCaller) {
    WorkerPool pool(4);
    struct OnCaller {
        std::thread::id caller = std::this_thread::get_id();
        std::atomic<int> elsewhere{0}, ran{0};
        static void Task(void* ctx, int) {
            auto& o = *static_cast<OnCaller*>(ctx);
            ++o.ran;
            if (std::this_thread::get_id() != o.caller) ++o.elsewhere;
        }
    };
    for (int job = 0; job < 100; ++job) {
        const int tasks = 1 + job % 13;
        for (int limit : {1, 2, 9}) {
            Counts c(tasks);
            pool.Run(tasks, &Counts::Hit, &c, limit);
            for (int i = 0; i < tasks; ++i)
                ASSERT_EQ(c.hits[static_cast<size_t>(i)].load(), 1) << limit << "/" << job;
        }
        OnCaller o;
        pool.Run(tasks, &OnCaller::Task, &o, 0);
        ASSERT_EQ(o.ran.load(), tasks);
        ASSERT_EQ(o.elsewhere.load(), 0) << job;
    }
}

// Workers that may not have started waiting yet are still stopped and joined.
TEST(WorkerPool, StopsCleanlyWithoutEverRunning) {
    for (int i = 0; i < 20; ++i) WorkerPool pool(3);
}

}  // namespace
