/*
 * Reads, appends to, replaces and removes files named by a Place, which is an already-opened
 * folder descriptor plus an entry name and the stat taken at lookup. Every open goes through that
 * folder descriptor. OpenFound checks the type before opening and compares device and inode
 * afterwards, so a file swapped in between is refused. Replace writes a temporary in the same
 * folder, unnamed through O_TMPFILE where the file system allows it and otherwise named with this
 * process's pid, then syncs it and renames it over the target. RemoveLeftovers then deletes
 * temporaries whose writing process no longer exists.
 */
#include "common/files_at_posix.h"

#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

#include "common/platform_files_common.h"
#include "common/platform_files_temp.h"

namespace hn::files_at {
namespace {

using files::Failure;
using files::NotRegular;
using files::TooLarge;
using walk::Fd;
using walk::Place;

// Retries a write interrupted by a signal. Any other error is stored in `failed`, and the count or
// -1 goes back to files::WriteAll, which calls again for what is left.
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

// Reads from the start of `fd` until its end; false with `error` set (EFBIG past `limit`).
bool ReadAll(int fd, std::size_t sizeHint, std::size_t limit, std::string& bytes, int* error) {
    // One byte beyond the expected size, so a file that grew since it was measured shows as data
    // rather than a clean end; hint 100 with a 1 MiB limit gives 4097 bytes.
    bytes.resize(std::min(std::max<std::size_t>(sizeHint, 4096), limit) + 1);
    std::size_t used = 0;
    for (;;) {
        // When full, the buffer doubles but never past limit+1; having filled limit+1 bytes proves
        // the file is over the limit.
        if (used == bytes.size()) {
            if (used > limit) return *error = EFBIG, false;
            bytes.resize(std::min(used * 2, limit + 1));
        }
        // pread reads at offset `used` from the start, whatever the descriptor's own position is.
        const ssize_t n =
            ::pread(fd, bytes.data() + used, bytes.size() - used, static_cast<off_t>(used));
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            return *error = errno, false;
        }
        used += static_cast<std::size_t>(n);
    }
    // A file that ends exactly at limit+1 bytes still counts as too large.
    if (used > limit) return *error = EFBIG, false;
    bytes.resize(used);
    return true;
}

// Root may write anything, but a file nobody may write is left alone as on Windows.
Result ReadOnly(const std::string& path) {
    return Result::Fail("Cannot write \"" + path + "\": the file is read-only");
}

// A file of the user's own that its mode lets nobody, or not the user, write.
Result Unwritable(const struct stat& st, const std::string& path) {
    // Mode 0444 has no write bit and is refused even for root. Mode 0424 lacks only the owner's
    // bit and is refused with EACCES for anyone but euid 0.
    if ((st.st_mode & 0222) == 0) return ReadOnly(path);
    if ((st.st_mode & S_IWUSR) == 0 && ::geteuid() != 0)
        return Failure("Cannot write", path, EACCES);
    return Result::Ok();
}

// Reads the whole regular file open at `fd`, refusing one beyond `limit` bytes.
Result ReadOpened(int fd, const struct stat& st, const std::string& path, std::size_t limit,
                  std::string& bytes) {
    // The stat size refuses an oversized file without reading it. ReadAll checks again in case the
    // file grew.
    if (static_cast<std::uintmax_t>(st.st_size) > limit) return Result::Fail(TooLarge(path, limit));
    int error = 0;
    if (!ReadAll(fd, static_cast<std::size_t>(st.st_size), limit, bytes, &error)) {
        return error == EFBIG ? Result::Fail(TooLarge(path, limit))
                              : Failure("Cannot read", path, error);
    }
    return Result::Ok();
}

// Removes the temporary files of `base` in the folder open at `dirFd` whose writer is gone.
void RemoveLeftovers(int dirFd, const std::string& base) {
    // A fresh descriptor for readdir, so its position is its own; closedir closes it and leaves
    // dirFd open.
    const int listed = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = listed < 0 ? nullptr : ::fdopendir(listed);
    if (!dir) {
        if (listed >= 0) ::close(listed);
        return;
    }
    while (const dirent* entry = ::readdir(dir)) {
        std::uint64_t id = 0;
        // Only names IsTempOf recognises as temporaries of `base`, and only with an id that fits a
        // pid.
        if (!temp_names::IsTempOf(entry->d_name, base, &id) || id > INT_MAX) continue;
        const auto pid = static_cast<pid_t>(id);
        // Signal 0 only probes: a live process, or one that cannot be signalled (EPERM), keeps its
        // file. This process's own temporaries are removed, because its current one has already
        // been renamed.
        if (pid != ::getpid() && (::kill(pid, 0) == 0 || errno != ESRCH)) continue;
        ::unlinkat(dirFd, entry->d_name, 0);
    }
    ::closedir(dir);
}

// Writes `bytes` to a new file in `dirFd` that ends up named `name`, in `old`'s group and with
// `mode` exactly. Anonymous first; `anonymous` turns false when the file system cannot do that.
Result WriteTemp(int dirFd, const std::string& base, std::string_view bytes, const struct stat* old,
                 unsigned mode, bool& anonymous, std::string& name) {
    Fd fd;
    int error = 0;
    // Made owner-only, so nobody can open it before its mode is set.
    const unsigned first = mode & 0600;
    // An unnamed file leaves nothing behind if the process dies before it is linked in.
    if (anonymous) {
        fd.Reset(::openat(dirFd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, first));
        if (!fd) {
            // Some file systems cannot make unnamed files; those get a named one at once.
            if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
                return Result::Fail(SystemErrorText(errno));
            }
            anonymous = false;
        }
    }
    // The pid in the prefix is what RemoveLeftovers reads back. Up to 16 random names are tried on
    // collision.
    const std::string prefix = temp_names::Prefix(base, static_cast<std::uint64_t>(::getpid()));
    for (int attempt = 0; !anonymous && !fd && attempt < 16; ++attempt) {
        name = prefix + temp_names::RandomToken();
        fd.Reset(::openat(dirFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          first));
        if (!fd && errno != EEXIST) return Result::Fail(SystemErrorText(errno));
    }
    // Sixteen collisions in a row are reported as EEXIST.
    if (!fd) return Result::Fail(SystemErrorText(EEXIST));

