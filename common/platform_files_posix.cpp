#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "common/platform_files.h"
#include "common/platform_files_common.h"
#include "common/platform_files_temp.h"
#include "common/resolve_posix.h"

namespace hn {
namespace {

using files::BaseOf;
using files::Failure;
using files::NotRegular;
using files::ParentOf;
using files::TooLarge;

constexpr int kOpenFlags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;

bool WriteAll(int fd, std::string_view bytes, int* error) {
    return files::WriteAll(bytes, error, [fd](std::string_view rest, int* failed) -> long long {
        for (;;) {
            const ssize_t n = ::write(fd, rest.data(), rest.size());
            if (n >= 0 || errno != EINTR) {
                if (n < 0) *failed = errno;
                return n;
            }
        }
    });
}

class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    void Reset(int fd) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }
    // Closes and reports the close's own error, which may be a delayed write error.
    int Close() {
        const int rc = ::close(fd_);
        fd_ = -1;
        return rc;
    }

private:
    int fd_;
};

// Reads from the start of `fd` until its end; false with `error` set (EFBIG past `limit`).
bool ReadAll(int fd, std::size_t sizeHint, std::size_t limit, std::string& bytes, int* error) {
    bytes.resize(std::min(std::max<std::size_t>(sizeHint, 4096), limit) + 1);
    std::size_t used = 0;
    for (;;) {
        if (used == bytes.size()) {
            if (used > limit) return *error = EFBIG, false;
            bytes.resize(std::min(used * 2, limit + 1));
        }
        const ssize_t n =
            ::pread(fd, bytes.data() + used, bytes.size() - used, static_cast<off_t>(used));
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            return *error = errno, false;
        }
        used += static_cast<std::size_t>(n);
    }
    if (used > limit) return *error = EFBIG, false;
    bytes.resize(used);
    return true;
}

// Root may write anything, but a file nobody may write is left alone as on Windows.
Result ReadOnly(const std::string& path) {
    return Result::Fail("Cannot write \"" + path + "\": the file is read-only");
}

// Reads the whole regular file open at `fd` into `bytes`, refusing one beyond `limit` bytes, and
// one nobody may write when it is read `forWriting`.
Result ReadOpened(int fd, const std::string& path, std::size_t limit, bool forWriting,
                  std::string& bytes) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return Failure("Cannot read", path, errno);
    if (!S_ISREG(st.st_mode)) return NotRegular("Cannot read", path);
    if (forWriting && (st.st_mode & 0222) == 0) return ReadOnly(path);
    if (static_cast<std::uintmax_t>(st.st_size) > limit) return Result::Fail(TooLarge(path, limit));
    int error = 0;
    if (!ReadAll(fd, static_cast<std::size_t>(st.st_size), limit, bytes, &error)) {
        return error == EFBIG ? Result::Fail(TooLarge(path, limit))
                              : Failure("Cannot read", path, error);
    }
    return Result::Ok();
}

// Opens `path` with `flags`, creating it with `mode` when missing; a dangling link is refused
// rather than followed into creating its target.
resolve::Opened OpenOrCreate(const std::string& path, int flags, unsigned mode) {
    resolve::Opened out;
    for (int attempt = 0; attempt < 8; ++attempt) {
        resolve::Target target;
        if (out.result = resolve::Resolve(path, "Cannot open", target); !out.result) return out;
        if (target.exists) {
            if (out.result = resolve::MayChange(path, "Cannot write", target); !out.result) {
                return out;
            }
            return resolve::OpenResolved(path, "Cannot open", target, flags | kOpenFlags);
        }
        out.fd = ::open(target.path.c_str(), flags | kOpenFlags | O_CREAT | O_EXCL | O_NOFOLLOW,
                        mode & 07777);
        if (out.fd >= 0 || errno != EEXIST) {  // EEXIST: someone made it meanwhile; look again
            out.created = out.fd >= 0;
            if (out.fd < 0) out.result = Failure("Cannot create", path, errno);
            return out;
        }
    }
    out.result = Failure("Cannot open", path, EEXIST);
    return out;
}

