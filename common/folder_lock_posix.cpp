#include "common/folder_lock_posix.h"

#include <sys/file.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <thread>
#include <utility>

#include "common/platform_files.h"

namespace hn::walk {
namespace {

using Key = std::pair<dev_t, ino_t>;

// One mutex per folder that a change holds now; a folder nobody holds has none.
std::shared_ptr<std::timed_mutex> MutexFor(const Key& key) {
    static std::mutex guard;
    static std::map<Key, std::weak_ptr<std::timed_mutex>> mutexes;
    const std::lock_guard<std::mutex> lock(guard);
    if (mutexes.size() > 64)
        std::erase_if(mutexes, [](const auto& e) { return e.second.expired(); });
    std::weak_ptr<std::timed_mutex>& slot = mutexes[key];
    std::shared_ptr<std::timed_mutex> mutex = slot.lock();
    if (!mutex) slot = mutex = std::make_shared<std::timed_mutex>();
    return mutex;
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

Result FolderLock::Take(int folder, const std::string& shown, FolderLock& lock) {
    struct stat st {};
    if (::fstat(folder, &st) != 0) {
        return Result::Fail("Cannot use \"" + shown + "\": " + SystemErrorText(errno));
    }
    const auto deadline = std::chrono::steady_clock::now() + kLongestWait;
    FolderLock taken;
    taken.mutex_ = MutexFor({st.st_dev, st.st_ino});
    taken.held_ = std::unique_lock<std::timed_mutex>(*taken.mutex_, std::defer_lock);
    if (!taken.held_.try_lock_until(deadline)) return Busy(shown);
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
