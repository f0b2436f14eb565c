// Hiding on a mounted NTFS or exFAT drive (scripts/linux/test-drives.sh mounts one and names it in
// HN_TEST_DRIVE). NTFS keeps the word Windows reads; exFAT keeps nothing, so `.hidden` is all.
#include <sys/xattr.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "folders/attributes.h"
#include "folders/folder_ops.h"
#include "tests/platform_expect.h"
#include "tests/sandbox.h"

namespace hn {
namespace {

namespace fs = std::filesystem;
// The extended attribute the NTFS driver exposes; the helpers below read and write it directly, so
// the checks see the disk's value rather than what attr makes of it.
constexpr char kNtfsWord[] = "system.ntfs_attrib_be";

// The NTFS word as the driver reports it, or -errno.
long RawWord(const std::string& path) {
    // Four bytes combined high-order first, e.g. 00 00 00 30 gives 0x30; any read other than
    // exactly four bytes returns -errno, which no expected word equals.
    unsigned char b[4];
    if (getxattr(path.c_str(), kNtfsWord, b, sizeof b) != 4) return -errno;
    return long{b[0]} << 24 | long{b[1]} << 16 | long{b[2]} << 8 | b[3];
}

void PutRawWord(const std::string& path, std::uint32_t word) {
    // Only the low 16 bits of word are stored; the two high-order bytes go to disk as zero.
    const unsigned char b[4] = {0, 0, static_cast<unsigned char>(word >> 8),
                                static_cast<unsigned char>(word)};
    // ASSERT_EQ in a void helper ends only this helper on failure, not the calling test.
    ASSERT_EQ(setxattr(path.c_str(), kNtfsWord, b, sizeof b, 0), 0) << path;
}

bool HasDosAttrib(const std::string& path) {
    char b[64];
    // A presence check only: the value read into b is never looked at.
    return getxattr(path.c_str(), "user.DOSATTRIB", b, sizeof b) >= 0;
}

std::string ListOf(const std::string& folder) {
    const std::string file = folder + "/.hidden";
    return fs::exists(file) ? test::ReadFile(file) : "<none>";
}

class DriveTest : public testing::Test {
protected:
    void SetUp() override {
        // Each test runs only when test::DriveUnderTest names this fixture's kind, so an NTFS
        // mount skips every exFAT test and the reverse.
        if (test::DriveUnderTest() != Kind()) {
            GTEST_SKIP() << "needs a mounted " << Kind() << " drive: scripts/linux/test-drives.sh";
        }
    }
    virtual std::string_view Kind() const = 0;
    std::string Folder(const std::string& name) const {
        fs::create_directories(sandbox_.path(name));
        return sandbox_.path(name);
    }
    // A fresh FolderStatePass on each call, so nothing from an earlier query can carry into the
    // answer.
    FolderState Pass(const std::string& path) const { return FolderStatePass().Query(path); }

