// The handle walk behind every change of the attribute word on Windows.
#include <windows.h>

#include <aclapi.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

// The Win32 macros would rename the functions under test.
#undef GetFileAttributes
#undef SetFileAttributes

#include "common/walk_win32.h"
#include "folders/attributes.h"
#include "tests/sandbox.h"

namespace hn {
namespace {

namespace fs = std::filesystem;

class AttributesWin32Test : public testing::Test {
protected:
    // Joins with a backslash; the relative part may itself hold backslashes or slashes.
    std::string At(const std::string& relative) const { return sandbox_.path() + "\\" + relative; }

    test::Sandbox sandbox_;
};

bool StartsWith(const std::string& text, const std::string& start) {
    // rfind starting at position 0 can only match at the start, so this is a prefix test.
    return text.rfind(start, 0) == 0;
}

TEST_F(AttributesWin32Test, PathFormsReachTheSameFolder) {
    fs::create_directories(At("a\\b"));
    const std::string cwd = fs::current_path().string();
    // The working folder moves to the sandbox so that the relative case resolves there; it is
    // restored after the loop.
    fs::current_path(sandbox_.path());
    struct Case {
        std::string path;
        const char* why;
    };
    for (const Case& c :
         {Case{At("a\\b"), "plain"}, Case{At("a/b/"), "forward slashes"},
          Case{At("a\\x\\..\\b"), "a name and back"}, Case{"\\\\?\\" + At("a\\b"), "the long form"},
          Case{"a\\.\\b", "relative to the working folder"}}) {
        ASSERT_TRUE(attr::SetFileAttributes(c.path, attr::kHidden | attr::kSystem)) << c.why;
        // The word read back includes kDirectory even though it was never set. Each case then
        // resets the folder to kNormal, so the next form starts from a clean word.
        EXPECT_EQ(attr::GetFileAttributes(At("a\\b")),
                  attr::kHidden | attr::kSystem | attr::kDirectory)
            << c.why;
        ASSERT_TRUE(attr::SetFileAttributes(At("a\\b"), attr::kNormal)) << c.why;
    }
    fs::current_path(cwd);
}

TEST_F(AttributesWin32Test, FailuresNameWhatAndWhere) {
    test::WriteFile(At("file"), "x");
    struct Case {
        std::string path;
        const char* why;
    };
    for (const Case& c :
         {Case{At("gone"), "missing last"}, Case{At("gone\\x"), "missing middle"},
          Case{At("file\\x"), "under a file"}, Case{"", "empty"}, Case{"Q1:\\x", "no such root"}}) {
        const Result r = attr::SetFileAttributes(c.path, attr::kHidden);
        ASSERT_FALSE(r) << c.why;
        // Every failure message must begin with the path exactly as given, even when it is empty
        // or has an unknown root.
        EXPECT_TRUE(StartsWith(r.reason(), "Cannot change the attributes of \"" + c.path + "\": "))
            << c.why << ": " << r.reason();
    }
}

TEST_F(AttributesWin32Test, ChangingTheWordKeepsTheTimes) {
    fs::create_directories(At("kept"));
    const auto before = fs::last_write_time(At("kept"));
    ASSERT_TRUE(attr::SetFileAttributes(At("kept"), attr::kHidden | attr::kSystem));
    // The folder's last write time must be the same after the attribute change.
    EXPECT_EQ(fs::last_write_time(At("kept")), before);
}

TEST_F(AttributesWin32Test, CreateMakesOrTakesOnlyTheUsersFolders) {
    fs::create_directories(At("mine"));
    test::WriteFile(At("file"), "x");
    const attr::MadeFolder made =
        attr::CreateFolderPath(At("new\\deeper"), attr::kHidden, attr::LastLevel::kOwn);
    ASSERT_TRUE(made) << made.made.reason();
    EXPECT_TRUE(made.hidden) << made.hidden.reason();
    EXPECT_EQ(attr::GetFileAttributes(At("new\\deeper")), attr::kHidden | attr::kDirectory);
    // Only the last level gets the requested attribute; the intermediate folder it had to create
    // stays unhidden.
    EXPECT_EQ(attr::GetFileAttributes(At("new")) & attr::kHidden, 0u);
    // An existing folder the user owns is taken over and hidden.
    EXPECT_TRUE(attr::CreateFolderPath(At("mine"), attr::kHidden, attr::LastLevel::kOwn));
    EXPECT_EQ(attr::GetFileAttributes(At("mine")), attr::kHidden | attr::kDirectory);

    const std::uint32_t fileWord = attr::GetFileAttributes(At("file"));
    const attr::MadeFolder onFile =
        attr::CreateFolderPath(At("file"), attr::kHidden, attr::LastLevel::kOwn);
    EXPECT_FALSE(onFile);
    EXPECT_NE(onFile.made.reason().find("not a folder"), std::string::npos) << onFile.made.reason();
    // A file at the target is refused with "not a folder", and its word is left as it was.
    EXPECT_EQ(attr::GetFileAttributes(At("file")), fileWord);
}

// Gives the folder to SYSTEM where the system lets the test do so; Wine keeps the owner set.
bool GiveToSystem(const std::string& path) {
    walk::Place place;
    if (!walk::Walk(path, "test", place) || !place.exists()) return false;
    walk::Handle writable;
    // The walked handle is reopened with WRITE_OWNER, the right needed to change the owner.
    if (!walk::Reopen(place.self, WRITE_OWNER, writable, "test", path)) return false;
    BYTE sid[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof sid;
    if (!CreateWellKnownSid(WinLocalSystemSid, nullptr, sid, &size)) return false;
    // Success needs both the call to succeed and the owner read back as SYSTEM, since the owner
    // can stay unchanged even when the call reports success.
    return SetSecurityInfo(writable.get(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, sid, nullptr,
                           nullptr, nullptr) == ERROR_SUCCESS &&
           walk::OwnerOf(place.self.get()).kind == walk::OwnerKind::kSystem;
}

TEST_F(AttributesWin32Test, CreateNeverAdoptsAnothersFolder) {
    fs::create_directories(At("theirs"));
    if (!GiveToSystem(At("theirs")))
        GTEST_SKIP() << "this system does not let a test give a folder away";
    const std::uint32_t before = attr::GetFileAttributes(At("theirs"));
    const attr::MadeFolder made =
        attr::CreateFolderPath(At("theirs"), attr::kHidden, attr::LastLevel::kOwn);
    // A folder owned by SYSTEM is refused with "belongs to", and its word must not change.
    EXPECT_FALSE(made);
    EXPECT_NE(made.made.reason().find("belongs to"), std::string::npos) << made.made.reason();
    EXPECT_EQ(attr::GetFileAttributes(At("theirs")), before);
    // Walking through it, or hiding it by hand, is still allowed.
    EXPECT_TRUE(attr::CreateFolderPath(At("theirs\\mine"), attr::kHidden, attr::LastLevel::kOwn));
}

}  // namespace
}  // namespace hn
