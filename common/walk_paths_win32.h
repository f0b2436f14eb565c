#pragma once

#include <windows.h>

#include <cstddef>
#include <string>

// The names a Windows walk starts from and the targets of the links it follows.
namespace hn::walk {

// Splits a full path into the root that is opened by name (a drive, a share, a volume) and the
// rest, which is walked. Both come back in the "\\?\" form.
bool SplitRoot(const std::wstring& full, std::wstring& root, std::wstring& rest);

// The root as a user writes it.
std::string ShownRoot(const std::wstring& root);

// The substitute name in the reparse data of a junction or symbolic link (as
// FSCTL_GET_REPARSE_POINT gives it), and whether it is relative to the link's folder; false when
// the data is of another kind or does not hold together.
bool ParseTarget(const BYTE* data, std::size_t size, std::wstring& target, bool& relative);

// The target of a junction or symbolic link held open, and whether it is relative to its folder.
bool ReadTarget(HANDLE link, std::wstring& target, bool& relative);

}  // namespace hn::walk
