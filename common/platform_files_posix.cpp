/*
 * Implements the platform file services on POSIX in two steps: walk::Walk first resolves the path
 * into a walk::Place, and that place is then handed to the files_at operation that does the work.
 * Writes, appends, creation, reads and removal all follow this order, each passing its own verb
 * for failure messages. MakePrivateFolder walks with creation enabled and then checks the
 * resulting entry's type, owner and permission bits itself.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "common/files_at_posix.h"
#include "common/platform_files.h"
#include "common/platform_files_common.h"
#include "common/walk_posix.h"

namespace hn {

Result WriteFileAtomically(const std::string& path, std::string_view bytes, unsigned newMode,
                           ModeRule rule) {
    walk::Place place;
    if (Result r = walk::Walk(path, "Cannot write", place); !r) return r;
    return files_at::Replace(place, path, bytes, newMode, rule);
}

Result AppendToFile(const std::string& path,
                    const std::function<std::string(std::string_view)>& tail, unsigned newMode,
                    std::size_t limit) {
    walk::Place place;
    if (Result r = walk::Walk(path, "Cannot open", place); !r) return r;
    return files_at::Append(place, path, tail, newMode, limit);
}

Result CreateFileIfMissing(const std::string& path) {
    walk::Place place;
    if (Result r = walk::Walk(path, "Cannot open", place); !r) return r;
    // Reuses Append with a tail that adds nothing, so an existing file keeps its bytes and a
    // missing one is created with 0600.
    return files_at::Append(
        place, path, [](std::string_view) { return std::string(); }, 0600, kReadLimit);
}

FileBytes ReadWholeFile(const std::string& path, std::size_t limit) {
    walk::Place place;
    FileBytes out;
    // A walk failure is returned inside FileBytes with empty bytes; on success the read's own
    // FileBytes is returned.
    if (out.result = walk::Walk(path, "Cannot open", place); !out.result) return out;
    return files_at::Read(place, path, limit);
}

Result RemoveFile(const std::string& path) {
    walk::Place place;
    if (Result r = walk::Walk(path, "Cannot remove", place); !r) return r;
    return files_at::Remove(place, path);
}

bool IsAbsent(const std::string& path) {
    struct stat st {};
    // lstat makes a dangling link count as present, and any error other than ENOENT, such as
    // EACCES, also reports not absent.
    return ::lstat(path.c_str(), &st) != 0 && errno == ENOENT;
}

std::string ProgramFolder() {
    std::error_code ec;
    // Reads the /proc/self/exe link; when it cannot be read, "." stands for the program folder.
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return ".";
    return exe.parent_path().string();
}

char PathSeparator() { return '/'; }

bool IsPathSeparator(char c) { return c == '/'; }

std::string RootPrefix(const std::string& path) {
    return !path.empty() && path.front() == '/' ? "/" : std::string();
}

Result MakePrivateFolder(const std::string& folder) {
    const char* what = "Cannot create the folder";
    walk::Place place;
    if (Result r = walk::Walk(folder, what, place, walk::Missing::kCreate, 0700); !r) return r;
    if (!S_ISDIR(place.st.st_mode)) return files::Failure(what, folder, ENOTDIR);
    // An existing folder owned by another user is refused rather than tightened.
    if (place.st.st_uid != ::geteuid()) {
        return Result::Fail("Cannot use the folder \"" + folder + "\": it belongs to " +
                            walk::OwnerName(place.st.st_uid) +
                            "; a private folder is used only when it is yours");
    }
    // When the group and other bits are all clear the folder is already private; otherwise only
    // the bits are reset to 0700, through a descriptor opened from the walked handle.
    if ((place.st.st_mode & 077) == 0) return Result::Ok();
    const walk::Fd opened(walk::OpenFolder(place.self.get()));
    if (!opened || ::fchmod(opened.get(), 0700) != 0) {
        return Result::Fail("Cannot make \"" + folder + "\" private: " + SystemErrorText(errno));
    }
    return Result::Ok();
}

std::string SystemErrorText(int code) { return std::strerror(code); }

}  // namespace hn
