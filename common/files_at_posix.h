#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "common/platform_files.h"
#include "common/walk_posix.h"

// The file services of platform_files.h, acting on what a walk found: through the descriptor of the
// folder that holds the file, never through its path again. `path` names the file in messages.
// Only a regular file of the user's own with one link is written, replaced or removed
// (walk::MayWrite); a new file is created where none is.
namespace hn::files_at {

FileBytes Read(const walk::Place& place, const std::string& path, std::size_t limit);

Result Append(const walk::Place& place, const std::string& path,
              const std::function<std::string(std::string_view)>& tail, unsigned newMode,
              std::size_t limit);

Result Replace(const walk::Place& place, const std::string& path, std::string_view bytes,
               unsigned newMode, ModeRule rule);

// Removes the file `place` names; a link found in its place is left alone and refused.
Result Remove(const walk::Place& place, const std::string& path);

// Opens the file `place` found, checked to be a regular file before and after it is opened, with
// `flags` (O_NOFOLLOW and O_NONBLOCK added); -1 with `result` set when it cannot be.
int OpenFound(const walk::Place& place, const std::string& what, const std::string& path, int flags,
              Result& result);

}  // namespace hn::files_at
