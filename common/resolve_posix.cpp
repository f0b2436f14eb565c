/*
 * Resolves a POSIX path name by name into a Target, following symbolic links itself so that it can
 * refuse untrusted ones, then opens the result and checks it against what was resolved. Resolve
 * keeps a stack of names still to walk and the stat of the folder reached so far; a link pushes
 * its text back onto the stack, and ".." steps to the parent by text. MayChange applies the same
 * trust rule to the final file before a write. OpenResolved opens the target with O_NOFOLLOW and
 * compares device and inode with the resolved stat to catch a swap in between.
 */
#include "common/resolve_posix.h"

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <vector>

#include "common/platform_files.h"
#include "common/platform_files_common.h"

namespace hn::resolve {
namespace {

constexpr int kMaxLinks = 40;  // as the kernel allows

using files::Failure;

// A folder counts as shared when it has the sticky bit or is writable by others.
bool Shared(const struct stat& folder) { return (folder.st_mode & (S_ISVTX | S_IWOTH)) != 0; }

// In an unshared folder every owner passes; in a shared one only entries owned by the effective
// user or by the folder's owner do.
bool Trusted(uid_t owner, const struct stat& folder) {
    return !Shared(folder) || owner == ::geteuid() || owner == folder.st_uid;
}

std::string OwnerName(uid_t uid) {
    struct passwd entry {};
    struct passwd* found = nullptr;
    char buffer[1024];
    // getpwuid_r returns 0 with found null when the uid has no entry, which falls through to the
    // numeric wording.
    if (::getpwuid_r(uid, &entry, buffer, sizeof buffer, &found) == 0 && found) {
        return "the user " + std::string(found->pw_name) + " (uid " + std::to_string(uid) + ")";
    }
    return "the user with uid " + std::to_string(uid);
}

Result Untrusted(const std::string& what, const std::string& path, const std::string& thing,
                 uid_t owner, const char* rule) {
    return Result::Fail(what + " \"" + path + "\": " + thing + " belongs to " + OwnerName(owner) +
                        ", in a folder that other users can write; there " + rule +
                        " only when it is yours or the folder owner's");
}

std::string Join(const std::string& folder, const std::string& name) {
    // Avoids a doubled slash under the root: Join("/", "etc") gives "/etc".
    return folder == "/" ? "/" + name : folder + "/" + name;
}

std::string ParentOf(const std::string& path) {
    const auto slash = path.rfind('/');
    // The root stays the root on "..": ParentOf("/usr") and ParentOf("/") both give "/".
    return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

// Pushes the names of `text` so that the first comes off the back first.
void Push(std::vector<std::string>& pending, const std::string& text) {
    std::vector<std::string> names;
    std::size_t pos = 0;
    while (pos <= text.size()) {
        const std::size_t end = std::min(text.find('/', pos), text.size());
        std::string name = text.substr(pos, end - pos);
        // Empty names from repeated slashes and "." are dropped: "a//./b" pushes "b" and then "a",
        // so "a" is popped first.
        if (!name.empty() && name != ".") names.push_back(std::move(name));
        pos = end + 1;
    }
    pending.insert(pending.end(), names.rbegin(), names.rend());
}

bool ReadLink(const std::string& link, std::size_t size, std::string& text) {
    // The buffer is one byte larger than the link's reported size, or PATH_MAX; a read that fills
    // it means the link grew meanwhile and counts as a failure.
    text.resize(size + 1 > PATH_MAX ? size + 1 : PATH_MAX);
    const ssize_t n = ::readlink(link.c_str(), text.data(), text.size());
    if (n < 0 || static_cast<std::size_t>(n) == text.size()) return false;
    text.resize(static_cast<std::size_t>(n));
    return !text.empty();
}

}  // namespace

Result Resolve(const std::string& path, const std::string& what, Target& target) {
    std::string done = "/";
    // A relative path starts from the current directory, and an absolute or empty one from "/"; an
    // empty path therefore resolves to "/" itself.
    if (!path.empty() && path[0] != '/') {
        char cwd[PATH_MAX];
        if (::getcwd(cwd, sizeof cwd) == nullptr) return Failure(what, path, errno);
        done = cwd;
    }
    struct stat folder {};
    if (::lstat(done.c_str(), &folder) != 0) return Failure(what, path, errno);
    std::vector<std::string> pending;
    Push(pending, path);
    int links = 0;
    bool lastWasLink = false;  // the last name of `path` is a link being followed
    while (!pending.empty()) {
        const std::string name = std::move(pending.back());
        pending.pop_back();
        // ".." is applied to the text reached so far rather than by the kernel, so it undoes the
        // last name even when that name came from a link.
        if (name == "..") {
            done = ParentOf(done);
            if (::lstat(done.c_str(), &folder) != 0) return Failure(what, path, errno);
            continue;
        }
        const std::string next = Join(done, name);
        struct stat st {};
        if (::lstat(next.c_str(), &st) != 0) {
            // A missing name reached while following a link that was the last name of path means a
            // dangling link, which is refused.
            if (errno == ENOENT && lastWasLink) {
                return Result::Fail("Cannot use \"" + path +
                                    "\": it is a symbolic link to a file that does not exist");
            }
            // Only the last name may be missing; it yields a Target that does not exist, carrying
            // its folder's stat for the later trust check.
            if (errno != ENOENT || !pending.empty()) return Failure(what, path, errno);
            target = Target{next, false, {}, folder};
            return Result::Ok();
        }
        if (S_ISLNK(st.st_mode)) {
            // A link is followed only under the trust rule of the folder that holds it.
            if (!Trusted(st.st_uid, folder)) {
                return Untrusted(what, path, "the symbolic link \"" + next + "\"", st.st_uid,
                                 "a link is followed");
            }
            std::string text;
            // The count covers every link followed in the whole resolution, so the 41st fails with
            // ELOOP.
            if (++links > kMaxLinks) return Failure(what, path, ELOOP);
            if (!ReadLink(next, static_cast<std::size_t>(st.st_size), text)) {
                return Failure(what, path, errno == 0 ? EINVAL : errno);
            }
            // Once a link met as the last name sets this, it stays set while that link's own names
            // are walked.
            lastWasLink = lastWasLink || pending.empty();
            // An absolute link text restarts from the root, with the root's stat as the folder.
            if (text[0] == '/') {
                done = "/";
                if (::lstat(done.c_str(), &folder) != 0) return Failure(what, path, errno);
            }
            Push(pending, text);
            continue;
        }
        // The last name is returned whatever its type; checks on the type are left to the caller.
        if (pending.empty()) {
            target = Target{next, true, st, folder};
            return Result::Ok();
        }
        // Every name before the last must be a folder.
        if (!S_ISDIR(st.st_mode)) return Failure(what, path, ENOTDIR);
        done = next;
        folder = st;
    }
    // `path` names a folder that `done` now holds, such as "/".
    target = Target{done, true, folder, folder};
    return Result::Ok();
}

Result MayChange(const std::string& path, const std::string& what, const Target& target) {
    if (!target.exists || Trusted(target.file.st_uid, target.folder)) return Result::Ok();
    // When links moved the target, the message names the file they led to rather than path.
    const bool direct = target.path == path;
    return Untrusted(what, path, direct ? "it" : "\"" + target.path + "\"", target.file.st_uid,
                     "a file is written");
}

Opened OpenResolved(const std::string& path, const std::string& what, const Target& target,
                    int flags) {
    const Result replaced =
        Result::Fail(what + " \"" + path + "\": it was replaced while it was being opened");
    Opened out;
    // O_NOFOLLOW makes a link placed at the resolved name fail with ELOOP, which is reported as a
    // replacement.
    const int fd = ::open(target.path.c_str(), flags | O_NOFOLLOW);
    if (fd < 0) {
        if (errno == ENXIO) {  // a FIFO that nobody reads
            out.result = Result::Fail(what + " \"" + path + "\": it is not a regular file");
        } else {
            out.result = errno == ELOOP ? replaced : Failure(what, path, errno);
        }
        return out;
    }
    struct stat st {};
    // A different device or inode means the name now refers to a file other than the one that was
    // resolved.
    if (::fstat(fd, &st) != 0 || st.st_dev != target.file.st_dev ||
        st.st_ino != target.file.st_ino) {
        ::close(fd);
        out.result = replaced;
        return out;
    }
    out.fd = fd;
    return out;
}

}  // namespace hn::resolve
