#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "common/result.h"

// The `.hidden` file that Linux file managers read: one name per line, each ended by LF.
namespace hn {

// `content` with `name` listed once; unchanged when it is already there. Other lines stay byte for
// byte; a last line without its LF gets one before the new name.
std::string WithHiddenName(std::string_view content, std::string_view name);
// `content` without any line equal to `name`; other lines stay byte for byte.
std::string WithoutHiddenName(std::string_view content, std::string_view name);
// True when `name` can be listed: not empty, no LF, no slash, not "." or "..".
bool CanListHiddenName(std::string_view name);
// True when a whole line of `content` equals `name`.
bool HasHiddenName(std::string_view content, std::string_view name);
// What listing `name` appends to `content`: nothing when it is listed already.
std::string HiddenNameLine(std::string_view content, std::string_view name);
// Removes every line equal to `name` from `content` in place.
void DropHiddenName(std::string& content, std::string_view name);
// Far beyond any real folder's list; a bigger file is refused rather than read.
inline constexpr std::size_t kHiddenListLimit = std::size_t{64} << 20;

// The failure for a name CanListHiddenName refuses, in the list `file`.
Result NotPlainName(const std::string& file, std::string_view name);
// The `.hidden` file of `folder` ("" or "." for the current folder; a trailing slash is allowed).
std::string HiddenListFile(const std::string& folder);
// The changes below take the folder's lock (POSIX), so two of them never interleave, and act on
// the folder through the descriptor its one walk found.

// Lists `name` in the `.hidden` of `folder` by appending one line, so a crash can at most leave
// that line cut short; nothing changes when it is already listed. A name CanListHiddenName refuses
// is refused.
Result ListHiddenName(const std::string& folder, std::string_view name);
// Takes `name` off the `.hidden` of `folder`, rewriting it atomically; the file is removed when
// nothing is left in it (a link to it is kept and its target emptied).
Result UnlistHiddenName(const std::string& folder, std::string_view name);
// True when `name` is listed in the `.hidden` of `folder`.
bool IsHiddenNameListed(const std::string& folder, std::string_view name);

}  // namespace hn
