/*
 * Runs work in forked copies of the process and sets up memory suited to forking. Start() joins
 * each copy to its parent by a pipe: the copy writes its answer there and exits, while the parent
 * keeps the pid and the read end in the handle. Collect() reads that pipe until it closes, then
 * reaps the copy and resets the handle; WaitAny() polls the pipes of several handles to find one
 * worth collecting. Large pages and shared mappings matter to copies forked after they are set up.
 */
#include "engine/platform/Process.h"

#include <poll.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace engine {

ChildProcess::~ChildProcess() {
    if (Started()) Collect();
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)), fd_(std::exchange(other.fd_, -1)) {}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
    if (this != &other) {
        // The copy already held must be reaped before its pid and pipe are overwritten, so this
        // assignment can block until that copy ends.
        if (Started()) Collect();
        pid_ = std::exchange(other.pid_, -1);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

ChildProcess ChildProcess::Start(const std::function<std::string()>& work) {
    ChildProcess child;
    int fds[2];
    if (::pipe(fds) != 0) return child;
    // Buffered output would otherwise be written once by each copy.
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return child;
    }
    if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The parent may have died before the line above took effect.
        if (::getppid() == 1) ::_exit(1);
        ::close(fds[0]);
        const std::string answer = work();
        size_t done = 0;
        // A pipe may take only part of a long answer at a time, so the loop resumes at `done`
        // until everything is written.
        while (done < answer.size()) {
            const ssize_t n = ::write(fds[1], answer.data() + done, answer.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        ::close(fds[1]);
        ::_exit(0);
    }
    ::close(fds[1]);
    child.pid_ = pid;
    child.fd_ = fds[0];
    return child;
}

std::string ChildProcess::Collect() {
    std::string out;
    if (!Started()) return out;
    char buf[4096];
    // Reading to the end comes before waitpid: a copy whose answer overfills the pipe blocks in
    // write until someone reads, so waiting for its exit first would hang both sides.
    for (;;) {
        const ssize_t n = ::read(fd_, buf, sizeof buf);
        if (n > 0) {
            out.append(buf, static_cast<size_t>(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            break;
        }
    }
    ::close(fd_);
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    fd_ = -1;
    return out;
}

std::size_t ChildProcess::WaitAny(std::span<ChildProcess> children) {
    std::vector<pollfd> fds;
    // Handles that are not started are left out of `fds`, so `index` maps a poll slot back to its
    // place in `children`.
    std::vector<std::size_t> index;
    for (std::size_t i = 0; i < children.size(); ++i)
        if (children[i].Started()) {
            fds.push_back({children[i].fd_, POLLIN, 0});
            index.push_back(i);
        }
    if (fds.empty()) return children.size();
    for (;;) {
        const int n = ::poll(fds.data(), fds.size(), -1);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return index.front();  // cannot poll: the first one is waited for
        // Any event counts, not just POLLIN: a copy that dies without answering shows up as a
        // hang-up.
        for (std::size_t k = 0; k < fds.size(); ++k)
            if (fds[k].revents != 0) return index[k];
    }
}

std::string RunIsolated(const std::function<std::string()>& work) {
    return ChildProcess::Start(work).Collect();
}

std::size_t PreferLargePages() {
#if defined(MADV_HUGEPAGE)
    constexpr uintptr_t kLarge = 2u << 20;
#ifndef MADV_COLLAPSE
    constexpr int MADV_COLLAPSE = 25;
#endif
    // Ranges are gathered before any madvise call, since advising can split or merge the mappings
    // while they are being listed.
    std::vector<std::pair<uintptr_t, uintptr_t>> ranges;
    {
        std::ifstream maps("/proc/self/maps");
        std::string line;
        while (std::getline(maps, line)) {
            std::istringstream in(line);
            std::string range, perms, offset, device, inode, path;
            in >> range >> perms >> offset >> device >> inode;
            std::getline(in >> std::ws, path);
            // Private writable memory of no file: the heap and mapped allocations.
            if (perms.size() < 4 || perms[0] != 'r' || perms[1] != 'w' || perms[3] != 'p' || inode != "0")
                continue;
            if (!path.empty() && path != "[heap]") continue;
            const size_t dash = range.find('-');
            if (dash == std::string::npos) continue;
            const uintptr_t lo = std::stoull(range.substr(0, dash), nullptr, 16);
            const uintptr_t hi = std::stoull(range.substr(dash + 1), nullptr, 16);
            // Rounds inward to whole 2 MB pages: 0x300000-0x900000 becomes 0x400000-0x800000, two
            // pages. A range holding no whole page gives a >= b and is dropped.
            const uintptr_t a = (lo + kLarge - 1) & ~(kLarge - 1), b = hi & ~(kLarge - 1);
            if (a < b) ranges.emplace_back(a, b);
        }
    }
    std::size_t large = 0;
    for (const auto& [a, b] : ranges) {
        void* p = reinterpret_cast<void*>(a);
        if (::madvise(p, b - a, MADV_HUGEPAGE) != 0) continue;
        // Only ranges collapsed at once are counted; one that fails here keeps its MADV_HUGEPAGE
        // advice.
        if (::madvise(p, b - a, MADV_COLLAPSE) == 0) large += b - a;
    }
    return large;
#else
    return 0;
#endif
}

SharedPages::SharedPages(std::size_t bytes) {
    if (bytes == 0) return;
    void* mem = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (mem == MAP_FAILED) return;
    data_ = mem;
    size_ = bytes;
}

SharedPages::~SharedPages() {
    if (data_) ::munmap(data_, size_);
}

}  // namespace engine
