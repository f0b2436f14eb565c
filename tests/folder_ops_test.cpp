/*
 * Checks the folder operations against a sandbox. MakeHiddenFolder makes missing levels and hides
 * only the last, while MakeFolderInvisible and MakeFolderVisible set a folder's attribute word
 * outright. IsFolderHidden, QueryFolderState and a FolderStatePass must all agree on what they
 * read back. Blank, missing and space-padded paths are covered, and Windows' trimming of spaces is
 * checked apart from the POSIX rule. The words expected for new files and folders come from test
 * helpers, because they differ by platform.
 */
#include "folders/folder_ops.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "common/platform_files.h"
#include "folders/attributes.h"
#include "tests/platform_expect.h"
#include "tests/sandbox.h"

namespace hn {
namespace {

namespace fs = std::filesystem;

class FolderOpsTest : public testing::Test {
protected:
    // Native path inside the sandbox; `relative` uses '/' and may end with one.
    std::string At(std::string relative) const {
        // Lets each test spell one relative path with '/' on every platform; a trailing '/' stays
        // as a trailing separator, so "A/B/C/" on Windows ends in a backslash.
        for (char& c : relative) {
            if (c == '/') c = PathSeparator();
        }
        return sandbox_.path() + PathSeparator() + relative;
    }
    void MakeFolder(const std::string& relative) const { fs::create_directories(At(relative)); }

