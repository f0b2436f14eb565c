#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "common/platform_files.h"

namespace hn {
namespace {

std::string ParentOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string TempNameFor(const std::string& path) {
    static std::atomic<unsigned> counter{0};
    return path + ".tmp-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
}

Result Failure(const std::string& what, const std::string& path, int code) {
    return Result::Fail(what + " \"" + path + "\": " + SystemErrorText(code));
}

bool WriteAll(int fd, std::string_view bytes, int* error) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            *error = errno;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

}  // namespace

Result WriteFileAtomically(const std::string& path, std::string_view bytes, unsigned newMode) {
    struct stat old {};
    const bool hadOld = ::stat(path.c_str(), &old) == 0;
    if (hadOld && !S_ISREG(old.st_mode)) {
        return Result::Fail("Cannot write \"" + path + "\": it is not a regular file");
    }
    const std::string temp = TempNameFor(path);
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, newMode & 0777);
    if (fd < 0) return Failure("Cannot create a file in", ParentOf(path), errno);

    int error = 0;
    bool ok = WriteAll(fd, bytes, &error);
    if (ok && hadOld && ::fchmod(fd, old.st_mode & 07777) != 0) error = errno, ok = false;
    if (ok && ::fsync(fd) != 0) error = errno, ok = false;
    if (::close(fd) != 0 && ok) error = errno, ok = false;
    if (ok && ::rename(temp.c_str(), path.c_str()) != 0) error = errno, ok = false;
    if (!ok) {
        ::unlink(temp.c_str());
        return Failure("Cannot write", path, error);
    }
    // Make the rename itself durable.
    const int dir = ::open(ParentOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return Result::Ok();
}

Result CreateFileIfMissing(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (fd < 0) return Failure("Cannot open", path, errno);
    ::close(fd);
    return Result::Ok();
}

std::optional<std::string> ReadWholeFile(const std::string& path, std::string* reason) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (reason) *reason = "Cannot open \"" + path + "\": " + SystemErrorText(errno);
        return std::nullopt;
    }
    std::string bytes;
    struct stat st {};
    std::size_t capacity = 65536;
    if (::fstat(fd, &st) == 0 && st.st_size > 0)
        capacity = static_cast<std::size_t>(st.st_size) + 1;
    std::size_t used = 0;
    for (;;) {
        if (used == bytes.size()) bytes.resize(std::max(capacity, bytes.size() * 2));
        const ssize_t n = ::read(fd, bytes.data() + used, bytes.size() - used);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            if (reason) *reason = "Cannot read \"" + path + "\": " + SystemErrorText(errno);
            ::close(fd);
            return std::nullopt;
        }
        used += static_cast<std::size_t>(n);
    }
    ::close(fd);
    bytes.resize(used);
    return bytes;
}

std::string ProgramFolder() {
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return ".";
    return exe.parent_path().string();
}

char PathSeparator() { return '/'; }

std::string SystemErrorText(int code) { return std::strerror(code); }

}  // namespace hn
