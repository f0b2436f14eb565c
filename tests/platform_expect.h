#pragma once

#include <cstdint>
#include <string>

#include "common/platform_files.h"
#include "folders/attributes.h"

// What a test may expect where the back ends knowingly differ.
namespace hn::test {

inline bool OnWindows() { return PathSeparator() == '\\'; }

// True for the Windows build running under Wine rather than on Windows itself.
bool UnderWine();

// The ANSI code page the Windows build keeps its texts in; 0 on POSIX, where texts are UTF-8.
unsigned AnsiCodePage();
// A UTF-8 text as the program keeps it, in the code page on Windows: what a window would pass on.
std::string ProgramText(const std::string& utf8);

// The settable attribute bits of `path` as the Linux layer keeps them in user.DOSATTRIB ("0x6"),
// or "" when it keeps none; on Windows the same text is made from the attribute word.
std::string DosAttrib(const std::string& path);

// The word of a file just written: Windows marks new files for archiving.
inline std::uint32_t NewFileWord() { return OnWindows() ? attr::kArchive : attr::kNormal; }

}  // namespace hn::test