    bool ok = WriteAll(fd.get(), bytes, &error);
    // The new file takes the user's effective group, so it is moved to the old file's group when
    // they differ; a refusal is ignored.
    if (ok && old && old->st_gid != ::getegid()) {
        (void)::fchown(fd.get(), static_cast<uid_t>(-1), old->st_gid);  // where the user may
    }
    // The full mode is set only after writing, including bits that the 0600 create mask and the
    // umask held back.
    if (ok && ::fchmod(fd.get(), mode & 07777) != 0) error = errno, ok = false;
    // The data reaches the disk before the name does, so the rename never exposes an empty or
    // partial file.
    if (ok && ::fsync(fd.get()) != 0) error = errno, ok = false;
    // An unnamed file is named only now, by linking its /proc descriptor entry into the folder.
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
    // A close error can report a late write failure, so it fails the write too, and the
    // temporary's name is unlinked.
    if (fd.Close() != 0 && ok) error = errno, ok = false;
    if (!ok) {
        if (!name.empty()) ::unlinkat(dirFd, name.c_str(), 0);
        return Result::Fail(SystemErrorText(error));
    }
    return Result::Ok();
}

// A file that holds `place.target` as an entry of its own: not the root, not a folder.
Result Nameable(const Place& place, const std::string& what, const std::string& path) {
    // An empty target name means the path named the root or a folder.
    if (place.target.name.empty()) return Failure(what, path, EISDIR);
    return Result::Ok();
}

}  // namespace

