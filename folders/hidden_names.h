#pragma once

#include <string>
#include <string_view>

// The `.hidden` file that Linux file managers read: one name per line, each ended by LF.
namespace hn {

// `content` with `name` listed once; unchanged when it is already there. Other lines stay byte for
// byte; a last line without its LF gets one before the new name.
std::string WithHiddenName(std::string_view content, std::string_view name);
// `content` without any line equal to `name`; other lines stay byte for byte.
std::string WithoutHiddenName(std::string_view content, std::string_view name);
// True when `name` can be listed: not empty, no LF, no slash, not "." or "..".
bool CanListHiddenName(std::string_view name);

}  // namespace hn
