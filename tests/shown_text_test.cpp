#include <gtest/gtest.h>

#include "common/platform_files.h"
#include "common/text.h"

namespace hn {
namespace {

// What a terminal is given for a name or comment: nothing it would obey, nothing ambiguous, and
// ordinary text as it is.
TEST(ShownText, EscapesWhatATerminalWouldObey) {
    struct Case {
        std::string_view text;
        std::string_view controls;  // Escape::Controls
        std::string_view lines;     // Escape::Lines
        std::string_view bytes;     // Escape::Bytes
    };
    using namespace std::string_view_literals;
    const Case cases[] = {
        {"", "", "", ""},
        {"/srv/Photos 2024", "/srv/Photos 2024", "/srv/Photos 2024", "/srv/Photos 2024"},
        {"caf\u00e9 \u4e2d\u6587 \U0001f4c1", "caf\u00e9 \u4e2d\u6587 \U0001f4c1",
         "caf\u00e9 \u4e2d\u6587 \U0001f4c1", "caf\u00e9 \u4e2d\u6587 \U0001f4c1"},
        {"\x1b]0;title\x07", "\\x1B]0;title\\x07", "\\x1B]0;title\\x07", "\x1b]0;title\x07"},
        {"\x1b[2K", "\\x1B[2K", "\\x1B[2K", "\x1b[2K"},
        {"a\tb", "a\\x09b", "a\\x09b", "a\tb"},
        {"a\r\nb", "a\\x0D\\x0Ab", "a\\x0D\nb", "a\r\nb"},
        {"nul \0 end"sv, "nul \\x00 end", "nul \\x00 end", "nul \0 end"sv},
        {"\x01\x1f", "\\x01\\x1F", "\\x01\\x1F", "\x01\x1f"},
        {"del \x7f", "del \\x7F", "del \\x7F", "del \x7f"},
        {"csi \xc2\x9b", "csi \\xC2\\x9B", "csi \\xC2\\x9B", "csi \xc2\x9b"},
        {"c1 \xc2\x80 \xc2\x9f", "c1 \\xC2\\x80 \\xC2\\x9F", "c1 \\xC2\\x80 \\xC2\\x9F",
         "c1 \xc2\x80 \xc2\x9f"},
        {"nbsp \xc2\xa0", "nbsp \xc2\xa0", "nbsp \xc2\xa0", "nbsp \xc2\xa0"},
        {"a\xff", "a\\xFF", "a\\xFF", "a\\xFF"},
        {"lone \x9b", "lone \\x9B", "lone \\x9B", "lone \\x9B"},
        {"overlong \xc0\xaf", "overlong \\xC0\\xAF", "overlong \\xC0\\xAF", "overlong \\xC0\\xAF"},
        {"cut \xe2\x82", "cut \\xE2\\x82", "cut \\xE2\\x82", "cut \\xE2\\x82"},
        {"\xed\xa0\x80", "\\xED\\xA0\\x80", "\\xED\\xA0\\x80", "\\xED\\xA0\\x80"},
    };
    for (const Case& c : cases) {
        const std::string text(c.text);
        EXPECT_EQ(ShownText(text), c.controls) << text;
        EXPECT_EQ(ShownText(text, Escape::Lines), c.lines) << text;
        EXPECT_EQ(ShownText(text, Escape::Bytes), c.bytes) << text;
    }
}

// A backslash doubles where a name may hold one, so that a name spelt \x1B is not taken for the
// byte; on Windows it only separates a path's parts and is shown as it is.
TEST(ShownText, ABackslashDoublesWhereANameMayHoldOne) {
    const std::string shown = PathSeparator() == '\\' ? "C:\\x1B" : "C:\\\\x1B";
    for (const Escape escape : {Escape::Controls, Escape::Lines, Escape::Bytes}) {
        EXPECT_EQ(ShownText("C:\\x1B", escape), shown);
    }
}

}  // namespace
}  // namespace hn
