/*
 * Tests editing of a `.hidden` name list. The text functions WithHiddenName and WithoutHiddenName
 * are checked on raw contents, CanListHiddenName on which names are allowed, and the file
 * functions on a sandbox folder's `.hidden` file. A line matches a name only when it equals the
 * name exactly; lines with extra spaces or a longer name are left alone.
 */
#include "folders/hidden_names.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/sandbox.h"

namespace hn {
namespace {

struct EditCase {
    const char* content;
    const char* name;
    const char* added;
    const char* removed;
};

TEST(HiddenNames, EditsOnlyTheNamedLine) {
    // Adding appends "name\n", first ending an unterminated last line ("x" becomes "x\na\n"). A
    // line already present leaves the text as it is. Removing drops every exact copy and keeps
    // blank and near-matching lines.
    const EditCase cases[] = {
        {"", "a", "a\n", ""},
        {"a\n", "a", "a\n", ""},
        {"x\ny\n", "a", "x\ny\na\n", "x\ny\n"},
        {"x\na\ny\na\n", "a", "x\na\ny\na\n", "x\ny\n"},
        {"x", "a", "x\na\n", "x"},
        {"ab\n a\na \n", "a", "ab\n a\na \na\n", "ab\n a\na \n"},
        {"\n\nx\n", "x", "\n\nx\n", "\n\n"},
    };
    for (const EditCase& c : cases) {
        EXPECT_EQ(WithHiddenName(c.content, c.name), c.added) << c.content;
        EXPECT_EQ(WithoutHiddenName(c.content, c.name), c.removed) << c.content;
    }
}

TEST(HiddenNames, OnlyPlainNamesCanBeListed) {
    for (const char* ok : {"a", "Letters", " spaced ", "\xff\xfe"})
        EXPECT_TRUE(CanListHiddenName(ok));
    // The empty name, "." and "..", and names with a slash or LF are refused; spaces and high
    // bytes are allowed.
    for (const char* bad : {"", ".", "..", "a/b", "a\nb"}) EXPECT_FALSE(CanListHiddenName(bad));
}

TEST(HiddenListFile, HidingAppendsOneLineAndRevealingDropsEveryCopy) {
    struct Case {
        const char* before;  // nullptr: no list yet
        bool hide;
        const char* after;  // nullptr: no list left
    };
    // Hiding a name already listed, even on an unterminated last line, leaves the file as it is.
    // Revealing adds a missing final LF ("x\nNook\ny\nNook" becomes "x\ny\n"). Removing the only
    // line deletes the file, and revealing with no file succeeds and leaves none.
    const Case cases[] = {
        {nullptr, true, "Nook\n"},
        {"x", true, "x\nNook\n"},
        {"x\r\nNook\n", true, "x\r\nNook\n"},
        {"Nook\n", true, "Nook\n"},
        {"Nook", true, "Nook"},
        {"Nook2\n Nook\n", true, "Nook2\n Nook\nNook\n"},
        {"x\nNook\ny\nNook", false, "x\ny\n"},
        {"x\n", false, "x\n"},
        {"Nook\n", false, nullptr},
        {nullptr, false, nullptr},
    };
    for (const Case& c : cases) {
        test::Sandbox sandbox;
        const std::string file = sandbox.path(".hidden");
        if (c.before) test::WriteFile(file, c.before);
        const Result result = c.hide ? ListHiddenName(sandbox.path(), "Nook")
                                     : UnlistHiddenName(sandbox.path(), "Nook");
        const std::string label =
            std::string(c.before ? c.before : "(none)") + (c.hide ? " +" : " -");
        ASSERT_TRUE(result.ok()) << label << ": " << result.reason();
        EXPECT_EQ(std::filesystem::exists(file), c.after != nullptr) << label;
        if (c.after) {
            EXPECT_EQ(test::ReadFile(file), c.after) << label;
        }
        // The name counts as listed only when a file remains and WithoutHiddenName would change
        // its contents.
        EXPECT_EQ(IsHiddenNameListed(sandbox.path(), "Nook"),
                  c.after && WithoutHiddenName(c.after, "Nook") != c.after)
            << label;
    }
}

TEST(HiddenListFile, OnlyPlainNamesAreWritten) {
    test::Sandbox sandbox;
    for (const char* bad : {"", "..", "a/b", "a\nb"}) {
        EXPECT_FALSE(ListHiddenName(sandbox.path(), bad).ok()) << bad;
    }
    // Refused names must not create the list file.
    EXPECT_FALSE(std::filesystem::exists(sandbox.path(".hidden")));
}

}  // namespace
}  // namespace hn
