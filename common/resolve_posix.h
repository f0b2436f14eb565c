#pragma once

#include <sys/stat.h>

#include <string>

#include "common/result.h"

// Finds the file a path names, one link at a time, by the kernel's link protection rule applied
// whatever the system's own setting: in a folder with the sticky bit or writable by other users,
// a link is followed, and an existing file is written, only when it belongs to the user or to the
// folder's owner. Such a folder lets anyone plant a link or a file under a name we write.
namespace hn::resolve {

struct Target {
    std::string path;       // absolute, no links left in it
    bool exists = false;    // false: `path` is to be created
    struct stat file {};    // the file itself, when it exists
    struct stat folder {};  // the folder that holds it
};

// Follows `path` to its file. A link to nothing is refused, and so is a link the rule forbids;
// `what` begins the reason ("Cannot write"), which names `path`.
Result Resolve(const std::string& path, const std::string& what, Target& target);

// Refuses to change the existing file of `target` when the rule forbids it.
Result MayChange(const std::string& path, const std::string& what, const Target& target);

// A file descriptor just opened (-1 when none), with why it could not be.
struct Opened {
    int fd = -1;
    Result result = Result::Ok();
    bool created = false;  // the file was made by this open
};

// Opens the file of `target` with `flags`, never through a link put in its place, and checks that
// it is the very file resolved.
Opened OpenResolved(const std::string& path, const std::string& what, const Target& target,
                    int flags);

}  // namespace hn::resolve
