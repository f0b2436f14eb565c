#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <utility>

#include "common/result.h"
#include "common/walk_posix.h"

namespace hn::walk {

// Holds one folder for a change, so that two changes of a file in it never interleave: no other
// thread of this program, and no other process of the user's that takes the same lock, changes it
// meanwhile. Between processes the lock is a file of the user's own in the user's private runtime
// folder, named by the folder's device and inode: a lock on the folder itself could be held by
// any other user who can read it. The wait is bounded and then fails with a reason.
class FolderLock {
public:
    static constexpr std::chrono::milliseconds kLongestWait{2000};

    FolderLock() = default;
    FolderLock(FolderLock&&) = default;
    FolderLock& operator=(FolderLock&&) = default;
    ~FolderLock() = default;

    // Takes the lock of the folder open (O_PATH) at `folder`; `shown` names it in messages.
    static Result Take(int folder, const std::string& shown, FolderLock& lock);

private:
    using Key = std::pair<dev_t, ino_t>;
    struct LetGo {
        void operator()(const Key* key) const;
    };
    // The lock file, removed while still held so that no other process keeps using it.
    struct LockFile {
        Fd folder;  // the runtime folder
        std::string name;
        Fd file;
        ~LockFile();
    };

    std::unique_ptr<const Key, LetGo> claim_;  // the folder, as this program's threads hold it
    // Let go first, which lets other processes in before this program's other threads.
    std::unique_ptr<LockFile> file_;
};

}  // namespace hn::walk