int OpenFound(const Place& place, const std::string& what, const std::string& path, int flags,
              Result& result) {
    // The type is known before anything is opened: a planted FIFO or device never is.
    if (!S_ISREG(place.st.st_mode)) return result = NotRegular(what, path), -1;
    // O_NOFOLLOW turns a symlink swapped in since the lookup into ELOOP. O_NONBLOCK keeps a
    // swapped-in FIFO from blocking, and a write-only open of one without a reader gives ENXIO.
    // Both errors are reported as replacement.
    const int fd = ::openat(place.target.folder.get(), place.target.name.c_str(),
                            flags | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    const Result replaced =
        Result::Fail(what + " \"" + path + "\": it was replaced while it was being opened");
    if (fd < 0) {
        result = errno == ELOOP || errno == ENXIO ? replaced : Failure(what, path, errno);
        return -1;
    }
    struct stat st {};
    // The opened file must be the one that was examined, matched by device and inode.
    if (::fstat(fd, &st) != 0 || st.st_dev != place.st.st_dev || st.st_ino != place.st.st_ino) {
        ::close(fd);
        return result = replaced, -1;
    }
    return fd;
}

FileBytes Read(const Place& place, const std::string& path, std::size_t limit) {
    FileBytes out;
    // A missing file fails with ENOENT rather than reading as empty.
    if (!place.exists()) {
        out.result = Failure("Cannot open", path, ENOENT);
        return out;
    }
    const Fd fd(OpenFound(place, "Cannot open", path, O_RDONLY, out.result));
    if (!fd) return out;
    out.result = ReadOpened(fd.get(), place.st, path, limit, out.bytes);
    if (!out.result) out.bytes.clear();
    return out;
}

// Reads the existing bytes and appends what `tail` returns for them. On a write failure, a file
// made here is unlinked and an existing one is truncated back to its old length.
Result Append(const Place& place, const std::string& path,
              const std::function<std::string(std::string_view)>& tail, unsigned newMode,
              std::size_t limit) {
    if (Result r = Nameable(place, "Cannot write", path); !r) return r;
    if (Result r = walk::MayWrite(place, "Cannot write", path); !r) return r;
    Result result = Result::Ok();
    Fd fd;
    const bool created = !place.exists();
    if (created) {
        // O_EXCL refuses a file that appeared since the lookup instead of opening it.
        fd.Reset(::openat(place.target.folder.get(), place.target.name.c_str(),
                          O_RDWR | O_APPEND | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          newMode & 07777));
        if (!fd) return Failure("Cannot create", path, errno);
    } else {
        fd.Reset(OpenFound(place, "Cannot open", path, O_RDWR | O_APPEND, result));
        if (!fd) return result;
        if (Result r = Unwritable(place.st, path); !r) return r;
    }
    std::string bytes;
    if (!created) {
        if (Result r = ReadOpened(fd.get(), place.st, path, limit, bytes); !r) return r;
    }
    const std::string extra = tail(bytes);
    // An empty tail leaves an existing file untouched. A new file is still synced, so it stays
    // even when empty.
    if (extra.empty() && !created) return Result::Ok();
    int error = 0;
    if (!WriteAll(fd.get(), extra, &error) || ::fsync(fd.get()) != 0) {
        // errno covers the case where writing succeeded and only fsync failed.
        if (error == 0) error = errno;
        if (created) {
            ::unlinkat(place.target.folder.get(), place.target.name.c_str(), 0);
        } else if (::ftruncate(fd.get(), static_cast<off_t>(bytes.size())) == 0) {
            ::fsync(fd.get());
        }
        return Failure("Cannot write", path, error);
    }
    if (fd.Close() != 0) return Failure("Cannot write", path, errno);
    return Result::Ok();
}

// Readers see the old file or the new one, never a mix, since the new bytes are renamed over
// `base` in one step.
Result Replace(const Place& place, const std::string& path, std::string_view bytes,
               unsigned newMode, ModeRule rule) {
    if (Result r = Nameable(place, "Cannot write", path); !r) return r;
    if (Result r = walk::MayWrite(place, "Cannot write", path); !r) return r;
    const bool hadOld = place.exists();
    if (hadOld) {
        if (Result r = Unwritable(place.st, path); !r) return r;
    }
    const Fd dir(walk::OpenFolder(place.target.folder.get()));
    if (!dir) return Failure("Cannot write", path, errno);
    const std::string& base = place.target.name;
    // kKeepOld reuses the old file's mode, with its type bits later masked by 07777; without an
    // old file, newMode is used.
    const unsigned mode = rule == ModeRule::kKeepOld && hadOld ? place.st.st_mode : newMode;
    bool anonymous = true;
    std::string temp;
    Result written =
        WriteTemp(dir.get(), base, bytes, hadOld ? &place.st : nullptr, mode, anonymous, temp);
    // A failed rename leaves the old file as it was and removes the temporary.
    if (written && ::renameat(dir.get(), temp.c_str(), dir.get(), base.c_str()) != 0) {
        written = Result::Fail(SystemErrorText(errno));
        ::unlinkat(dir.get(), temp.c_str(), 0);
    }
    if (!written) return Result::Fail("Cannot write \"" + path + "\": " + written.reason());
    ::fsync(dir.get());  // makes the rename itself durable
    // Leftovers are cleared only after a successful replace.
    RemoveLeftovers(dir.get(), base);
    return Result::Ok();
}

Result Remove(const Place& place, const std::string& path) {
    if (!place.exists()) return Failure("Cannot remove", path, ENOENT);
    // A place whose given and target names differ is refused, so only the entry the path names
    // itself is unlinked.
    if (place.given.shown != place.target.shown) return NotRegular("Cannot remove", path);
    if (Result r = Nameable(place, "Cannot remove", path); !r) return r;
    if (Result r = walk::MayWrite(place, "Cannot remove", path); !r) return r;
    if (::unlinkat(place.target.folder.get(), place.target.name.c_str(), 0) != 0) {
        return Failure("Cannot remove", path, errno);
    }
    return Result::Ok();
}

}  // namespace hn::files_at
