#include "common/folder_lock_posix.h"

#include <sys/file.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>
#include <utility>

#include "common/platform_files.h"

namespace hn::walk {
namespace {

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

// File systems that keep no such locks (NFS without write access, some FUSE drives) answer
// with these; there the lock inside this program is all there is.
bool NoLocks(int error) {
    return error == ENOLCK || error == EOPNOTSUPP || error == EINVAL || error == EBADF;
}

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

Result FolderLock::Take(int folder, const std::string& shown, FolderLock& lock) {
    struct stat st {};
    if (::fstat(folder, &st) != 0) {
        return Result::Fail("Cannot use \"" + shown + "\": " + SystemErrorText(errno));
    }
    const auto deadline = std::chrono::steady_clock::now() + kLongestWait;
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
    // A folder the user may change but not read cannot be locked against other processes.
    taken.flocked_ = Fd(OpenFolder(folder));
    auto pause = std::chrono::milliseconds(1);
    while (taken.flocked_ && ::flock(taken.flocked_.get(), LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        if (NoLocks(error)) break;
        if (error != EWOULDBLOCK && error != EINTR) {
            return Result::Fail("Cannot lock \"" + shown + "\": " + SystemErrorText(error));
        }
        if (std::chrono::steady_clock::now() >= deadline) return Busy(shown);
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::milliseconds(50));
    }
    lock = std::move(taken);
    return Result::Ok();
}

}  // namespace hn::walk
