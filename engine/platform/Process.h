#pragma once

// Work in forked copies of this process: a copy starts with the caller's whole state, runs one
// function, hands back the bytes it returned and exits without running any destructor (no
// store saved, nothing flushed twice). A copy never outlives the process that started it.
#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <new>
#include <span>
#include <string>
#include <utility>

namespace engine {

// One forked copy running one function; move-only. The answer is read by Collect(); a copy
// that was never collected is waited for when its handle goes.
class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&& other) noexcept;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Forks a copy that runs `work` and answers with what it returns. A handle that is not
    // Started() when the fork (or its pipe) could not be made.
    static ChildProcess Start(const std::function<std::string()>& work);

    bool Started() const noexcept { return pid_ > 0; }
    // Waits for the copy to end; its whole answer, or empty when it died without one (or was
    // never started). A second call gives empty.
    std::string Collect();

    // Waits until one of the started copies has answered or ended (so that its Collect() does
    // not wait on a copy still at work); that copy's index, or children.size() when none of
    // them is started.
    static std::size_t WaitAny(std::span<ChildProcess> children);

private:
    pid_t pid_ = -1;
    int fd_ = -1;
};

// Runs `work` in a forked copy and waits for its answer (empty when the copy died without one).
std::string RunIsolated(const std::function<std::string()>& work);

// Backs this process's private anonymous memory with 2 MB pages where the system allows it: a
// fork then copies one page-table entry per 2 MB instead of 512, and pages no copy writes (loaded
// assets) are never copied. For a process that forks many copies; the memory's contents stay.
// The number of bytes now in large pages.
std::size_t PreferLargePages();

// Zero-filled memory shared by this process and every copy forked after it was made.
class SharedPages {
public:
    explicit SharedPages(std::size_t bytes);
    ~SharedPages();
    SharedPages(const SharedPages&) = delete;
    SharedPages& operator=(const SharedPages&) = delete;

    // Null when the pages could not be mapped.
    void* Data() const noexcept { return data_; }
    std::size_t Size() const noexcept { return size_; }

private:
    void* data_ = nullptr;
    std::size_t size_ = 0;
};

// One object of type T in shared pages (use lock-free atomics for what several processes
// change). Built in the process that makes it, destroyed there too.
template <typename T>
class SharedObject {
public:
    template <typename... Args>
    explicit SharedObject(Args&&... args) : pages_(sizeof(T)) {
        if (pages_.Data()) object_ = new (pages_.Data()) T(std::forward<Args>(args)...);
    }
    ~SharedObject() {
        if (object_) object_->~T();
    }
    SharedObject(const SharedObject&) = delete;
    SharedObject& operator=(const SharedObject&) = delete;

    // Null when the pages could not be mapped.
    T* Get() const noexcept { return object_; }
    T* operator->() const noexcept { return object_; }
    explicit operator bool() const noexcept { return object_ != nullptr; }

private:
    SharedPages pages_;
    T* object_ = nullptr;
};

}  // namespace engine
