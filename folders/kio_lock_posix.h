#pragma once

#include <string>

#include "common/result.h"

namespace hn::recent {

// The lock KIO takes on a file before it changes it, in QLockFile's manner: "<name>.lock" beside
// it, made exclusively and holding the process id, the program's name and the host's. A lock
// whose process is gone from this host, or that is older than QLockFile's default 30 seconds, is
// stale and taken over. Released when it goes.
class KioLock {
public:
    // `folder` is an open descriptor of the folder that holds the file named `name`; `shown` names
    // the lock in messages. Gives up after a few seconds.
    KioLock(int folder, const std::string& name, const std::string& shown);
    ~KioLock();
    KioLock(const KioLock&) = delete;
    KioLock& operator=(const KioLock&) = delete;

    const Result& result() const { return result_; }

private:
    int folder_;
    std::string name_;
    int fd_ = -1;
    Result result_ = Result::Ok();
};

}  // namespace hn::recent
