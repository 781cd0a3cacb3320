#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace engine {

// A small fixed set of threads that run the tasks of one job at a time. The calling thread
// takes tasks too, and Run returns only when every task is done and no worker still holds the
// job, so the next job can start at once.
class WorkerPool {
public:
    using TaskFn = void (*)(void* context, int task);

    explicit WorkerPool(int workers);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    int Workers() const noexcept { return static_cast<int>(threads_.size()); }
    // Calls fn(context, i) once for every i in [0, tasks), spread over the caller and at most
    // `maxHelpers` workers (all when negative); with none, all on the caller, no worker woken.
    void Run(int tasks, TaskFn fn, void* context, int maxHelpers = -1);

private:
    void WorkerLoop();
    void TakeTasks(TaskFn fn, void* context, int tasks);

    std::vector<std::thread> threads_;
    std::mutex mutex_;
    std::condition_variable wake_, done_;
    TaskFn fn_ = nullptr;
    void* context_ = nullptr;
    int tasks_ = 0;
    int holders_ = 0;  // workers inside the current job
    unsigned long long job_ = 0;
    bool stop_ = false;
    std::atomic<int> next_{0};
    std::atomic<int> remaining_{0};
};

}  // namespace engine
