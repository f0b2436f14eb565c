/*
 * Resolves a path one name at a time through O_PATH descriptors, so each folder and file is
 * checked as it is held rather than looked up again by name. Walk seeds a Walker with its starting
 * folder and a stack of pending names; each Step takes one name, opens it without following links,
 * and then descends into a folder, pushes a trusted link's text onto the stack, or ends. The
 * outcome lands in Place: given keeps the path's own last name, target the entry reached, self and
 * st the file itself. MayWrite then judges that file before it is written.
 */
#include "common/walk_posix.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <vector>

#include "common/platform_files.h"
#include "common/platform_files_common.h"

namespace hn::walk {
namespace {

constexpr int kMaxLinks = 40;  // as the kernel allows
constexpr int kPathFlags = O_PATH | O_NOFOLLOW | O_CLOEXEC;

using files::Failure;

struct Name {
    std::string text;
    bool fromLink;  // part of a link's text rather than of the path itself
};

// Pushes the names of `text` so that the first comes off the back first.
void Push(std::vector<Name>& pending, const std::string& text, bool fromLink) {
    // "a//./b" yields a and b, pushed as b then a so that a comes off first; empty names and "."
    // vanish, while ".." stays for Step.
    std::vector<Name> names;
    std::size_t pos = 0;
    while (pos <= text.size()) {
        const std::size_t end = std::min(text.find('/', pos), text.size());
        std::string name = text.substr(pos, end - pos);
        if (!name.empty() && name != ".") names.push_back({std::move(name), fromLink});
        pos = end + 1;
    }
    pending.insert(pending.end(), names.rbegin(), names.rend());
}

std::string Join(const std::string& folder, const std::string& name) {
    return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

std::string ParentText(const std::string& path) {
    const auto slash = path.rfind('/');
    // "/a/b" gives "/a"; "/a" and a name without a slash both give "/".
    return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

Fd Dup(const Fd& fd) { return Fd(::fcntl(fd.get(), F_DUPFD_CLOEXEC, 0)); }

bool ReadLinkAt(int fd, std::size_t size, std::string& text) {
    // Room for st_size plus one byte, at least PATH_MAX; a result that fills the buffer may be cut
    // short and is refused, as is an empty text. The empty name reads the link the O_PATH
    // descriptor holds.
    text.resize(std::max<std::size_t>(size + 1, PATH_MAX));
    const ssize_t n = ::readlinkat(fd, "", text.data(), text.size());
    if (n < 0 || static_cast<std::size_t>(n) == text.size()) return false;
    text.resize(static_cast<std::size_t>(n));
    return !text.empty();
}

Result UntrustedLink(const std::string& what, const std::string& path, const std::string& link,
                     uid_t owner) {
    return Result::Fail(what + " \"" + path + "\": the symbolic link \"" + link + "\" belongs to " +
                        OwnerName(owner) + "; a link is followed only when it is yours or root's");
}

// The walk's state: the folder reached so far and the names still to take.
struct Walker {
    std::string path;  // as messages name it
    const std::string& what;
    Missing missing;
    unsigned newMode;
    Fd dir;
    std::string dirShown;
    std::vector<Name> pending;
    // Counts down to zero at the path's own last name, which is how Step knows to fill place.given
    // even after links were followed.
    std::size_t originals = 0;  // names of `path` itself still pending
    // Counts every link followed in the whole walk, not per name, against kMaxLinks.
    int links = 0;

    Result Fail(int code) const { return Failure(what, path, code); }

    Result ToRoot() {
        dir = Fd(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
        dirShown = "/";
        return dir ? Result::Ok() : Fail(errno);
    }

    // The name is not there: made when it may be, else the end of the walk or a failure. A name a
    // link leads to is never made, so a link cannot make anything appear where it points.
    enum class Absence { kEnd, kMade, kAppeared };
    Result Absent(const Name& name, bool last, Absence& absence, Place& place) {
        absence = Absence::kEnd;
        if (name.fromLink) {
            return Result::Fail("Cannot use \"" + path +
                                "\": it is a symbolic link to a file that does not exist");
        }
        if (missing == Missing::kCreate) {
            if (::mkdirat(dir.get(), name.text.c_str(), newMode & 07777) == 0) {
                absence = Absence::kMade;
                return Result::Ok();
            }
            if (errno != EEXIST) {
                return Result::Fail("Cannot create the folder \"" + Join(dirShown, name.text) +
                                    "\": " + SystemErrorText(errno));
            }
            // Something else made the name meanwhile; Step reopens it and treats it as found.
            absence = Absence::kAppeared;
            return Result::Ok();
        }
        if (!last) return Fail(ENOENT);
        // Without kCreate only the last name may be absent; its folder goes to place.target and
        // place.self stays empty.
        place.target = Entry{std::move(dir), name.text, Join(dirShown, name.text)};
        return Result::Ok();
    }

    // Takes one name; `done` turns true when the walk has reached its end.
    Result Step(Place& place, bool& done) {
        Name name = std::move(pending.back());
        pending.pop_back();
        if (!name.fromLink) --originals;
        const bool last = pending.empty();
        // Recorded before any link of that name is followed, so place.given keeps the name as
        // written while place.target may end elsewhere.
        if (!name.fromLink && originals == 0) {
            place.given = Entry{Dup(dir), name.text, Join(dirShown, name.text)};
        }
        if (name.text == "..") {
            // Opens the real parent of the held folder, so a link followed earlier decides where
            // ".." leads.
            dir = Fd(::openat(dir.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
            dirShown = ParentText(dirShown);
            return dir ? Result::Ok() : Fail(errno);
        }
        Fd next(::openat(dir.get(), name.text.c_str(), kPathFlags));
        Absence absence = Absence::kEnd;
        if (!next) {
            const int error = errno;
            if (error != ENOENT) return Fail(error);
            if (Result r = Absent(name, last, absence, place); !r) return r;
            if (absence == Absence::kEnd) {
                done = true;
                return Result::Ok();
            }
            next = Fd(::openat(dir.get(), name.text.c_str(), kPathFlags));
            if (!next) return Fail(errno);
        }
        struct stat st {};
        if (::fstat(next.get(), &st) != 0) return Fail(errno);
        const std::string shown = Join(dirShown, name.text);
        // Whoever may write the folder could have put something else under the new name.
        if (absence == Absence::kMade && (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())) {
            return Result::Fail("Cannot create the folder \"" + shown +
                                "\": it was replaced by another one as it was made");
        }
        if (S_ISLNK(st.st_mode)) {
            if (!Trusted(st.st_uid)) return UntrustedLink(what, path, shown, st.st_uid);
            std::string text;
            if (++links > kMaxLinks) return Fail(ELOOP);
            if (!ReadLinkAt(next.get(), static_cast<std::size_t>(st.st_size), text)) {
                return Fail(errno == 0 ? EINVAL : errno);
            }
            // An absolute target restarts at "/"; a relative one is read from the folder holding
            // the link, which dir still is.
            if (text[0] == '/') {
                if (Result r = ToRoot(); !r) return r;
            }
            Push(pending, text, true);
            return Result::Ok();
        }
        if (last) {
            // The parent descriptor moves into place.target and the file's own into place.self.
            place.target = Entry{std::move(dir), name.text, shown};
            place.self = std::move(next);
            place.st = st;
            place.made = absence == Absence::kMade;
            done = true;
            return Result::Ok();
        }
        if (!S_ISDIR(st.st_mode)) return Fail(ENOTDIR);
        dir = std::move(next);
        dirShown = shown;
        return Result::Ok();
    }
};

}  // namespace

void Fd::Reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
}

int Fd::Close() {
    const int rc = ::close(fd_);
    fd_ = -1;
    return rc;
}

// Root and the effective user are the only owners whose links are followed.
bool Trusted(uid_t owner) { return owner == 0 || owner == ::geteuid(); }

std::string OwnerName(uid_t uid) {
    struct passwd entry {};
    struct passwd* found = nullptr;
    char buffer[1024];
    if (::getpwuid_r(uid, &entry, buffer, sizeof buffer, &found) == 0 && found) {
        return "the user " + std::string(found->pw_name) + " (uid " + std::to_string(uid) + ")";
    }
    return "the user with uid " + std::to_string(uid);
}

Result Walk(const std::string& path, const std::string& what, Place& place, Missing missing,
            unsigned newMode, int start, const std::string& shown) {
    place = Place{};
    const bool relative = path.empty() || path[0] != '/';
    // From a start descriptor, messages show the path below `shown`; otherwise the path as given.
    Walker walker{relative && start != AT_FDCWD ? Join(shown, path) : path,
                  what,
                  missing,
                  newMode,
                  Fd(),
                  {},
                  {}};
    if (!relative) {
        if (Result r = walker.ToRoot(); !r) return r;
    } else {
        walker.dir = Fd(::openat(start, ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!walker.dir) return walker.Fail(errno);
        walker.dirShown = shown;
        if (start == AT_FDCWD) {
            char cwd[PATH_MAX];
            if (::getcwd(cwd, sizeof cwd) != nullptr) walker.dirShown = cwd;
        }
    }
    Push(walker.pending, path, false);
    // An empty path, "." or "/" pushes no names, so the loop never runs and the end below
    // describes the start folder.
    walker.originals = walker.pending.size();
    bool done = false;
    while (!done && !walker.pending.empty()) {
        if (Result r = walker.Step(place, done); !r) return r;
    }
    // Not done only when the names ran out while dir holds the place reached, as after a final
    // "..".
    if (done) return Result::Ok();
    // `path` ends at a folder the walk holds, such as "/" or "a/..": it has no name of its own.
    if (::fstat(walker.dir.get(), &place.st) != 0) return walker.Fail(errno);
    place.self = Dup(walker.dir);
    // Set here only when the path had no names of its own.
    if (!place.given.folder) place.given = Entry{Dup(walker.dir), "", walker.dirShown};
    place.target = Entry{std::move(walker.dir), "", walker.dirShown};
    return Result::Ok();
}

int OpenFolder(int fd) {
    // Turns an O_PATH descriptor into one that can list the folder; O_NONBLOCK keeps the open from
    // waiting.
    return ::openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
}

Result MayWrite(const Place& place, const std::string& what, const std::string& path) {
    // A file yet to be made passes, as there is nothing there to overwrite.
    if (!place.exists()) return Result::Ok();
    if (!S_ISREG(place.st.st_mode)) return files::NotRegular(what, path);
    const std::string it = place.target.shown == path ? "it" : "\"" + place.target.shown + "\"";
    if (place.st.st_uid != ::geteuid()) {
        return Result::Fail(what + " \"" + path + "\": " + it + " belongs to " +
                            OwnerName(place.st.st_uid) +
                            "; a file is written only when it is yours");
    }
    if (place.st.st_nlink != 1) {
        return Result::Fail(what + " \"" + path + "\": " + it + " has " +
                            std::to_string(place.st.st_nlink) +
                            " names (hard links); a file is written only when it has one, since "
                            "another name may be someone else's file");
    }
    return Result::Ok();
}

}  // namespace hn::walk
