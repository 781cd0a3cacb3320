/*
 * Picks the default data folder from the environment and reads and replaces files with POSIX
 * calls. ReadFile hands over to the text file reader. WriteFileAtomic finishes a temporary file
 * first and then renames it over the target, carrying the first error through the cleanup so that
 * the message tells the original cause.
 */
#include "engine/platform/Paths.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "engine/core/TextFile.h"

namespace engine {

namespace {

constexpr const char* kAppFolder = "korvane";

void SetError(std::string* error, std::string text) {
    if (error) *error = std::move(text);
}

std::string ErrnoText(int err) {
    return std::strerror(err);
}

bool WriteAll(int fd, std::string_view data) {
    const char* p = data.data();
    size_t left = data.size();
    while (left > 0) {
        // write may take less than it was given: if 60 of 100 bytes go out, the next round offers
        // the other 40. A call interrupted by a signal is repeated.
        const ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

std::string HomeDir() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir && *pw->pw_dir) return pw->pw_dir;
    return {};
}

}  // namespace

std::filesystem::path Paths::DefaultDataDir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) {
        std::filesystem::path p(xdg);
        if (p.is_absolute()) return p / kAppFolder;
    }
    const std::string home = HomeDir();
    if (!home.empty()) return std::filesystem::path(home) / ".local" / "share" / kAppFolder;
    return std::filesystem::path("korvane-data");
}

std::optional<std::string> Paths::ReadFile(const std::filesystem::path& path, std::string* error) {
    return ReadTextFile(path, error);
}

bool Paths::WriteFileAtomic(const std::filesystem::path& path, std::string_view data, std::string* error) {
    static std::atomic<unsigned> counter{0};
    std::filesystem::path dir = path.parent_path();
    if (dir.empty()) dir = ".";
    // The process id and the counter keep simultaneous writers of one path apart. Staying in the
    // target's folder keeps the rename within one directory, where it replaces the target in one
    // step.
    const std::filesystem::path tmp =
        path.string() + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);

    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        SetError(error, "cannot create " + tmp.string() + ": " + ErrnoText(errno));
        return false;
    }
    bool ok = WriteAll(fd, data);
    // Copied at once, because the close and unlink below may overwrite errno. It has meaning only
    // when ok is false.
    int err = errno;
    // The data must be on disk before the rename, or a crash could leave the final name on an
    // incomplete file.
    if (ok && ::fsync(fd) != 0) {
        ok = false;
        err = errno;
    }
    // Closes after a failure too, so the descriptor is not leaked; a close error counts only if
    // nothing failed before it.
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (ok && ::rename(tmp.c_str(), path.c_str()) != 0) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        ::unlink(tmp.c_str());
        SetError(error, "cannot write " + path.string() + ": " + ErrnoText(err));
        return false;
    }
    // Make the rename itself durable.
    if (const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

}  // namespace engine
