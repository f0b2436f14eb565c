#include "common/folder_lock_posix.h"

#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>
#include <utility>

#include "common/platform_files.h"
#include "common/runtime_folder_posix.h"

namespace hn::walk {
namespace {

using Clock = std::chrono::steady_clock;

// The folders that changes of this program hold now. A change that finds its folder held waits
// for news that one was let go: a condition variable, since ThreadSanitizer cannot follow a timed
// mutex taken with a deadline. Never destroyed: a change may still end while the program exits.
struct Holds {
    std::mutex mutex;
    std::condition_variable letGo;
    std::set<std::pair<dev_t, ino_t>> folders;
};

Holds& TheHolds() {
    static Holds* const holds = new Holds;
    return *holds;
}

Result Busy(const std::string& shown) {
    return Result::Fail("the folder \"" + shown + "\" is held by another change for over " +
                        std::to_string(FolderLock::kLongestWait.count() / 1000) + " seconds");
}

// File systems that keep no such locks (NFS without a lock service, some FUSE drives) answer
// with these; there the lock inside this program is all there is.
bool NoLocks(int error) {
    return error == ENOLCK || error == EOPNOTSUPP || error == EINVAL || error == EBADF;
}

std::string LockName(const struct stat& folder) {
    return "folder-" + std::to_string(folder.st_dev) + "-" + std::to_string(folder.st_ino) +
           ".lock";
}

// The lock file of a folder, opened in the runtime folder and refused unless it is a regular file
// of the user's own with one name.
struct Opener {
    const RuntimeFolder& runtime;
    const std::string& name;
    const std::string& shown;

    Result Refuse(const std::string& why) const {
        return Result::Fail("Cannot lock \"" + shown + "\": its lock file \"" + runtime.path + "/" +
                            name + "\" " + why);
    }

    Result Open(Fd& file) const {
        file = Fd(::openat(runtime.fd.get(), name.c_str(),
                           O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600));
        if (!file) {
            if (errno == ELOOP) return Refuse("is a symbolic link");
            return Refuse("cannot be opened: " + SystemErrorText(errno));
        }
        struct stat st {};
        if (::fstat(file.get(), &st) != 0) {
            return Refuse("cannot be read: " + SystemErrorText(errno));
        }
        if (!S_ISREG(st.st_mode)) return Refuse("is not a regular file");
        if (st.st_uid != ::geteuid()) return Refuse("belongs to " + OwnerName(st.st_uid));
        return Result::Ok();
    }

    // True when `file`, flocked now, is still the file of that name: the last holder removes the
    // name while it holds the file, and the next one may have made a new file since.
    Result Current(const Fd& file, bool& current) const {
        struct stat opened {};
        struct stat named {};
        if (::fstat(file.get(), &opened) != 0) {
            return Refuse("cannot be read: " + SystemErrorText(errno));
        }
        if (::fstatat(runtime.fd.get(), name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT) return Refuse("cannot be read: " + SystemErrorText(errno));
            current = false;
            return Result::Ok();
        }
        current = named.st_dev == opened.st_dev && named.st_ino == opened.st_ino;
        if (current && opened.st_nlink != 1) {
            return Refuse("has " + std::to_string(opened.st_nlink) +
                          " names (hard links); a lock file must have one");
        }
        return Result::Ok();
    }

    // Waits until `deadline` for the lock. `held` stays false where the file system keeps no locks.
    Result Take(Clock::time_point deadline, Fd& taken, bool& held) const {
        for (;;) {
            Fd file;
            if (Result r = Open(file); !r) return r;
            auto pause = std::chrono::milliseconds(1);
            while (::flock(file.get(), LOCK_EX | LOCK_NB) != 0) {
                const int error = errno;
                if (NoLocks(error)) {
                    held = false;
                    return Result::Ok();
                }
                if (error != EWOULDBLOCK && error != EINTR) {
                    return Refuse("cannot be locked: " + SystemErrorText(error));
                }
                if (Clock::now() >= deadline) return Busy(shown);
                std::this_thread::sleep_for(pause);
                pause = std::min(pause * 2, std::chrono::milliseconds(50));
            }
            bool current = false;
            if (Result r = Current(file, current); !r) return r;
            if (current) {
                taken = std::move(file);
                held = true;
                return Result::Ok();
            }
            if (Clock::now() >= deadline) return Busy(shown);
        }
    }
};

}  // namespace

void FolderLock::LetGo::operator()(const Key* key) const {
    Holds& holds = TheHolds();
    {
        const std::lock_guard<std::mutex> guard(holds.mutex);
        holds.folders.erase(*key);
    }
    holds.letGo.notify_all();
    delete key;
}

// Leaves no file behind, so that the fallback runtime folder under the cache does not fill up.
FolderLock::LockFile::~LockFile() { (void)::unlinkat(folder.get(), name.c_str(), 0); }

Result FolderLock::Take(int folder, const std::string& shown, FolderLock& lock) {
    struct stat st {};
    if (::fstat(folder, &st) != 0) {
        return Result::Fail("Cannot use \"" + shown + "\": " + SystemErrorText(errno));
    }
    RuntimeFolder runtime;
    if (Result r = FindRuntimeFolder(runtime); !r) {
        return Result::Fail("the lock that keeps changes of \"" + shown +
                            "\" apart needs a private folder, and " + r.reason());
    }
    const auto deadline = Clock::now() + kLongestWait;
    auto key = std::make_unique<const Key>(st.st_dev, st.st_ino);
    Holds& holds = TheHolds();
    {
        std::unique_lock<std::mutex> guard(holds.mutex);
        const auto free = [&] { return holds.folders.count(*key) == 0; };
        if (!holds.letGo.wait_until(guard, deadline, free)) return Busy(shown);
        holds.folders.insert(*key);
    }
    FolderLock taken;
    taken.claim_.reset(key.release());
    const std::string name = LockName(st);
    Fd file;
    bool held = false;
    if (Result r = Opener{runtime, name, shown}.Take(deadline, file, held); !r) return r;
    if (held) {
        taken.file_.reset(new LockFile{std::move(runtime.fd), name, std::move(file)});
    }
    lock = std::move(taken);
    return Result::Ok();
}

}  // namespace hn::walk
