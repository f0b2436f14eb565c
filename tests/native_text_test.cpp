#include "common/native_text.h"

#include <gtest/gtest.h>

#include "tests/platform_expect.h"

namespace hn {
namespace {

// Code page 1252 under Wine and on western Windows; UTF-8 kept as it is on POSIX.
TEST(NativeToUtf8, ReadsTheProgramsEncoding) {
    struct Case {
        const char* text;
        const char* posix;
        const char* cp1252;
    };
    const Case cases[] = {
        {"", "", ""},
        {"plain C:\\Docs", "plain C:\\Docs", "plain C:\\Docs"},
        {"caf\xe9 \xc0 \xff", "caf\xe9 \xc0 \xff", "café À ÿ"},
        {"\x80 \x9f", "\x80 \x9f", "€ Ÿ"},
        {"caf\xc3\xa9", "café", "cafÃ©"},
    };
    const unsigned page = test::AnsiCodePage();
    if (test::OnWindows() && page != 1252) GTEST_SKIP() << "needs code page 1252, not " << page;
    for (const Case& c : cases) {
        EXPECT_EQ(NativeToUtf8(c.text), test::OnWindows() ? c.cp1252 : c.posix) << c.text;
    }
}

}  // namespace
}  // namespace hn
