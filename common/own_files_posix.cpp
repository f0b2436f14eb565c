/*
 * Walks to each path and compares owners with the effective user id before any read or write.
 * CheckOwn looks at the found object alone, while reading and writing also require the folder that
 * holds it. Both then act through files_at on the same Place the walk found.
 */
#include <sys/stat.h>
#include <unistd.h>

#include "common/files_at_posix.h"
#include "common/own_files.h"
#include "common/platform_files_common.h"
#include "common/walk_posix.h"

namespace hn {
namespace {

Result NotYours(const std::string& shown, uid_t owner) {
    return Result::Fail("\"" + shown + "\" belongs to " + walk::OwnerName(owner) +
                        "; Hidenooks keeps your list and settings only in files and folders of "
                        "yours, so nothing was read from it or changed.");
}

// The file `place` found, where there is one, and the folder that holds it.
Result Owned(const walk::Place& place) {
    struct stat folder {};
    // The parent path only names the holder in messages; its owner is read through the open folder
    // descriptor.
    const std::string holder = files::ParentOf(place.target.shown);
    if (::fstat(place.target.folder.get(), &folder) != 0) {
        return files::Failure("Cannot use", holder, errno);
    }
    if (folder.st_uid != ::geteuid()) return NotYours(holder, folder.st_uid);
    // A file not there yet passes, so a first write can create it.
    if (place.exists() && place.st.st_uid != ::geteuid()) {
        return NotYours(place.target.shown, place.st.st_uid);
    }
    return Result::Ok();
}

}  // namespace

Result CheckOwn(const std::string& path) {
    walk::Place place;
    if (Result r = walk::Walk(path, "Cannot use", place); !r) {
        // A folder above it missing: it is made when needed, and checked then.
        return IsAbsent(path) ? Result::Ok() : r;
    }
    if (place.exists() && place.st.st_uid != ::geteuid()) {
        return NotYours(place.target.shown, place.st.st_uid);
    }
    return Result::Ok();
}

FileBytes ReadOwnFile(const std::string& path, std::size_t limit) {
    walk::Place place;
    FileBytes out;
    if (out.result = walk::Walk(path, "Cannot open", place); !out.result) return out;
    if (out.result = Owned(place); !out.result) return out;
    return files_at::Read(place, path, limit);
}

Result WriteOwnFile(const std::string& path, std::string_view bytes) {
    walk::Place place;
    if (Result r = walk::Walk(path, "Cannot write", place); !r) return r;
    if (Result r = Owned(place); !r) return r;
    // Mode 0600 leaves the file readable and writable by its owner alone.
    return files_at::Replace(place, path, bytes, 0600, ModeRule::kAlwaysNew);
}

}  // namespace hn
