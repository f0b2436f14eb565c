#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <utility>

#include "common/result.h"
#include "common/walk_posix.h"

namespace hn::walk {

// Holds one folder for a change, so that two changes of a file in it never interleave: no other
// thread of this program, and no other process that takes the same lock (flock on the folder),
// changes it meanwhile. Another process may hold a folder it can read for ever, so the wait is
// bounded and then fails with a reason.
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

    std::unique_ptr<const Key, LetGo> claim_;  // the folder, as this program's threads hold it
    Fd flocked_;  // closed first, which lets other processes in before this thread's peers
};

}  // namespace hn::walk
