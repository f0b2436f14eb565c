#pragma once

#include <string>

#include "common/result.h"
#include "common/walk_posix.h"

namespace hn::walk {

// A folder no one but the user may enter, for locks and sockets that another user must not be able
// to take or answer: one shared with others would let them hold the user's changes for ever.
struct RuntimeFolder {
    Fd fd;             // O_PATH descriptor of the folder
    std::string path;  // for messages and for what needs a path
};

// `$XDG_RUNTIME_DIR` when it is the user's own folder, not a link, with mode 0700; else
// `$XDG_CACHE_HOME/hidenooks/runtime` (by default `~/.cache/hidenooks/runtime`), made with mode
// 0700 where missing and checked the same way. Without one the reason reads
// "\"<folder>\" cannot be used: <why>."
Result FindRuntimeFolder(RuntimeFolder& folder);

}  // namespace hn::walk
