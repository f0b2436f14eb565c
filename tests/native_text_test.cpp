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

// A name is kept only when the code page has each of its characters: a look-alike (best fit) or a
// question mark in its place would store, hide and look for another folder.
TEST(NativeSpells, OnlyWhatTheCodePageHolds) {
    struct Case {
        const char* utf8;
        bool cp1252;  // POSIX keeps every name as its bytes
    };
    const Case cases[] = {
        {"", true},
        {"C:\\Users\\Ann\\Documents", true},
        {"Caf\u00e9 Gr\u00f6\u00dfe \u20ac \u0178?", true},
        {"Documents\\\u0422\u0430\u0439\u043d\u0438\u043a", false},  // Cyrillic
        {"\u0100dam", false},                                        // best fit: "Adam"
        {"\u221e", false},                                           // best fit: "8"
        {"\u4e2d\u6587", false},
        {"smile \U0001f600", false},  // a surrogate pair
        {"bad \xff byte", false},     // not UTF-8
    };
    const unsigned page = test::AnsiCodePage();
    if (test::OnWindows() && page != 1252) GTEST_SKIP() << "needs code page 1252, not " << page;
    for (const Case& c : cases) {
        EXPECT_EQ(NativeSpells(c.utf8), !test::OnWindows() || c.cp1252) << c.utf8;
    }
    EXPECT_EQ(NativeEncodingName(), test::OnWindows() ? "code page 1252" : "UTF-8");
}

}  // namespace
}  // namespace hn
