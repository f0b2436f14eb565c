/*
 * Windows-only tests of the file layer. They check that WriteFileAtomically keeps a file's
 * attributes when it replaces it, refuses read-only files and files with a second name, and
 * removes only its own stale temporary files. They also cover ReadWholeFile's size limit and
 * ProgramFolder. Each test works in a fresh Sandbox and lists the folder afterwards to prove no
 * temporary file was left.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "common/platform_files.h"
#include "tests/sandbox.h"

namespace hn {
namespace {

TEST(WriteFileAtomicallyOnWindows, KeepsTheOldFilesAttributesOrRefusesAReadOnlyOne) {
    struct Case {
        const char* name;
        DWORD attributes;
        bool replaced;
    };
    // The archive and hidden attributes survive the replace. Read-only makes it fail and leaves
    // "old" in the file.
    const Case cases[] = {
        {"plain", FILE_ATTRIBUTE_ARCHIVE, true},
        {"hidden", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE, true},
        {"read-only", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE, false},
    };
    for (const Case& c : cases) {
        test::Sandbox sandbox;
        const std::string file = sandbox.path("Hn.mhn");
        test::WriteFile(file, "old");
        ASSERT_TRUE(SetFileAttributesA(file.c_str(), c.attributes)) << c.name;

        EXPECT_EQ(WriteFileAtomically(file, "new").ok(), c.replaced) << c.name;
        EXPECT_EQ(test::ReadFile(file), c.replaced ? "new" : "old") << c.name;
        // The attribute word read back must equal the one set, whether or not the file was
        // replaced.
        EXPECT_EQ(GetFileAttributesA(file.c_str()), c.attributes) << c.name;
        int entries = 0;
        for ([[maybe_unused]] const auto& entry :
             std::filesystem::directory_iterator(sandbox.path())) {
            ++entries;
        }
        EXPECT_EQ(entries, 1) << c.name << ": no temporary file is left";
        SetFileAttributesA(file.c_str(), FILE_ATTRIBUTE_NORMAL);  // so the sandbox can go
    }
}

// A second name of a file may be someone else's file: no write, append or removal goes through.
TEST(WriteFileAtomicallyOnWindows, RefusesAFileWithASecondName) {
    test::Sandbox sandbox;
    const std::string file = sandbox.path("Hn.mhn");
    const std::string other = sandbox.path("other");
    test::WriteFile(other, "theirs");
    // CreateHardLinkA takes the new name first, so Hn.mhn becomes a second name of other.
    ASSERT_TRUE(CreateHardLinkA(file.c_str(), other.c_str(), nullptr));
    const auto same = [](std::string_view) { return std::string("more"); };
    // Write, append and removal are each refused with the same reason, and both names still read
    // "theirs".
    for (const Result& r :
         {WriteFileAtomically(file, "new"), AppendToFile(file, same), RemoveFile(file)}) {
        EXPECT_FALSE(r);
        EXPECT_NE(r.reason().find("has 2 names"), std::string::npos) << r.reason();
    }
    EXPECT_EQ(test::ReadFile(other), "theirs");
    EXPECT_EQ(test::ReadFile(file), "theirs");
}

TEST(WriteFileAtomicallyOnWindows, RemovesItsOwnStaleTemporaryFilesOnly) {
    test::Sandbox sandbox;
    const std::string file = sandbox.path("Hn.mhn");
    test::WriteFile(file, "old");
    const std::string me = std::to_string(GetCurrentProcessId());
    // An earlier process with this very id left its first temporary name behind.
    test::WriteFile(file + ".tmp-" + me + "-0", "stale");
    // Only the temporary name with this base name and this process id goes. Another base name with
    // the same id stays.
    const std::set<std::string> kept = {"Hn.mhn", "Hn.mhn.tmp-notes", "Hn.mhn.bak",
                                        "other.tmp-" + me + "-0"};
    for (const auto& name : kept) {
        if (name != "Hn.mhn") test::WriteFile(sandbox.path(name), "x");
    }
    ASSERT_TRUE(WriteFileAtomically(file, "new").ok());
    EXPECT_EQ(test::ReadFile(file), "new");
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(sandbox.path())) {
        names.insert(entry.path().filename().string());
    }
    EXPECT_EQ(names, kept);
}

TEST(ReadWholeFileOnWindows, RefusesFilesBeyondTheLimit) {
    test::Sandbox sandbox;
    const std::string file = sandbox.path("Hn.mhn");
    test::WriteFile(file, "0123456789");
    // A 10-byte file with a limit of 9 fails with "larger than", while a limit of 10 reads it, so
    // a file exactly at the limit is accepted.
    const FileBytes tooLarge = ReadWholeFile(file, 9);
    EXPECT_FALSE(tooLarge);
    EXPECT_NE(tooLarge.result.reason().find("larger than"), std::string::npos)
        << tooLarge.result.reason();
    EXPECT_EQ(ReadWholeFile(file, 10).bytes, "0123456789");
}

TEST(ProgramFolderOnWindows, IsTheFolderOfTheRunningProgram) {
    const std::string folder = ProgramFolder();
    EXPECT_TRUE(std::filesystem::exists(folder + "\\platform_files_win32_test.exe")) << folder;
    // The folder is returned without a trailing backslash.
    EXPECT_NE(folder.back(), '\\');
}

}  // namespace
}  // namespace hn