    test::Sandbox sandbox_;
};

class NtfsDrive : public DriveTest {
    std::string_view Kind() const override { return "ntfs"; }
};

TEST_F(NtfsDrive, HidingWritesTheWordWindowsReads) {
    const std::string folder = Folder("A");
    EXPECT_EQ(RawWord(folder), 0x30);  // Directory + Archive, as made
    EXPECT_EQ(Pass(folder), (FolderState{true, false}));

    ASSERT_TRUE(MakeFolderInvisible(folder).ok());
    // On NTFS hiding writes both the folder's own word and the parent's .hidden list, and leaves
    // no user.DOSATTRIB stream.
    EXPECT_EQ(RawWord(folder), 0x16);
    EXPECT_FALSE(HasDosAttrib(folder));
    EXPECT_EQ(ListOf(sandbox_.path()), "A\n");
    EXPECT_TRUE(IsFolderHidden(folder));
    EXPECT_EQ(Pass(folder), (FolderState{true, true}));

    ASSERT_TRUE(MakeFolderVisible(folder).ok());
    // Showing ends at 0x10, not the 0x30 the folder was made with.
    EXPECT_EQ(RawWord(folder), 0x10);
    EXPECT_EQ(ListOf(sandbox_.path()), "<none>");
    EXPECT_EQ(Pass(folder), (FolderState{true, false}));
}

// The word is read as it is, whoever wrote it; only exactly 22 counts as hidden.
TEST_F(NtfsDrive, TheWordOnDiskDecides) {
    const std::string folder = Folder("W");
    struct Case {
        std::uint32_t written;
        std::uint32_t read;
        bool hidden;
    };
    // In each case the value read back is the written one plus 16, e.g. 0x06 gives 22 and 0x26
    // gives 54; only 22 counts as hidden, so 23 and 54 read as shown.
    for (const Case& c : {Case{0x06, 22, true}, Case{0x26, 54, false}, Case{0x07, 23, false},
                          Case{0x01, 17, false}}) {
        PutRawWord(folder, c.written);
        EXPECT_EQ(attr::GetFileAttributes(folder), c.read) << c.written;
        EXPECT_EQ(IsFolderHidden(folder), c.hidden) << c.written;
        EXPECT_EQ(Pass(folder), (FolderState{true, c.hidden})) << c.written;
    }
    // Follows the last case, 0x01, so hiding starts from a word other than the one it writes.
    ASSERT_TRUE(MakeFolderInvisible(folder).ok());  // hiding clears archive and read-only
    EXPECT_EQ(RawWord(folder), 0x16);
}

// A DOSATTRIB stream an older version left is never read, and goes with the next write.
TEST_F(NtfsDrive, StaleStreamIsIgnoredThenRemoved) {
    const std::string folder = Folder("S");
    // The stream claims "0x6", but the word on disk still reads as shown.
    ASSERT_EQ(setxattr(folder.c_str(), "user.DOSATTRIB", "0x6", 3, 0), 0);
    EXPECT_FALSE(IsFolderHidden(folder));
    EXPECT_EQ(Pass(folder), (FolderState{true, false}));
    ASSERT_EQ(setxattr(folder.c_str(), "user.DOSATTRIB", "0x20", 4, 0), 0);
    PutRawWord(folder, 0x06);  // after: writing a stream marks the folder for archiving
    // The stale "0x20" is ignored the other way too: the raw word makes the folder hidden.
    EXPECT_EQ(Pass(folder), (FolderState{true, true}));
    ASSERT_TRUE(MakeFolderVisible(folder).ok());
    // The next write, here showing the folder, removes the stream.
    EXPECT_FALSE(HasDosAttrib(folder));
}

// A listed path may reach the drive through a symbolic link from another file system.
TEST_F(NtfsDrive, ReachedThroughALink) {
    const std::string folder = Folder("L");
    ASSERT_TRUE(MakeFolderInvisible(folder).ok());
    // The pid in the name keeps concurrent runs apart; the link sits in the temp folder, on a
    // different file system from the drive.
    const fs::path link = fs::temp_directory_path() / ("hn-drive-link-" + std::to_string(getpid()));
    fs::create_directory_symlink(folder, link);
    const FolderState state = Pass(link.string());
    const bool hidden = IsFolderHidden(link.string());
    // The link is removed before the expectations run, so a failed check does not leave it behind.
    fs::remove(link);
    EXPECT_EQ(state, (FolderState{true, true}));
    EXPECT_TRUE(hidden);
}

TEST_F(NtfsDrive, LeavesFoldersForTheDiskCheck) {
    // Runs only under the script, which must also set HN_TEST_ROOT.
    if (std::getenv("HN_TEST_KEEP") == nullptr)
        GTEST_SKIP() << "run by scripts/linux/test-drives.sh";
    const std::string kept = std::string(std::getenv("HN_TEST_ROOT")) + "/Kept";
    // These folders go under HN_TEST_ROOT, not the sandbox, so they remain for the disk check: a
    // hidden folder with a parent made on the way, one hidden then shown, and one with a stale
    // stream that is then hidden.
    ASSERT_TRUE(MakeHiddenFolder(kept + "/Made/Hidden"));
    ASSERT_TRUE(MakeHiddenFolder(kept + "/Shown"));
    ASSERT_TRUE(MakeFolderVisible(kept + "/Shown").ok());
    fs::create_directories(kept + "/Stale");
    ASSERT_EQ(setxattr((kept + "/Stale").c_str(), "user.DOSATTRIB", "0x6", 3, 0), 0);
    ASSERT_TRUE(MakeFolderInvisible(kept + "/Stale").ok());
}

class ExfatDrive : public DriveTest {
    std::string_view Kind() const override { return "exfat"; }
};

TEST_F(ExfatDrive, HidingListsTheFolderOnly) {
    const std::string folder = Folder("A");
    ASSERT_TRUE(MakeFolderInvisible(folder).ok());
    EXPECT_EQ(ListOf(sandbox_.path()), "A\n");
    // exFAT keeps no word, so the attributes read back follow the list: kHiddenState while listed,
    // kDirectory after.
    EXPECT_EQ(attr::GetFileAttributes(folder), kHiddenState);
    EXPECT_EQ(Pass(folder), (FolderState{true, true}));
    ASSERT_TRUE(MakeFolderVisible(folder).ok());
    EXPECT_EQ(ListOf(sandbox_.path()), "<none>");
    EXPECT_EQ(attr::GetFileAttributes(folder), attr::kDirectory);
    EXPECT_EQ(Pass(folder), (FolderState{true, false}));
}

TEST_F(ExfatDrive, WhatCannotBeListedCannotBeHidden) {
    const std::string folder = Folder("B");
    // A folder named .hidden fills the spot where the list file would be written.
    fs::create_directories(sandbox_.path("Blocked/.hidden"));  // a folder where the list goes
    fs::create_directories(sandbox_.path("Blocked/C"));
    // Each path must fail with a reason given, and must not end up hidden.
    for (const std::string& path : {folder + "/..", sandbox_.path("Blocked/C")}) {
        const Result result = MakeFolderInvisible(path);
        EXPECT_FALSE(result.ok()) << path;
        EXPECT_FALSE(result.reason().empty());
        EXPECT_FALSE(IsFolderHidden(path)) << path;
    }
}

}  // namespace
}  // namespace hn
