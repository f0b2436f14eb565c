/*
 * Takes and releases a KIO-style `<name>.lock` beside a file, relative to an open folder
 * descriptor. The constructor loops: an exclusive create wins the lock; an existing lock that
 * Stale judges dead is taken over through RemoveStale; otherwise it sleeps kRetry and tries again
 * until kGiveUp has passed. The outcome is kept in result_, and the destructor removes the lock
 * only while fd_ holds one and the name still points to that file.
 */
#include "folders/kio_lock_posix.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <ctime>
#include <thread>

#include "common/platform_files.h"

namespace hn::recent {
namespace {

constexpr auto kGiveUp = std::chrono::seconds(3);
constexpr auto kRetry = std::chrono::milliseconds(20);
// A lock whose modification time is more than 30 seconds old is stale, whatever it holds.
constexpr time_t kStaleSeconds = 30;

std::string HostName() {
    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) != 0) return {};
    return host;
}

// True when the lock file open at `fd` was left by a process that is gone, or long ago.
bool Stale(int fd, const struct stat& st) {
    if (::time(nullptr) - st.st_mtime > kStaleSeconds) return true;
    char text[512] = {};
    const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
    if (n <= 0) return false;  // being written right now
    const std::string lines(text, static_cast<std::size_t>(n));
    const std::size_t first = lines.find('\n');
    // The lock holds pid, program and host on three lines, so "123\nhidenooks\nbox\n" gives the
    // host "box".
    const std::size_t second = lines.find('\n', first == std::string::npos ? first : first + 1);
    if (first == std::string::npos || second == std::string::npos) return false;
    const std::size_t third = lines.find('\n', second + 1);
    const std::string host = lines.substr(
        second + 1, third == std::string::npos ? std::string::npos : third - second - 1);
    if (host != HostName()) return false;
    long pid = 0;
    for (const char c : lines.substr(0, first)) {
        // Any non-digit refuses the pid, and the bound stops the number long before it could
        // overflow a long.
        if (c < '0' || c > '9' || pid > 4194304) return false;
        pid = pid * 10 + (c - '0');
    }
    // Signal 0 only asks whether the process exists; only ESRCH counts as gone, since EPERM means
    // a live process of another user.
    return pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

// Removes a stale lock if it is still the one that was judged, and the user's own.
bool RemoveStale(int folder, const std::string& name, const struct stat& judged) {
    struct stat now {};
    // A lock that is already gone counts as removed, so the caller tries the create again.
    if (::fstatat(folder, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
    // A different inode, a file that is not regular, a second link or another owner means this is
    // not the file judged stale or not the user's own, so it is left.
    if (now.st_ino != judged.st_ino || now.st_dev != judged.st_dev || !S_ISREG(now.st_mode) ||
        now.st_uid != ::geteuid() || now.st_nlink != 1) {
        return false;
    }
    return ::unlinkat(folder, name.c_str(), 0) == 0 || errno == ENOENT;
}

}  // namespace

KioLock::KioLock(int folder, const std::string& name, const std::string& shown)
    : folder_(folder), name_(name + ".lock") {
    const std::string data = std::to_string(::getpid()) + "\nhidenooks\n" + HostName() + "\n";
    const auto deadline = std::chrono::steady_clock::now() + kGiveUp;
    for (;;) {
        fd_ = ::openat(folder_, name_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                       0644);
        if (fd_ >= 0) {
            if (::write(fd_, data.data(), data.size()) == static_cast<ssize_t>(data.size())) {
                (void)::flock(fd_, LOCK_EX | LOCK_NB);  // as QLockFile also holds it
                return;
            }
            result_ = Result::Fail("Cannot write the lock \"" + shown +
                                   ".lock\": " + SystemErrorText(errno));
            ::unlinkat(folder_, name_.c_str(), 0);
            ::close(fd_);
            fd_ = -1;
            return;
        }
        if (errno != EEXIST) {
            result_ = Result::Fail("Cannot make the lock \"" + shown +
                                   ".lock\": " + SystemErrorText(errno));
            return;
        }
        const int held =
            ::openat(folder_, name_.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        struct stat st {};
        const bool stale =
            held >= 0 && ::fstat(held, &st) == 0 && S_ISREG(st.st_mode) && Stale(held, st);
        if (held >= 0) ::close(held);
        if (stale && RemoveStale(folder_, name_, st)) continue;
        if (std::chrono::steady_clock::now() > deadline) {
            result_ = Result::Fail("\"" + shown + "\" is locked by another program (\"" + shown +
                                   ".lock\")");
            return;
        }
        std::this_thread::sleep_for(kRetry);
    }
}

KioLock::~KioLock() {
    if (fd_ < 0) return;
    // Removed only while it is still the file this lock made.
    struct stat mine {
    }, now{};
    if (::fstat(fd_, &mine) == 0 &&
        ::fstatat(folder_, name_.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
        mine.st_ino == now.st_ino && mine.st_dev == now.st_dev) {
        ::unlinkat(folder_, name_.c_str(), 0);
    }
    ::close(fd_);
}

}  // namespace hn::recent