    test::Sandbox sandbox_;
};

// The trailing separator must not make an empty last level: C is the folder hidden, and B, made on
// the way, keeps the word any new folder gets.
TEST_F(FolderOpsTest, MakeHiddenFolderCreatesMissingLevelsAndHidesOnlyTheLast) {
    MakeFolder("A");
    ASSERT_TRUE(MakeHiddenFolder(At("A/B/C/")));
    EXPECT_TRUE(IsFolderHidden(At("A/B/C")));
    EXPECT_FALSE(IsFolderHidden(At("A/B")));
    EXPECT_FALSE(IsFolderHidden(At("A")));
    // NewFolderWord is used rather than kDirectory because a freshly made folder's word differs by
    // platform.
    EXPECT_EQ(attr::GetFileAttributes(At("A/B")), test::NewFolderWord());
}

TEST_F(FolderOpsTest, MakeHiddenFolderOnAnExistingFolderOnlyHidesIt) {
    MakeFolder("Old/inner");
    // An existing folder is not remade: its contents survive, and its word becomes exactly
    // kHiddenState.
    ASSERT_TRUE(MakeHiddenFolder(At("Old")));
    EXPECT_TRUE(IsFolderHidden(At("Old")));
    EXPECT_EQ(attr::GetFileAttributes(At("Old")), kHiddenState);
    EXPECT_TRUE(fs::is_directory(At("Old/inner")));
}

TEST_F(FolderOpsTest, MakeHiddenFolderKeepsEmptyElementsOfTheWalk) {
    MakeFolder("A");
    // The doubled separator is an empty element of the walk; it is passed over rather than
    // refused, and B under A is still the folder hidden.
    ASSERT_TRUE(MakeHiddenFolder(At("A//B")));
    EXPECT_TRUE(IsFolderHidden(At("A/B")));
}

TEST_F(FolderOpsTest, MakeHiddenFolderRefusesWithoutTouchingAnything) {
    test::WriteFile(At("file"), "x");
    const std::string longName(300, 'n');
    struct Case {
        std::string path;
        const char* why;
    };
    // Empty, all-space, under-a-file and over-long paths; the last one makes "made" before the
    // 300-character name fails.
    for (const Case& c :
         {Case{"", "empty"}, Case{"    ", "only spaces"}, Case{At("file/sub"), "under a file"},
          Case{At("made/" + longName + "/x"), "name too long"}}) {
        EXPECT_FALSE(MakeHiddenFolder(c.path)) << c.why;
    }
    // Levels made before the failure stay; nothing was hidden.
    EXPECT_TRUE(fs::is_directory(At("made")));
    EXPECT_FALSE(IsFolderHidden(At("made")));
    // The blocking file's word is untouched by the refusal.
    EXPECT_EQ(attr::GetFileAttributes(At("file")), test::NewFileWord());
}

TEST_F(FolderOpsTest, MakeHiddenFolderOnTheRootCreatesNothingAndSucceeds) {
    const std::string root = fs::path(sandbox_.path()).root_path().string();
    // The root's word is read first so it can be put back afterwards; the result of that restore
    // is ignored.
    const std::uint32_t before = attr::GetFileAttributes(root);
    ASSERT_NE(before, attr::kInvalid);
    // The root already exists, so nothing is created, and the call must still report success.
    EXPECT_TRUE(MakeHiddenFolder(root, attr::LastLevel::kAnyOwner));
    (void)attr::SetFileAttributes(root, before);
}

TEST_F(FolderOpsTest, VisibleAndInvisibleReplaceTheWholeWord) {
    MakeFolder("F");
    const std::string folder = At("F");
    // Hidden, system and archive are set together to see what the platform keeps of them.
    ASSERT_TRUE(
        attr::SetFileAttributes(folder, attr::kHidden | attr::kSystem | attr::kArchive).ok());
    if (test::KeepsOnlyHiddenAndSystem()) {
        EXPECT_EQ(attr::GetFileAttributes(folder), kHiddenState);
    } else {
        // All three bits are kept, and IsFolderHidden requires the exact hidden word, so the extra
        // archive bit makes the folder count as shown.
        EXPECT_EQ(attr::GetFileAttributes(folder), 54u);
        EXPECT_FALSE(IsFolderHidden(folder)) << "archive flag set as well";
    }

    ASSERT_TRUE(MakeFolderInvisible(folder).ok());
    EXPECT_TRUE(IsFolderHidden(folder));
    EXPECT_EQ((QueryFolderState(folder)), (FolderState{true, true}));

    ASSERT_TRUE(MakeFolderVisible(folder).ok());
    // Showing leaves exactly kDirectory: the hidden, system and archive bits set above are all
    // gone, not just hidden.
    EXPECT_EQ(attr::GetFileAttributes(folder), attr::kDirectory);
    EXPECT_EQ((QueryFolderState(folder)), (FolderState{true, false}));
}

TEST_F(FolderOpsTest, MissingPathsAreNeitherPresentNorHidden) {
    const std::string gone = At("gone");
    EXPECT_FALSE(FolderExists(gone));
    EXPECT_FALSE(IsFolderHidden(gone));
    EXPECT_EQ((QueryFolderState(gone)), (FolderState{false, false}));
    // A missing path reads as attr::kInvalid, and neither change may create it; FolderExists is
    // checked again after both calls to prove that.
    EXPECT_EQ(attr::GetFileAttributes(gone), attr::kInvalid);
    EXPECT_FALSE(MakeFolderVisible(gone).ok());
    EXPECT_FALSE(MakeFolderInvisible(gone).ok());
    EXPECT_FALSE(FolderExists(gone));
}

TEST_F(FolderOpsTest, FilesExistAndReadAsNormal) {
    test::WriteFile(At("plain.txt"), "x");
    EXPECT_TRUE(FolderExists(At("plain.txt")));
    EXPECT_EQ(attr::GetFileAttributes(At("plain.txt")), test::NewFileWord());
    // A file counts as present but is never reported hidden.
    EXPECT_EQ((QueryFolderState(At("plain.txt"))), (FolderState{true, false}));
}

// Windows ignores the spaces around a name, so they are trimmed there; elsewhere `Photos ` and
// `Photos` are two folders and each operation acts on the one it was given.
TEST_F(FolderOpsTest, SpacesAroundAPath) {
    MakeFolder("Photos");
    const std::string spaced = At("Photos") + "  ";
    if (test::OnWindows()) {
        // On Windows the spaces on either side are trimmed, so every call here acts on the
        // unpadded folder.
        ASSERT_TRUE(MakeFolderInvisible("  " + spaced).ok());
        EXPECT_TRUE(IsFolderHidden(At("Photos")));
        ASSERT_TRUE(MakeFolderVisible(spaced).ok());
        EXPECT_FALSE(IsFolderHidden(At("Photos")));
        ASSERT_TRUE(MakeHiddenFolder(At("Docs") + " "));
        EXPECT_TRUE(IsFolderHidden(At("Docs")));
        return;
    }
    // On POSIX the padded name is a second folder beside Photos.
    MakeFolder("Photos  ");
    ASSERT_TRUE(MakeFolderInvisible(spaced).ok());
    EXPECT_TRUE(IsFolderHidden(spaced));
    EXPECT_FALSE(IsFolderHidden(At("Photos")));
    ASSERT_TRUE(MakeFolderInvisible(At("Photos")).ok());
    // Showing the padded folder leaves the unpadded one hidden, showing that each call touches
    // only the path it was given.
    ASSERT_TRUE(MakeFolderVisible(spaced).ok());
    EXPECT_FALSE(IsFolderHidden(spaced));
    EXPECT_TRUE(IsFolderHidden(At("Photos")));
    // Only the padded path exists: nothing is done to its unpadded neighbour.
    EXPECT_FALSE(MakeFolderInvisible(At("Photos") + " ").ok());

    MakeFolder("Docs");
    // MakeHiddenFolder creates the padded name as a new folder and leaves Docs alone.
    ASSERT_TRUE(MakeHiddenFolder(At("Docs") + " "));
    EXPECT_TRUE(IsFolderHidden(At("Docs") + " "));
    EXPECT_FALSE(IsFolderHidden(At("Docs")));
}

// Only a folder takes a new folder; a file the user may write is not one.
TEST_F(FolderOpsTest, CanMakeFolderInAnswersForFoldersOnly) {
    MakeFolder("Place");
    test::WriteFile(At("note.txt"), "text");
    struct Case {
        std::string path;
        bool can;
    };
    // A trailing separator is accepted; a file, a missing path and the empty string all answer
    // false.
    for (const Case& c :
         {Case{At("Place"), true}, Case{At("Place/"), true}, Case{At("note.txt"), false},
          Case{At("missing"), false}, Case{std::string(), false}}) {
        EXPECT_EQ(attr::CanMakeFolderIn(c.path), c.can) << c.path;
    }
}

TEST_F(FolderOpsTest, BlankPathsAreRefused) {
    // Blank means empty or spaces only; each of the three operations must refuse every such path.
    for (const std::string blank : {"", " ", "    "}) {
        EXPECT_FALSE(MakeFolderVisible(blank).ok()) << '"' << blank << '"';
        EXPECT_FALSE(MakeFolderInvisible(blank).ok()) << '"' << blank << '"';
        EXPECT_FALSE(MakeHiddenFolder(blank)) << '"' << blank << '"';
    }
}

TEST_F(FolderOpsTest, AStatePassAnswersAsSingleQueries) {
    MakeFolder("shown");
    MakeFolder("hidden");
    ASSERT_TRUE(MakeFolderInvisible(At("hidden")).ok());
    test::WriteFile(At("file"), "x");
    FolderStatePass pass;
    // Mixes shown, hidden, file, missing, under-a-file, empty and trailing-separator paths; a
    // single pass must give each the same answer as a fresh QueryFolderState.
    for (const std::string& path : {At("shown"), At("hidden"), At("file"), At("gone"), At("file/x"),
                                    std::string(), At("hidden/")}) {
        EXPECT_EQ(pass.Query(path), QueryFolderState(path)) << path;
    }
    EXPECT_EQ(pass.Query(At("hidden")), (FolderState{true, true}));
    EXPECT_EQ(pass.Query(At("shown")), (FolderState{true, false}));
}

TEST(Trim, RemovesOnlySpaces) {
    EXPECT_EQ(Trim("  a b  "), "a b");
    // Tabs are kept: only the space character is trimmed.
    EXPECT_EQ(Trim("\ta\t"), "\ta\t");
    EXPECT_EQ(Trim("    "), "");
    EXPECT_EQ(Trim(""), "");
}

}  // namespace
}  // namespace hn
