/*
 * Picks the folder for the user's locks and sockets: $XDG_RUNTIME_DIR when the walk reaches it as
 * a folder of the user's own with mode 0700, else a cache folder built one level at a time below
 * the cache home. Each level is made with mkdirat, reopened with O_PATH and O_NOFOLLOW and checked
 * by Unfit, so the descriptor handed back is the folder that was checked. Every failure passes
 * through Cannot, which names the folder that was wanted.
 */
#include "common/runtime_folder_posix.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "common/platform_files.h"

namespace hn::walk {
namespace {

// Each level's test in Unfit: kFolder accepts any owner, for a cache home that may be shared,
// while kOwn and kPrivate add the owner and then the mode test.
enum class Need {
    kFolder,   // any folder the walk may reach
    kOwn,      // the user's own folder, not a link
    kPrivate,  // and no one else may enter it
};

// Permission bits only, with the file type dropped: a folder of mode 040755 gives "0755".
std::string Octal(mode_t mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

// Why a folder with `st` does not meet `need`, or nothing when it does.
std::string Unfit(const struct stat& st, Need need) {
    if (S_ISLNK(st.st_mode)) return "it is a symbolic link";
    if (!S_ISDIR(st.st_mode)) return "it is not a folder";
    if (need == Need::kFolder) return {};
    if (st.st_uid != ::geteuid()) return "it belongs to " + OwnerName(st.st_uid);
    // The set-group-ID bit a parent passes on opens the folder to no one.
    if (need == Need::kPrivate && (st.st_mode & 0777) != 0700) {
        return "its mode is " + Octal(st.st_mode) + ", not 0700";
    }
    return {};
}

Result Cannot(const std::string& path, const std::string& why) {
    return Result::Fail("\"" + path + "\" cannot be used: " + why + ".");
}

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string() : value;
}

std::string CacheHome() {
    // A relative value is ignored and HOME is tried next; the passwd entry is used only when HOME
    // too is empty or relative.
    const std::string cache = Env("XDG_CACHE_HOME");
    if (!cache.empty() && cache[0] == '/') return cache;
    std::string home = Env("HOME");
    if (home.empty() || home[0] != '/') {
        struct passwd entry {};
        struct passwd* found = nullptr;
        char buffer[4096];
        if (::getpwuid_r(::geteuid(), &entry, buffer, sizeof buffer, &found) == 0 && found &&
            found->pw_dir) {
            home = found->pw_dir;
        }
    }
    return home + "/.cache";
}

// The folder `name` in `parent`, made first when missing; `shown` names it.
Result Level(int parent, const std::string& name, const std::string& shown, Need need, Fd& level) {
    // An existing folder is not an error, but it must then pass the same checks as a new one, so
    // the 0700 here only counts for a folder made now.
    if (::mkdirat(parent, name.c_str(), 0700) != 0 && errno != EEXIST) {
        return Result::Fail("cannot make \"" + shown + "\": " + SystemErrorText(errno));
    }
    level = Fd(::openat(parent, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {};
    if (!level || ::fstat(level.get(), &st) != 0) {
        return Result::Fail("cannot open \"" + shown + "\": " + SystemErrorText(errno));
    }
    if (std::string why = Unfit(st, need); !why.empty()) {
        // A kPrivate failure stays bare because the caller's Cannot already names that same
        // folder.
        return Result::Fail(need == Need::kPrivate ? why : "\"" + shown + "\": " + why);
    }
    return Result::Ok();
}

Result Given(const std::string& path, RuntimeFolder& folder) {
    Place place;
    if (Result r = Walk(path, "cannot reach", place); !r) return Cannot(path, r.reason());
    if (!place.exists()) return Cannot(path, SystemErrorText(ENOENT));
    // The walk follows a last name that is a link; the name itself must be the folder.
    if (place.given.shown != place.target.shown) return Cannot(path, "it is a symbolic link");
    if (std::string why = Unfit(place.st, Need::kPrivate); !why.empty()) return Cannot(path, why);
    folder = {std::move(place.self), path};
    return Result::Ok();
}

Result Fallback(RuntimeFolder& folder) {
    const std::string cache = CacheHome();
    const std::string own = cache + "/hidenooks/runtime";
    Place place;
    // When the cache home is missing, place.target holds the folder above it and its name, and
    // Level makes it there.
    if (Result r = Walk(cache, "cannot reach", place); !r) return Cannot(own, r.reason());
    Fd level;
    if (place.exists()) {
        if (std::string why = Unfit(place.st, Need::kFolder); !why.empty()) {
            return Cannot(own, "\"" + cache + "\": " + why);
        }
        level = std::move(place.self);
    } else if (Result r = Level(place.target.folder.get(), place.target.name, place.target.shown,
                                Need::kFolder, level);
               !r) {
        return Cannot(own, r.reason());
    }
    Fd program;
    // This level must be the user's own but may be open to others; only the runtime level below it
    // must be 0700.
    if (Result r = Level(level.get(), "hidenooks", cache + "/hidenooks", Need::kOwn, program); !r) {
        return Cannot(own, r.reason());
    }
    Fd runtime;
    if (Result r = Level(program.get(), "runtime", own, Need::kPrivate, runtime); !r) {
        return Cannot(own, r.reason());
    }
    folder = {std::move(runtime), own};
    return Result::Ok();
}

}  // namespace

Result FindRuntimeFolder(RuntimeFolder& folder) {
    const std::string runtime = Env("XDG_RUNTIME_DIR");
    // A failure of $XDG_RUNTIME_DIR is dropped with its reason, and only the fallback's result
    // reaches the caller.
    if (!runtime.empty() && runtime[0] == '/' && Given(runtime, folder)) return Result::Ok();
    return Fallback(folder);
}

}  // namespace hn::walk