// The stat of the file `target` names in the folder open at `dirFd`, which must be the file
// resolved and not a link put in its place.
Result StatResolved(int dirFd, const std::string& path, const resolve::Target& target,
                    struct stat& st) {
    const Fd file(::openat(dirFd, BaseOf(target.path).c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (file.get() < 0 || ::fstat(file.get(), &st) != 0) {
        return Failure("Cannot write", path, errno);
    }
    if (st.st_dev != target.file.st_dev || st.st_ino != target.file.st_ino) {
        return Result::Fail("Cannot write \"" + path +
                            "\": it was replaced while it was being opened");
    }
    return Result::Ok();
}

// Writes `bytes` to a new file in `dirFd` that ends up named `name`, with `old`'s owner and the
// given bits. Anonymous first; `anonymous` turns false when the file system cannot do that.
Result WriteTemp(int dirFd, const std::string& base, std::string_view bytes, const struct stat* old,
                 unsigned mode, bool setMode, bool& anonymous, std::string& name) {
    Fd fd;
    int error = 0;
    if (anonymous) {
        fd.Reset(::openat(dirFd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode & 07777));
        if (fd.get() < 0) {
            // Some file systems cannot make unnamed files; those get a named one at once.
            if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
                return Result::Fail(SystemErrorText(errno));
            }
            anonymous = false;
        }
    }
    const std::string prefix = temp_names::Prefix(base, static_cast<std::uint64_t>(::getpid()));
    for (int attempt = 0; !anonymous && fd.get() < 0 && attempt < 16; ++attempt) {
        name = prefix + temp_names::RandomToken();
        fd.Reset(
            ::openat(dirFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode & 07777));
        if (fd.get() < 0 && errno != EEXIST) return Result::Fail(SystemErrorText(errno));
    }
    if (fd.get() < 0) return Result::Fail(SystemErrorText(EEXIST));

    bool ok = WriteAll(fd.get(), bytes, &error);
    if (ok && old && (old->st_uid != ::geteuid() || old->st_gid != ::getegid()) &&
        ::fchown(fd.get(), old->st_uid, old->st_gid) != 0 && ::geteuid() == 0) {
        error = errno, ok = false;  // others may not give files away; only root must keep owners
    }
    if (ok && setMode && ::fchmod(fd.get(), mode & 07777) != 0) error = errno, ok = false;
    if (ok && ::fsync(fd.get()) != 0) error = errno, ok = false;
    for (int attempt = 0; ok && anonymous && attempt < 16; ++attempt) {
        name = prefix + temp_names::RandomToken();
        const std::string self = "/proc/self/fd/" + std::to_string(fd.get());
        if (::linkat(AT_FDCWD, self.c_str(), dirFd, name.c_str(), AT_SYMLINK_FOLLOW) == 0) break;
        if (errno == EEXIST) continue;
        if (errno == ENOENT &&  // no /proc: name it directly, which needs privilege
            ::linkat(fd.get(), "", dirFd, name.c_str(), AT_EMPTY_PATH) == 0) {
            break;
        }
        error = errno, ok = false;
    }
    if (fd.Close() != 0 && ok) error = errno, ok = false;
    if (!ok) {
        if (!name.empty()) ::unlinkat(dirFd, name.c_str(), 0);
        return Result::Fail(SystemErrorText(error));
    }
    return Result::Ok();
}

}  // namespace

Result WriteFileAtomically(const std::string& path, std::string_view bytes, unsigned newMode,
                           ModeRule rule) {
    resolve::Target target;
    if (Result r = resolve::Resolve(path, "Cannot write", target); !r) return r;
    if (Result r = resolve::MayChange(path, "Cannot write", target); !r) return r;
    const std::string folder = ParentOf(target.path);
    const Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() < 0) return Failure("Cannot write", path, errno);
    struct stat old {};
    const bool hadOld = target.exists;
    if (hadOld) {
        if (Result r = StatResolved(dir.get(), path, target, old); !r) return r;
        if (!S_ISREG(old.st_mode)) return NotRegular("Cannot write", path);
        if (::faccessat(AT_FDCWD, target.path.c_str(), W_OK, AT_EACCESS) != 0) {
            return Failure("Cannot write", path, errno);
        }
        if ((old.st_mode & 0222) == 0) return ReadOnly(path);
    }

    const std::string base = BaseOf(target.path);
    const bool setMode = rule == ModeRule::kAlwaysNew || hadOld;
    const unsigned mode = rule == ModeRule::kKeepOld && hadOld ? old.st_mode : newMode;
    bool anonymous = true;
    std::string temp;
    Result written =
        WriteTemp(dir.get(), base, bytes, hadOld ? &old : nullptr, mode, setMode, anonymous, temp);
    if (written && ::renameat(dir.get(), temp.c_str(), dir.get(), base.c_str()) != 0) {
        written = Result::Fail(SystemErrorText(errno));
        ::unlinkat(dir.get(), temp.c_str(), 0);
    }
    if (!written) return Result::Fail("Cannot write \"" + path + "\": " + written.reason());
    ::fsync(dir.get());  // makes the rename itself durable
    temp_names::RemoveLeftovers(folder, base);
    return Result::Ok();
}

