#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "common/result.h"

// File services that differ by platform; one implementation per platform is linked.
//
// Every file is opened without blocking and must turn out to be a regular file of sane size, so a
// planted FIFO, device or huge file is refused with a reason instead of hanging or eating memory.
// Writes go through symbolic links to their target; a link to nothing is refused. A link is
// followed only when it belongs to the user or to root (on Windows: the user, Administrators or
// SYSTEM), and a file is written, replaced or removed only when it is the user's own regular file
// with one link.
namespace hn {

// Largest file read unless the caller sets a tighter limit.
inline constexpr std::size_t kReadLimit = std::size_t{1} << 30;

// Whether a replaced file keeps its permission bits or always gets the ones asked for.
enum class ModeRule { kKeepOld, kAlwaysNew };

// Replaces `path` with `bytes` so that readers see either the old file or the new one, never a
// mix: an unnamed file is written and flushed, given a name beside the target that no other writer
// can pick, and renamed over it. The old file's owner and permission bits are kept (with
// kAlwaysNew the bits become `newMode`); a new file gets `newMode`, masked by umask. A file the
// user may not write is not replaced. Leftovers of writers that died are removed afterwards.
Result WriteFileAtomically(const std::string& path, std::string_view bytes, unsigned newMode = 0666,
                           ModeRule rule = ModeRule::kKeepOld);

// Opens `path` (created with `newMode` when missing), hands `tail` the bytes as read and appends
// what it returns, flushed to disk. Returning nothing leaves the file as it was; so does a failed
// write, cut back to its old length.
Result AppendToFile(const std::string& path,
                    const std::function<std::string(std::string_view)>& tail,
                    unsigned newMode = 0666, std::size_t limit = kReadLimit);

// Creates an empty file, readable by the user alone, when `path` does not exist; an existing file
// is left untouched.
Result CreateFileIfMissing(const std::string& path);

// A file's bytes, or why they could not be read.
struct FileBytes {
    std::string bytes;
    Result result = Result::Ok();
    explicit operator bool() const { return result.ok(); }
};

// The whole file; refused when it cannot be read, is not a regular file or holds more than
// `limit` bytes.
FileBytes ReadWholeFile(const std::string& path, std::size_t limit = kReadLimit);

// Removes the file at `path`, which is not a link, under the same rules as a write.
Result RemoveFile(const std::string& path);

// True when nothing exists at `path`, not even a dangling link.
bool IsAbsent(const std::string& path);

// Folder that holds the running executable, without a trailing separator.
std::string ProgramFolder();

// The platform's path separator: '/' on POSIX, '\\' on Windows.
char PathSeparator();
// The part of `path` that names the file system's root and is walked as one element
// ("/" for an absolute POSIX path); empty where the first element is the drive itself.
std::string RootPrefix(const std::string& path);

// Calls `level` for each level of `path` from the top down (the root first, where there is one),
// each time with the path up to that level, until one fails. Empty elements are kept.
Result ForEachFolderLevel(const std::string& path,
                          const std::function<Result(const std::string& level)>& level);
// Creates `folder` and any missing parents, readable by the user alone (0700 on POSIX); an
// existing folder of the user's that others may read or enter is tightened to 0700, and another
// user's is refused.
Result MakePrivateFolder(const std::string& folder);

// True for a character that separates a path's parts: '/' on POSIX, '/' and '\\' on Windows.
bool IsPathSeparator(char c);

// Text of an OS error code, for messages.
std::string SystemErrorText(int code);

}  // namespace hn
