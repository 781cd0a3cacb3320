#include "engine/platform/Process.h"

#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>

namespace engine {

ChildProcess::~ChildProcess() {
    if (Started()) Collect();
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)), fd_(std::exchange(other.fd_, -1)) {}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
    if (this != &other) {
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

std::string RunIsolated(const std::function<std::string()>& work) {
    return ChildProcess::Start(work).Collect();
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
