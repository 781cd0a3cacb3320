/*
 * Spreads the tasks of one job over the calling thread and sleeping workers, which draw task
 * numbers from a shared atomic counter. Run publishes the job under the mutex, wakes helpers,
 * takes tasks itself and waits for the rest. The job fields are shared by the whole pool, so two
 * jobs that use workers must not overlap.
 */
#include "engine/render/WorkerPool.h"

#include <algorithm>

namespace engine {

WorkerPool::WorkerPool(int workers) {
    threads_.reserve(static_cast<size_t>(workers > 0 ? workers : 0));
    for (int i = 0; i < workers; ++i) threads_.emplace_back([this] { WorkerLoop(); });
}

WorkerPool::~WorkerPool() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Set under the mutex, so a worker between its test and its sleep cannot miss the wake-up.
        stop_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : threads_) t.join();
}

void WorkerPool::TakeTasks(TaskFn fn, void* context, int tasks) {
    // Each thread leaves on a number past the end: 3 tasks and 2 threads bring next_ to 5.
    for (int i = next_.fetch_add(1, std::memory_order_relaxed); i < tasks;
         i = next_.fetch_add(1, std::memory_order_relaxed)) {
        fn(context, i);
        if (remaining_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            // The lock keeps this notice from falling between Run's test and its sleep.
            std::lock_guard<std::mutex> lock(mutex_);
            done_.notify_all();
        }
    }
}

void WorkerPool::Run(int tasks, TaskFn fn, void* context, int maxHelpers) {
    if (tasks <= 0) return;
    // The caller takes tasks too: a job of few tasks needs few workers awake.
    int helpers = std::min(tasks - 1, Workers());
    if (maxHelpers >= 0) helpers = std::min(helpers, maxHelpers);
    if (helpers <= 0) {
        for (int i = 0; i < tasks; ++i) fn(context, i);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        fn_ = fn;
        context_ = context;
        tasks_ = tasks;
        next_.store(0, std::memory_order_relaxed);
        remaining_.store(tasks, std::memory_order_relaxed);
        ++job_;
    }
    if (helpers >= Workers())
        wake_.notify_all();
    else
        for (int i = 0; i < helpers; ++i) wake_.notify_one();
    TakeTasks(fn, context, tasks);
    std::unique_lock<std::mutex> lock(mutex_);
    // Waiting for the tasks alone is not enough: a worker still in TakeTasks could draw a number
    // from the next job's counter and run it with the old function.
    done_.wait(lock, [this] { return remaining_.load(std::memory_order_acquire) == 0 && holders_ == 0; });
    // With fn_ null, a worker that wakes late goes back to sleep and does not join the finished
    // job.
    fn_ = nullptr;
    context_ = nullptr;
    tasks_ = 0;
}

void WorkerPool::WorkerLoop() {
    unsigned long long seen = 0;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return stop_ || (job_ != seen && fn_ != nullptr); });
        if (stop_) return;
        seen = job_;
        TaskFn fn = fn_;
        void* context = context_;
        const int tasks = tasks_;
        ++holders_;
        lock.unlock();
        TakeTasks(fn, context, tasks);
        lock.lock();
        if (--holders_ == 0) done_.notify_all();
    }
}

}  // namespace engine