Result AppendToFile(const std::string& path,
                    const std::function<std::string(std::string_view)>& tail, unsigned newMode,
                    std::size_t limit) {
    const resolve::Opened opened = OpenOrCreate(path, O_RDWR | O_APPEND, newMode);
    Fd fd(opened.fd);
    if (fd.get() < 0) return opened.result;
    const bool created = opened.created;
    std::string bytes;
    if (Result read = ReadOpened(fd.get(), path, limit, true, bytes); !read) return read;
    int error = 0;
    const std::string extra = tail(bytes);
    if (extra.empty()) return Result::Ok();
    if (!WriteAll(fd.get(), extra, &error) || ::fsync(fd.get()) != 0) {
        if (error == 0) error = errno;
        if (created) {
            ::unlink(path.c_str());
        } else if (::ftruncate(fd.get(), static_cast<off_t>(bytes.size())) == 0) {
            ::fsync(fd.get());
        }
        return Failure("Cannot write", path, error);
    }
    if (fd.Close() != 0) return Failure("Cannot write", path, errno);
    return Result::Ok();
}

Result CreateFileIfMissing(const std::string& path) {
    const resolve::Opened opened = OpenOrCreate(path, O_WRONLY | O_APPEND, 0666);
    const Fd fd(opened.fd);
    if (fd.get() < 0) return opened.result;
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) return Failure("Cannot open", path, errno);
    if (!S_ISREG(st.st_mode)) return NotRegular("Cannot open", path);
    return Result::Ok();
}

FileBytes ReadWholeFile(const std::string& path, std::size_t limit) {
    FileBytes out;
    resolve::Target target;
    if (out.result = resolve::Resolve(path, "Cannot open", target); !out.result) return out;
    if (!target.exists) {
        out.result = Failure("Cannot open", path, ENOENT);
        return out;
    }
    const resolve::Opened opened =
        resolve::OpenResolved(path, "Cannot open", target, O_RDONLY | kOpenFlags);
    const Fd fd(opened.fd);
    if (fd.get() < 0) {
        out.result = opened.result;
        return out;
    }
    out.result = ReadOpened(fd.get(), path, limit, false, out.bytes);
    if (!out.result) out.bytes.clear();
    return out;
}

Result RemoveFile(const std::string& path) {
    resolve::Target folder;
    if (Result r = resolve::Resolve(ParentOf(path), "Cannot remove", folder); !r) return r;
    resolve::Target file{folder.path + "/" + BaseOf(path), true, {}, folder.file};
    if (::lstat(file.path.c_str(), &file.file) != 0) return Failure("Cannot remove", path, errno);
    if (Result r = resolve::MayChange(path, "Cannot remove", file); !r) return r;
    if (::unlink(file.path.c_str()) != 0) return Failure("Cannot remove", path, errno);
    return Result::Ok();
}

bool IsAbsent(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) != 0 && errno == ENOENT;
}

std::string ProgramFolder() {
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return ".";
    return exe.parent_path().string();
}

char PathSeparator() { return '/'; }

bool IsPathSeparator(char c) { return c == '/'; }

std::string RootPrefix(const std::string& path) {
    return !path.empty() && path.front() == '/' ? "/" : std::string();
}

Result MakeFolder(const std::string& path, unsigned mode) {
    if (::mkdir(path.c_str(), mode & 07777) == 0) return Result::Ok();
    const int error = errno;
    struct stat st {};
    if (error == EEXIST && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        return Result::Ok();
    }
    return Failure("Cannot create the folder", path, error == EEXIST ? ENOTDIR : error);
}

std::string SystemErrorText(int code) { return std::strerror(code); }

}  // namespace hn
