#pragma once

#include <string>

// The encoding the program keeps its texts in: UTF-8 on POSIX, the ANSI code page on Windows,
// where the data file, the settings and the older password values use it.
namespace hn {

// `text` in the program's encoding, as UTF-8. Bytes the encoding does not define are kept as
// they are on POSIX, and become the code page's own mapping on Windows.
std::string NativeToUtf8(const std::string& text);

}  // namespace hn
