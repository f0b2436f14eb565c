/*
 * Cleans three POSIX recent lists of the entries a FolderMatcher covers: recently-used.xbel, KDE's
 * RecentDocuments .desktop files, and the freedesktop thumbnail cache. Forget cleans the first two
 * under the data folder and the cache under the cache folder, gathering counts and problem texts
 * in one Cleaned. Folders are reached through walk::Walk and then used by descriptor, and files
 * are opened with O_NOFOLLOW. RemoveEntry walks each name again and removes it only while it is
 * still the same device and inode that was read. The xbel file is read once, then read again under
 * KioLock, and is replaced only when its identity, size and mtime have not changed since.
 */
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

#include "common/files_at_posix.h"
#include "common/platform_files_common.h"
#include "common/walk_posix.h"
#include "folders/kio_lock_posix.h"
#include "folders/recent_formats_posix.h"
#include "folders/recent_places.h"

namespace hn::recent {
namespace {

using walk::Fd;

// Read caps: 64 MiB for the xbel file and 64 KiB for a .desktop file; each PNG's first 4096 bytes
// are read in one call, and anything past them is read separately.
constexpr std::size_t kXbelLimit = std::size_t{64} << 20;
constexpr std::size_t kDesktopLimit = 64 * 1024;
constexpr std::size_t kPngPrefetch = 4096;

// An absolute folder from the environment, or `fallback` under the home folder.
std::string XdgFolder(const char* variable, const std::string& home, const char* fallback) {
    const char* value = std::getenv(variable);
    // A relative or unset value is ignored, as the XDG base directory rules ask.
    if (value != nullptr && value[0] == '/') return value;
    return home + fallback;
}

// Lists the folder open at `dirFd` (which stays open), calling `entry` for each name.
template <typename Entry>
void List(int dirFd, Entry entry) {
    // Reopens "." because fdopendir takes the new descriptor and closedir closes it, which leaves
    // `dirFd` open for the caller.
    const int listed = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = listed < 0 ? nullptr : ::fdopendir(listed);
    if (!dir) {
        // fdopendir failed, so the descriptor it did not take is closed here.
        if (listed >= 0) ::close(listed);
        return;
    }
    while (const dirent* found = ::readdir(dir)) entry(std::string(found->d_name), found->d_type);
    ::closedir(dir);
}

// A folder inside the one open at `dirFd`, never through a link.
Fd OpenSub(int dirFd, const char* name) {
    // With O_NOFOLLOW and O_DIRECTORY, a link or a non-folder fails and gives an empty Fd.
    return Fd(::openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

// The folder at `path`, walked as every change is, opened for listing; nothing when it is missing.
Fd OpenWalked(const std::string& path, Cleaned& out) {
    walk::Place place;
    if (Result r = walk::Walk(path, "Cannot open", place); !r) {
        out.problems.push_back(r.reason());
        return Fd();
    }
    // A missing folder is not a problem: there is nothing in it to clean.
    if (!place.exists()) return Fd();
    if (!S_ISDIR(place.st.st_mode)) {
        out.problems.push_back("Cannot open \"" + path + "\": it is not a folder");
        return Fd();
    }
    Fd fd(walk::OpenFolder(place.self.get()));
    if (!fd) out.problems.push_back(files::Failure("Cannot open", path, errno).reason());
    return fd;
}

// Removes `name` from the folder open at `dirFd` when it is still the file `seen` found there.
void RemoveEntry(int dirFd, const std::string& name, const struct stat& seen,
                 const std::string& shown, Cleaned& out) {
    walk::Place place;
    const std::string path = shown + "/" + name;
    // The name is walked again from `dirFd` at removal time, so the check below compares what is
    // there now against what was read.
    Result r = walk::Walk(name, "Cannot remove", place, walk::Missing::kStop, 0777, dirFd, shown);
    // A different inode or device means the file was swapped after it was read, so it stays.
    if (r && place.exists() && (place.st.st_ino != seen.st_ino || place.st.st_dev != seen.st_dev)) {
        r = Result::Fail("Cannot remove \"" + path + "\": it was replaced meanwhile");
    }
    // An entry that is already gone still counts as removed.
    if (r && place.exists()) r = files_at::Remove(place, path);
    if (r) {
        ++out.removed;
    } else {
        out.problems.push_back(r.reason());
    }
}

// Opens a regular file of a listed folder for reading; -1 for anything else.
int OpenRegular(int dirFd, const std::string& name, struct stat& st) {
    const int fd =
        ::openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return -1;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool EndsWith(const std::string& text, std::string_view tail) {
    // The name must be strictly longer than the tail, so a file named just ".png" does not count.
    return text.size() > tail.size() && std::string_view(text).ends_with(tail);
}

// May name a regular file (a file system that does not say is asked later).
bool MaybeFile(unsigned char type) { return type == DT_REG || type == DT_UNKNOWN; }

void CleanThumbnailFolder(int dirFd, const std::string& shown, FolderMatcher& matcher,
                          Cleaned& out) {
    std::string head, piece;
    List(dirFd, [&](const std::string& name, unsigned char type) {
        if (!MaybeFile(type) || !EndsWith(name, ".png")) return;
        struct stat st {};
        const Fd fd(OpenRegular(dirFd, name, st));
        if (!fd) return;
        head.resize(kPngPrefetch);
        const ssize_t n = ::pread(fd.get(), head.data(), head.size(), 0);
        // A failed read leaves `head` empty, so ThumbnailUri finds no signature.
        head.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
        const auto read = [&](std::size_t offset, std::size_t size) -> std::string_view {
            // A range inside the prefetch is served from `head`; otherwise it is read into
            // `piece`, and the next such read overwrites that view.
            if (offset + size <= head.size()) return std::string_view(head).substr(offset, size);
            piece.resize(size);
            const ssize_t got = ::pread(fd.get(), piece.data(), size, static_cast<off_t>(offset));
            return std::string_view(piece).substr(0, got > 0 ? static_cast<std::size_t>(got) : 0);
        };
        const std::optional<std::string> uri = formats::ThumbnailUri(read);
        if (!uri) return;
        const std::optional<std::string> path = formats::PathOfFileUri(*uri);
        // `st` from the open is passed on, so only that same file is removed.
        if (path && matcher.Covers(*path)) RemoveEntry(dirFd, name, st, shown, out);
    });
}

// The freedesktop thumbnail cache: each size's folder, and each program's folder of failures.
void CleanThumbnails(const std::string& cache, FolderMatcher& matcher, Cleaned& out) {
    const std::string root = cache + "/thumbnails";
    const Fd thumbnails = OpenWalked(root, out);
    if (!thumbnails) return;
    for (const char* size : {"normal", "large", "x-large", "xx-large"}) {
        if (const Fd sub = OpenSub(thumbnails.get(), size)) {
            CleanThumbnailFolder(sub.get(), root + "/" + size, matcher, out);
        }
    }
    const Fd failures = OpenSub(thumbnails.get(), "fail");
    if (!failures) return;
    List(failures.get(), [&](const std::string& name, unsigned char type) {
        // `fail` holds one folder per program; "." and "..", and entries known not to be folders,
        // are skipped.
        if (name == "." || name == ".." || (type != DT_DIR && type != DT_UNKNOWN)) return;
        if (const Fd sub = OpenSub(failures.get(), name.c_str())) {
            CleanThumbnailFolder(sub.get(), root + "/fail/" + name, matcher, out);
        }
    });
}

// KDE's RecentDocuments: one .desktop file per document.
void CleanRecentDocuments(const Places& places, FolderMatcher& matcher, Cleaned& out) {
    const std::string folder = places.data + "/RecentDocuments";
    const Fd dir = OpenWalked(folder, out);
    if (!dir) return;
    List(dir.get(), [&](const std::string& name, unsigned char type) {
        if (!MaybeFile(type) || !EndsWith(name, ".desktop")) return;
        struct stat st {};
        const Fd fd(OpenRegular(dir.get(), name, st));
        // A file over 64 KiB is skipped without a problem.
        if (!fd || static_cast<std::size_t>(st.st_size) > kDesktopLimit) return;
        std::string text(static_cast<std::size_t>(st.st_size), '\0');
        const ssize_t n = ::pread(fd.get(), text.data(), text.size(), 0);
        // A short read, as when the file shrank meanwhile, skips the file.
        if (n != static_cast<ssize_t>(text.size())) return;
        const std::optional<std::string> path = formats::RecentDocumentPath(text, places.home);
        if (path && matcher.Covers(*path)) RemoveEntry(dir.get(), name, st, folder, out);
    });
}

bool SameFile(const struct stat& a, const struct stat& b) {
    // A rewrite in place changes the size or the nanosecond mtime, even when inode and device
    // stay.
    return a.st_ino == b.st_ino && a.st_dev == b.st_dev && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

// Reads recently-used.xbel and what it would be without the matching bookmarks; nothing when
// there is nothing to remove or the file cannot be read or understood.
std::optional<formats::Stripped> StripXbel(const std::string& path, walk::Place& place,
                                           FolderMatcher& matcher, Cleaned& out) {
    if (Result r = walk::Walk(path, "Cannot read", place); !r) {
        out.problems.push_back(r.reason());
        return std::nullopt;
    }
    if (!place.exists()) return std::nullopt;
    const FileBytes read = files_at::Read(place, path, kXbelLimit);
    if (!read) {
        out.problems.push_back(read.result.reason());
        return std::nullopt;
    }
    std::optional<formats::Stripped> stripped = formats::StripBookmarks(
        read.bytes, [&](const std::string& file) { return matcher.Covers(file); });
    if (!stripped) {
        out.problems.push_back("\"" + path +
                               "\" is not a whole bookmark file; it is left as it is");
        return std::nullopt;
    }
    // When nothing is covered, CleanXbel takes no lock and writes nothing.
    if (stripped->removed == 0) return std::nullopt;
    return stripped;
}

// GTK's and KIO's recent files. Read once without the lock, which is taken only when something
// is to go; then read again under it, so that no other writer's change is lost.
void CleanXbel(const std::string& data, FolderMatcher& matcher, Cleaned& out) {
    const std::string path = data + "/recently-used.xbel";
    walk::Place place;
    // The first pass runs unlocked and ends the work when nothing is to go or reading fails.
    if (!StripXbel(path, place, matcher, out)) return;
    const Fd folder(walk::OpenFolder(place.given.folder.get()));
    if (!folder) {
        out.problems.push_back(files::Failure("Cannot open", data, errno).reason());
        return;
    }
    // The lock is taken in the file's own folder and held until CleanXbel returns.
    const KioLock lock(folder.get(), place.given.name, path);
    if (!lock.result()) {
        out.problems.push_back(lock.result().reason());
        return;
    }
    // The second read under the lock refills `place`, so SameFile below compares against this read
    // and not the first.
    const std::optional<formats::Stripped> stripped = StripXbel(path, place, matcher, out);
    if (!stripped) return;
    // GTK writes without the lock: a file replaced since it was read is left for the next start.
    struct stat now {};
    // The target folder and name are where the walk resolved the file.
    if (::fstatat(place.target.folder.get(), place.target.name.c_str(), &now,
                  AT_SYMLINK_NOFOLLOW) != 0 ||
        !SameFile(now, place.st)) {
        out.problems.push_back("\"" + path + "\" changed while it was being cleaned");
        return;
    }
    if (Result r = files_at::Replace(place, path, stripped->bytes, 0600, ModeRule::kAlwaysNew);
        !r) {
        out.problems.push_back(r.reason());
        return;
    }
    // Counted only once the replacement has succeeded.
    out.removed += stripped->removed;
}

}  // namespace

Places UserPlaces() {
    Places places;
    const char* home = std::getenv("HOME");
    // HOME is used only when it is absolute; otherwise the home folder comes from the password
    // entry of the effective user, and stays empty if that lookup fails.
    if (home != nullptr && home[0] == '/') {
        places.home = home;
    } else {
        struct passwd entry {};
        struct passwd* found = nullptr;
        char buffer[4096];
        if (::getpwuid_r(::geteuid(), &entry, buffer, sizeof buffer, &found) == 0 && found) {
            places.home = found->pw_dir;
        }
    }
    places.data = XdgFolder("XDG_DATA_HOME", places.home, "/.local/share");
    places.cache = XdgFolder("XDG_CACHE_HOME", places.home, "/.cache");
    return places;
}

std::string MatchKey(std::string_view path) {
    // An empty or relative path gives an empty key, which FolderMatcher treats as no key.
    if (path.empty() || path[0] != '/') return {};
    std::string key;
    for (const char c : path) {
        // Runs of slashes become one and trailing ones go: "//a///b/" gives "/a/b", and "/" gives
        // an empty key.
        if (c == '/' && !key.empty() && key.back() == '/') continue;
        key += c;
    }
    while (!key.empty() && key.back() == '/') key.pop_back();
    return key;
}

bool LeadsTo(const std::string& path, std::uint64_t device, std::uint64_t inode) {
    walk::Place place;
    // True only when the walk succeeds and finds an object with exactly that device and inode.
    return walk::Walk(path, "Cannot open", place) && place.exists() &&
           static_cast<std::uint64_t>(place.st.st_dev) == device &&
           static_cast<std::uint64_t>(place.st.st_ino) == inode;
}

Cleaned Forget(FolderMatcher& matcher, const Places& places) {
    Cleaned out;
    // With no folders to match, no file is touched.
    if (matcher.empty()) return out;
    if (!places.data.empty()) {
        CleanXbel(places.data, matcher, out);
        CleanRecentDocuments(places, matcher, out);
    }
    if (!places.cache.empty()) CleanThumbnails(places.cache, matcher, out);
    return out;
}

}  // namespace hn::recent
