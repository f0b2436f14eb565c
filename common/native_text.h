#pragma once

#include <string>

// The encoding the program keeps its texts in: UTF-8 on POSIX, the ANSI code page on Windows,
// where the data file, the settings and the older password values use it.
namespace hn {

// `text` in the program's encoding, as UTF-8. Bytes the encoding does not define are kept as
// they are on POSIX, and become the code page's own mapping on Windows.
std::string NativeToUtf8(const std::string& text);

// True when the program's encoding spells every character of `utf8` as itself: always on POSIX,
// where text is kept as it is; on Windows only when the ANSI code page has each character, with
// no look-alike or question mark standing in. Malformed UTF-8 is not spelled.
bool NativeSpells(const std::string& utf8);
// The program's encoding, named for the user ("code page 1252").
std::string NativeEncodingName();

}  // namespace hn
