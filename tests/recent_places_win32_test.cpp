// Hiding a folder removes the Recent folder's links to it and to what lies in it, read as the
// shell stores them, without resolving; links elsewhere stay as they were.
#include <windows.h>
// After windows.h:
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/folder_list.h"
#include "app/recent_cleaning.h"
#include "folders/recent_places.h"
#include "tests/sandbox.h"

namespace hn::test {
namespace {

namespace fs = std::filesystem;

// Makes a shell link at `link` to `target` as Explorer does, through IShellLinkW.
bool MakeLink(const std::wstring& link, const std::wstring& target) {
    // Both pointers start null so that the releases below touch only the interfaces actually
    // obtained; the && chain stops at the first failed step.
    IShellLinkW* shell = nullptr;
    IPersistFile* file = nullptr;
    bool made = SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER,
                                           IID_PPV_ARGS(&shell))) &&
                SUCCEEDED(shell->SetPath(target.c_str())) &&
                SUCCEEDED(shell->QueryInterface(IID_PPV_ARGS(&file))) &&
                SUCCEEDED(file->Save(link.c_str(), TRUE));
    if (file) file->Release();
    if (shell) shell->Release();
    return made;
}

class RecentLinksTest : public ::testing::Test {
protected:
    void SetUp() override {
        // COM must be set up on this thread before MakeLink can create a shell link; the result is
        // kept so TearDown calls CoUninitialize only when this call succeeded.
        com_ = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        // Secret2 and Secret.txt start with the same letters as Secret, so a match on a bare text
        // prefix would wrongly take their links too.
        for (const char* folder : {"Secret\\sub", "Secret2", "Other", "Recent"}) {
            fs::create_directories(sandbox_.root() / folder);
        }
        for (const char* file : {"Secret\\a.txt", "Secret\\sub\\b.txt", "Secret2\\a.txt",
                                 "Other\\a.txt", "Secret.txt"}) {
            WriteFile(sandbox_.path(file), "x");
        }
    }
    void TearDown() override {
        if (SUCCEEDED(com_)) CoUninitialize();
    }

    Sandbox sandbox_;
    // E_FAIL until SetUp runs, so TearDown never uninitializes COM it did not set up.
    HRESULT com_ = E_FAIL;
};

// Each link is named after its case, and its target decides whether hiding Secret must remove it.
TEST_F(RecentLinksTest, OnlyLinksIntoTheFolderGo) {
    const struct {
        const char* link;
        std::wstring target;
        bool gone;
    } cases[] = {
        {"a file in it.lnk", sandbox_.root() / "Secret" / "a.txt", true},
        {"a deeper file.lnk", sandbox_.root() / "Secret" / "sub" / "b.txt", true},
        {"the folder.lnk", sandbox_.root() / "Secret", true},
        {"in other case.lnk", (sandbox_.root() / "SECRET" / "A.TXT").wstring(), true},
        {"a folder that begins like it.lnk", sandbox_.root() / "Secret2" / "a.txt", false},
        {"a file named like it.lnk", sandbox_.root() / "Secret.txt", false},
        {"another folder.lnk", sandbox_.root() / "Other" / "a.txt", false},
    };
    recent::Places places;
    places.recent = sandbox_.path("Recent");
    for (const auto& c : cases) {
        ASSERT_TRUE(MakeLink((sandbox_.root() / "Recent" / c.link).wstring(), c.target)) << c.link;
    }
    // A file with the .lnk ending that is not a shell link must stay byte for byte and must not be
    // reported as a problem.
    WriteFile(sandbox_.path("Recent\\not a link.lnk"), "garbage");
    // The folder is given with a trailing separator, yet "the folder.lnk", whose target has none,
    // must still go.
    recent::FolderMatcher matcher({{sandbox_.path("Secret") + "\\", true}}, nullptr);
    const recent::Cleaned cleaned = recent::Forget(matcher, places);
    EXPECT_TRUE(cleaned.problems.empty());
    // Counts the links expected gone, so removed must equal the number of matching links and
    // nothing more.
    std::size_t gone = 0;
    for (const auto& c : cases) {
        EXPECT_EQ(fs::exists(sandbox_.root() / "Recent" / c.link), !c.gone) << c.link;
        gone += c.gone ? 1 : 0;
    }
    EXPECT_EQ(cleaned.removed, gone);
    EXPECT_EQ(ReadFile(sandbox_.path("Recent\\not a link.lnk")), "garbage");
}

// The prefix's own Recent folder, as the program finds it, cleared on the program's cleaner's
// thread when Make Folder Invisible hides the folder.
TEST_F(RecentLinksTest, HidingAFolderClearsTheUsersRecentFolder) {
    // These are the real user's places, so the test links carry distinctive names and are removed
    // afterwards.
    const recent::Places places = recent::UserPlaces();
    ASSERT_FALSE(places.recent.empty());
    const fs::path recentFolder = fs::u8path(places.recent);
    fs::create_directories(recentFolder);
    const std::wstring in = recentFolder / L"hidenooks-test-in.lnk";
    const std::wstring out = recentFolder / L"hidenooks-test-out.lnk";
    ASSERT_TRUE(MakeLink(in, sandbox_.root() / "Secret" / "a.txt"));
    ASSERT_TRUE(MakeLink(out, sandbox_.root() / "Other" / "a.txt"));
    // An empty folder table: only the folder hidden below is cleared.
    StartRecentCleaning(std::make_shared<const FolderTable>());
    ASSERT_TRUE(FolderList::MakeInvisible(sandbox_.path("Secret")).ok());
    // The cleaning runs on the cleaner's own thread; this waits up to 60 seconds for it to finish.
    ASSERT_TRUE(RecentCleaningDone(std::chrono::seconds(60)));
    EXPECT_FALSE(fs::exists(in));
    EXPECT_TRUE(fs::exists(out));
    // The link outside Secret stays by design, so the test removes it from the user's Recent
    // folder itself.
    fs::remove(out);
}

}  // namespace
}  // namespace hn::test
