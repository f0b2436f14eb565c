// Where a Windows walk starts, and what it reads from a link: checked here on made-up data, since
// Wine cannot make junctions.
#include "common/walk_paths_win32.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/link_rules.h"

namespace hn::walk {
namespace {

TEST(SplitRoot, FindsTheRootOfEachForm) {
    struct Case {
        std::wstring full, root, rest;
    };
    for (const Case& c : {
             Case{L"C:\\Users\\me", L"\\\\?\\C:\\", L"\\Users\\me"},
             Case{L"c:\\", L"\\\\?\\c:\\", L"\\"},
             Case{L"\\\\?\\D:\\x", L"\\\\?\\D:\\", L"\\x"},
             Case{L"\\\\server\\share\\a\\b", L"\\\\?\\UNC\\server\\share\\", L"\\a\\b"},
             Case{L"\\\\server\\share", L"\\\\?\\UNC\\server\\share\\", L""},
             Case{L"\\\\?\\UNC\\server\\share\\a", L"\\\\?\\UNC\\server\\share\\", L"\\a"},
             Case{L"\\\\?\\Volume{1234}\\a", L"\\\\?\\Volume{1234}\\", L"\\a"},
         }) {
        std::wstring root;
        std::wstring rest;
        // The narrowing copy keeps ASCII paths readable as a failure label.
        ASSERT_TRUE(SplitRoot(c.full, root, rest)) << std::string(c.full.begin(), c.full.end());
        EXPECT_EQ(root, c.root);
        EXPECT_EQ(rest, c.rest);
    }
    // A device path, a server with no share, an empty server name and a relative path each lack a
    // root SplitRoot accepts.
    for (const std::wstring bad : {L"\\\\.\\CON", L"\\\\server", L"\\\\\\share", L"relative"}) {
        std::wstring root;
        std::wstring rest;
        EXPECT_FALSE(SplitRoot(bad, root, rest)) << std::string(bad.begin(), bad.end());
    }
    EXPECT_EQ(ShownRoot(L"\\\\?\\UNC\\server\\share\\"), "\\\\server\\share\\");
    EXPECT_EQ(ShownRoot(L"\\\\?\\C:\\"), "C:\\");
}

// Reparse data as the file system gives it: tag, lengths, then the substitute and print names.
std::vector<BYTE> Data(std::uint32_t tag, const std::wstring& target, std::uint32_t flags) {
    const std::wstring print = L"shown";
    const auto sub = static_cast<USHORT>(target.size() * sizeof(wchar_t));
    const auto printed = static_cast<USHORT>(print.size() * sizeof(wchar_t));
    // A mount-point header is tag, two zeroed words, then four USHORTs: substitute offset and
    // length, print offset and length. A symlink adds a 4-byte flags word, so its names start at
    // 20 instead of 16.
    const std::size_t names = tag == kTagSymlink ? 20 : 16;
    std::vector<BYTE> out(names + sub + printed);
    // Offsets count from the start of the name buffer. The print name sits right after the
    // substitute, so its offset equals the substitute's length.
    const USHORT lengths[4] = {0, sub, sub, printed};
    std::memcpy(out.data(), &tag, 4);
    std::memcpy(out.data() + 8, lengths, sizeof lengths);
    // Flags value 1 is what the third ParseTarget case expects to come back as relative.
    if (tag == kTagSymlink) std::memcpy(out.data() + 16, &flags, 4);
    std::memcpy(out.data() + names, target.data(), sub);
    std::memcpy(out.data() + names + sub, print.data(), printed);
    return out;
}

TEST(ParseTarget, ReadsJunctionsAndLinks) {
    struct Case {
        std::uint32_t tag;
        std::uint32_t flags;
        bool relative;
    };
    for (const Case& c : {Case{kTagMountPoint, 0, false}, Case{kTagSymlink, 0, false},
                          Case{kTagSymlink, 1, true}}) {
        const std::vector<BYTE> data = Data(c.tag, L"\\??\\C:\\Users\\victim", c.flags);
        std::wstring target;
        // Starting from the opposite of the expected value proves ParseTarget wrote the flag. This
        // includes mount points, which carry no flags word.
        bool relative = !c.relative;
        ASSERT_TRUE(ParseTarget(data.data(), data.size(), target, relative)) << c.tag;
        EXPECT_EQ(target, L"\\??\\C:\\Users\\victim");
        EXPECT_EQ(relative, c.relative);
    }
}

TEST(ParseTarget, RefusesDataThatDoesNotHoldTogether) {
    const std::vector<BYTE> good = Data(kTagMountPoint, L"\\??\\C:\\x", 0);
    std::wstring target;
    bool relative = false;
    // 15 bytes is one short of the 16-byte mount-point header.
    EXPECT_FALSE(ParseTarget(good.data(), 15, target, relative)) << "shorter than its header";
    EXPECT_FALSE(ParseTarget(good.data(), good.size() - 12, target, relative)) << "names cut short";
    // A tag that is neither kTagMountPoint nor kTagSymlink is refused even when its layout is
    // sound.
    const std::vector<BYTE> other = Data(0xA000001Du, L"\\??\\C:\\x", 0);
    EXPECT_FALSE(ParseTarget(other.data(), other.size(), target, relative)) << "another kind";
    // The layout is consistent here, with a zero-length substitute and a 10-byte print name, so
    // only the empty target makes it fail.
    const std::vector<BYTE> empty = Data(kTagSymlink, L"", 0);
    EXPECT_FALSE(ParseTarget(empty.data(), empty.size(), target, relative)) << "empty target";
}

}  // namespace
}  // namespace hn::walk
