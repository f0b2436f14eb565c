#pragma once

#include <string>
#include <string_view>

namespace hn {

// Leading and trailing spaces (code 32) removed, nothing else.
std::string Trim(std::string_view text);

// What ShownText escapes besides bytes that are not UTF-8 and the backslash.
enum class Escape {
    Bytes,     // nothing else: the windows, which draw control characters harmlessly
    Controls,  // also C0 (tab and line end included), DEL and C1: a terminal would obey them
    Lines,     // as Controls, but a line end (\n) is kept, for text of several lines
};

// UTF-8 text as it is shown, never parsed back: each byte that is not part of well-formed UTF-8
// (and, as `escape` says, each byte of a control character) shows as \xFF, and a backslash as
// \\, so that two different texts never look alike; on Windows, whose names never hold a
// backslash, it is left as it is. The result is well-formed UTF-8.
std::string ShownText(std::string_view utf8, Escape escape = Escape::Controls);

}  // namespace hn
