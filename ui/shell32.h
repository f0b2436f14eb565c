#pragma once

#include <cstdint>
#include <string>

// The Windows shell's folder picker and open action (shell32). The Linux program uses its window
// toolkit's picker and the desktop's file manager instead, so this seam has no POSIX side.
namespace hn::shell {

using Window = std::uintptr_t;  // native handle of the owner window; 0 for none

// Shows the picker titled "Please select a folder:" over `owner`. The chosen folder's path in
// UTF-8, so that a name outside the ANSI code page comes back as it is (a drive root keeps its
// backslash), or empty on cancel or when the choice has no file-system path.
std::string BrowseForFolder(Window owner);

// Opens an existing directory in the shell's file browser. Anything else (a file, a missing path)
// is not handed to the shell, whose "open" would run a program. True when it was handed on.
bool OpenFolder(Window owner, const std::string& path);

}  // namespace hn::shell
