// How the attribute word is kept on POSIX: user.DOSATTRIB and the parent's `.hidden`.
#include <sys/stat.h>
#include <sys/xattr.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "folders/attributes.h"
#include "folders/folder_ops.h"
#include "tests/sandbox.h"

namespace hn {
namespace {

// The extended attribute the code under test keeps the word in; the tests read and write it
// directly to check the stored form.
constexpr char kXattr[] = "user.DOSATTRIB";

std::string RawAttribute(const std::string& path) {
    char buffer[256];
    const ssize_t size = getxattr(path.c_str(), kXattr, buffer, sizeof buffer);
    return size < 0 ? std::string("<none>") : std::string(buffer, static_cast<std::size_t>(size));
}

class AttributesPosixTest : public testing::Test {
protected:
    // Creates the folder, and any parents it needs, inside the sandbox.
    std::string Folder(const std::string& name) const {
        const std::string path = sandbox_.path(name);
        std::filesystem::create_directories(path);
        return path;
    }
    // The list sits at the sandbox root, which is the parent of every folder made by Folder.
    std::string HiddenList() const { return test::ReadFile(sandbox_.path(".hidden")); }
    bool HasHiddenList() const { return std::filesystem::exists(sandbox_.path(".hidden")); }

    test::Sandbox sandbox_;
};

// Hiding stores the text "0x6", and a whole word is stored as lowercase hex text. Showing removes
// the attribute rather than storing a zero word.
TEST_F(AttributesPosixTest, StoresTheWordAsSambaText) {
    const std::string folder = Folder("F");
    ASSERT_TRUE(MakeFolderInvisible(folder).ok());
    EXPECT_EQ(RawAttribute(folder), "0x6");
    ASSERT_TRUE(
        attr::SetFileAttributes(folder, attr::kReadOnly | attr::kArchive | attr::kDirectory).ok());
    EXPECT_EQ(RawAttribute(folder), "0x21");
    ASSERT_TRUE(MakeFolderVisible(folder).ok());
    EXPECT_EQ(RawAttribute(folder), "<none>");
}

// name becomes the test-name suffix, bytes are stored raw, and folderWord is what
// GetFileAttributes must read back.
struct StoredCase {
    const char* name;
    std::string bytes;
    std::uint32_t folderWord;
};

class StoredFormTest : public AttributesPosixTest,
                       public testing::WithParamInterface<StoredCase> {};

TEST_P(StoredFormTest, ReadsTheWord) {
    const std::string folder = Folder("F");
    const std::string& bytes = GetParam().bytes;
    // The bytes are stored directly, bypassing the code under test, so only its reading is
    // checked.
    ASSERT_EQ(setxattr(folder.c_str(), kXattr, bytes.data(), bytes.size(), 0), 0);
    EXPECT_EQ(attr::GetFileAttributes(folder), GetParam().folderWord);
}

// Text forms read back ORed with 0x10: "0x6" gives 0x16 = 22, "0X26" gives 0x36 = 54, and "0x16"
// also gives 22. Bytes after a NUL are ignored. Forms that cannot be read give 16 alone, not an
// error.
INSTANTIATE_TEST_SUITE_P(
    Forms, StoredFormTest,
    testing::Values(
        StoredCase{"Text", "0x6", 22}, StoredCase{"TextWithNul", std::string("0x6\0zz", 6), 22},
        StoredCase{"TextWithDirectory", "0x16", 22}, StoredCase{"UpperCase", "0X26", 54},
        StoredCase{"SambaBinaryVersion5",
                   std::string("\x00\x00\x05\x00\x05\x00\x00\x00\x11\x00\x00\x00\x16\x00\x00\x00"
                               "\x83\x09\xe0\x54\xd6\x8a\xdd\x01",
                               24),
                   22},
        StoredCase{
            "SambaBinaryVersion3",
            std::string("\x00\x00\x03\x00\x03\x00\x00\x00\x01\x00\x00\x00\x02\x00\x00\x00", 16),
            18},
        StoredCase{
            "BinaryUnknownVersion",
            std::string("\x00\x00\x09\x00\x00\x00\x00\x00\x00\x00\x00\x00\x06\x00\x00\x00", 16),
            16},
        StoredCase{"BinaryTooShort", std::string("\x00\x00\x05\x00\x06", 5), 16},
        StoredCase{"PrefixOnly", "0x", 16}, StoredCase{"NotHex", "0x6z", 16},
        StoredCase{"Garbage", "hidden", 16}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AttributesPosixTest, HiddenNameIsMirroredIntoTheParentList) {
    // The existing list holds another name and a 0xff byte, and has mode 0640; the test checks
    // that all three survive untouched.
    test::WriteFile(sandbox_.path(".hidden"), "other\nsnap\xff shot\n");
    chmod(sandbox_.path(".hidden").c_str(), 0640);
    const std::string folder = Folder("Secret");

    // A path with a trailing slash names the same folder, so hiding twice must add the name only
    // once.
    ASSERT_TRUE(MakeFolderInvisible(folder + "/").ok());
    ASSERT_TRUE(MakeFolderInvisible(folder).ok());
    EXPECT_EQ(HiddenList(), "other\nsnap\xff shot\nSecret\n");
    struct stat st {};
    stat(sandbox_.path(".hidden").c_str(), &st);
    // The list is rewritten without changing its permission bits.
    EXPECT_EQ(st.st_mode & 0777, 0640u);

    ASSERT_TRUE(MakeFolderVisible(folder).ok());
    // Only the added line goes, and the other lines stay byte for byte.
    EXPECT_EQ(HiddenList(), "other\nsnap\xff shot\n");
}

TEST_F(AttributesPosixTest, ListCreatedForTheFirstNameAndRemovedWithTheLast) {
    const std::string folder = Folder("Solo");
    ASSERT_TRUE(MakeHiddenFolder(folder));
    EXPECT_EQ(HiddenList(), "Solo\n");
    ASSERT_TRUE(MakeFolderVisible(folder).ok());
    // Removing the last name deletes the list file instead of leaving it empty.
    EXPECT_FALSE(HasHiddenList());
    // Revealing a folder that was never listed creates no list.
    ASSERT_TRUE(MakeFolderVisible(folder).ok());
    EXPECT_FALSE(HasHiddenList());
}

TEST_F(AttributesPosixTest, NameWithLineFeedIsHiddenButNotMirrored) {
    // A name containing a line feed cannot be one line of the list, so only the attribute marks it
    // as hidden.
    const std::string folder = Folder("two\nlines");
    ASSERT_TRUE(MakeFolderInvisible(folder).ok());
    EXPECT_TRUE(IsFolderHidden(folder));
    EXPECT_FALSE(HasHiddenList());
}

// A failed `.hidden` write fails the whole change: the word is put back as it was.
TEST_F(AttributesPosixTest, ListFailureIsReportedAndUndone) {
    const std::string folder = Folder("Kept");
    std::filesystem::create_directory(sandbox_.path(".hidden"));  // no file can be written there

    const Result hide = MakeFolderInvisible(folder);
    EXPECT_FALSE(hide.ok());
    EXPECT_NE(hide.reason().find(".hidden"), std::string::npos) << hide.reason();
    // The attribute written before the list failed has been removed again.
    EXPECT_EQ(RawAttribute(folder), "<none>");
    EXPECT_FALSE(IsFolderHidden(folder));

    // The folder exists, so made converts to true, but its hidden Result carries the list failure.
    const MadeFolder made = MakeHiddenFolder(folder);
    EXPECT_TRUE(made) << "the folder is there";
    EXPECT_FALSE(made.hidden.ok());
    EXPECT_FALSE(IsFolderHidden(folder));

    // The attribute is set by hand, so showing fails only on the list, and the word must stay.
    ASSERT_EQ(setxattr(folder.c_str(), kXattr, "0x6", 3, 0), 0);
    EXPECT_FALSE(MakeFolderVisible(folder).ok());
    EXPECT_EQ(RawAttribute(folder), "0x6");
}

TEST_F(AttributesPosixTest, RelativePathIsMirroredIntoTheCurrentFolder) {
    Folder("Rel");
    const auto before = std::filesystem::current_path();
    std::filesystem::current_path(sandbox_.path());
    const Result hidden = MakeFolderInvisible("Rel");
    // Checked before the working folder is restored, because the relative ".hidden" must be read
    // in the sandbox.
    const bool listed = std::filesystem::exists(".hidden") && test::ReadFile(".hidden") == "Rel\n";
    // The folder is restored before any assertion, so a failure does not leave later tests running
    // inside the sandbox.
    std::filesystem::current_path(before);
    ASSERT_TRUE(hidden.ok()) << hidden.reason();
    EXPECT_TRUE(listed);
    // Guards against a list named "..hidden", which would appear if the parent "." were joined to
    // the list name without a separator.
    EXPECT_FALSE(std::filesystem::exists(sandbox_.path("..hidden")));
}

TEST(AttributesPosix, FileSystemWithoutUserAttributesRefusesAndChangesNothing) {
    const std::string folder = "/sys/kernel";
    // Skipped where the folder is absent; where it exists, it must refuse the attribute, and the
    // change must leave it unhidden.
    if (!std::filesystem::is_directory(folder)) GTEST_SKIP() << "no " << folder;
    const Result result = MakeFolderInvisible(folder);
    EXPECT_FALSE(result.ok());
    EXPECT_FALSE(result.reason().empty());
    EXPECT_FALSE(IsFolderHidden(folder));
}

}  // namespace
}  // namespace hn
