#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <string>

#include "common/result.h"

// The one way a path is followed before anything is changed through it: one name at a time with
// openat(O_PATH | O_NOFOLLOW), so that every later step acts on the very objects the walk found
// and no path is resolved twice. A symbolic link is followed only when it belongs to the user or
// to root, in every folder, whatever the kernel's own link protection says: anyone who can write
// a folder can plant a link there, and a folder's owner is no more trusted than any other user.
namespace hn::walk {

// An open descriptor, closed when it goes.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() { Reset(); }
    Fd(Fd&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    Fd& operator=(Fd&& other) noexcept {
        if (this != &other) Reset(other.fd_), other.fd_ = -1;
        return *this;
    }
    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    void Reset(int fd = -1);
    // Closes and reports the close's own error, which may be a delayed write error.
    int Close();

private:
    int fd_ = -1;
};

// True when a link or file of `owner` may be acted through: the user's own, or root's.
bool Trusted(uid_t owner);
// "the user NAME (uid N)", for messages.
std::string OwnerName(uid_t uid);

// A name inside a folder held open.
struct Entry {
    Fd folder;          // O_PATH descriptor of the folder
    std::string name;   // empty when the entry is the root itself
    std::string shown;  // its path without links, for messages
};

// Where a walk ended.
struct Place {
    Entry given;        // the last name of the path as written, in the folder that holds it
    Entry target;       // where that name leads once a last link is followed; as `given` otherwise
    Fd self;            // O_PATH descriptor of what `target` names; closed when nothing is there
    struct stat st {};  // of `self`
    bool made = false;  // `self` is a folder this walk made (Missing::kCreate)
    bool exists() const { return static_cast<bool>(self); }
};

enum class Missing {
    kStop,    // a missing last name is reported as not there
    kCreate,  // missing folders of the path are made (mkdirat, `newMode` under the umask) on the
              // way, the last one included; a name a link leads to is never made. A folder made
              // must still be the user's once opened; one that appears meanwhile counts as there
};

// Walks `path`, relative to the folder open at `start` (AT_FDCWD for the working folder; `shown`
// names it, and with it `path`, in messages), to `place`. A missing name before the last, a link to
// nothing and a link of another user are failures whose reason begins with `what` and names `path`.
Result Walk(const std::string& path, const std::string& what, Place& place,
            Missing missing = Missing::kStop, unsigned newMode = 0777, int start = AT_FDCWD,
            const std::string& shown = {});

// Opens the folder held by the O_PATH descriptor `fd` for reading (to lock, fsync, list or set
// attributes through), or -1 with errno set.
int OpenFolder(int fd);

// Refuses to write, replace or remove the existing file of `place` unless it is a regular file of
// the user's own with exactly one link: another name of it may be someone else's file.
Result MayWrite(const Place& place, const std::string& what, const std::string& path);

}  // namespace hn::walk
