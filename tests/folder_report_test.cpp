// The command line's report on every listed folder, with drives of the test's own: the first path
// component names the drive, and "/hung" never answers.
#include <gtest/gtest.h>

#include "app/folder_report.h"
#include "tests/test_drives.h"

namespace hn {
namespace {

using namespace std::chrono_literals;
using test::Gate;
using test::TestDrives;

// Builds a fresh table from path and comment pairs, in the given order; each Append is expected to
// succeed, so a refused entry fails the test that called it.
std::shared_ptr<const FolderTable> TableOf(
    std::initializer_list<std::pair<const char*, const char*>> entries) {
    auto table = std::make_shared<FolderTable>();
    for (const auto& [path, comment] : entries) EXPECT_TRUE(table->Append(path, comment));
    return table;
}

TEST(FolderReportTest, ListsEveryStateInListOrder) {
    const FolderReport report =
        ListFolders(TableOf({{"/a/hidden", "one"}, {"/b/plain", "two words"}, {"/a/missing", ""}}),
                    TestDrives(std::make_shared<Gate>()));
    // Each line is state, tab, path, tab, comment, with the state taken from the path's drive; an
    // empty comment still leaves the second tab before the newline.
    EXPECT_EQ(report.text,
              "hidden\t/a/hidden\tone\n"
              "visible\t/b/plain\ttwo words\n"
              "missing\t/a/missing\t\n");
    EXPECT_FALSE(report.failed);
}

TEST(FolderReportTest, AnEmptyListGivesNoLines) {
    EXPECT_EQ(ListFolders(TableOf({}), TestDrives(std::make_shared<Gate>())).text, "");
    EXPECT_EQ(RevealFolders(TableOf({}), TestDrives(std::make_shared<Gate>())).text, "");
}

TEST(FolderReportTest, AHungDriveIsReportedAndTheOthersStillListed) {
    // With 300ms of patience the row on "/hung" comes out as "unknown" and sets failed, yet the
    // row after it is still read and printed in list order.
    const FolderReport report = ListFolders(TableOf({{"/hung/x", "c"}, {"/a/hidden", "c"}}),
                                            TestDrives(std::make_shared<Gate>()), 300ms);
    EXPECT_EQ(report.text, "unknown\t/hung/x\tc\nhidden\t/a/hidden\tc\n");
    EXPECT_TRUE(report.failed);
}

// The change the test stands in for revealing: "/a/refused" fails with a reason of two lines.
Result Reveal(const std::string& path) {
    // The reason holds two CRLF line breaks, so the report must fold a reason of several lines
    // into one line.
    if (path.find("refused") != std::string::npos) {
        return Result::Fail("The folder could not be changed.\r\n\r\nPermission denied");
    }
    if (path.find("missing") != std::string::npos) return Result::Fail("No such folder");
    return Result::Ok();
}

TEST(FolderReportTest, RevealSaysForEachFolderWhatHappened) {
    struct Case {
        std::vector<std::pair<const char*, const char*>> entries;
        std::string text;
        bool failed;
    };
    // The second case shows that a folder not found is reported but leaves failed false; the third
    // shows a refusal sets failed and the rows after it are still revealed.
    const Case cases[] = {
        {{{"/a/hidden", "c"}, {"/b/plain", "c"}},
         "revealed: /a/hidden\nrevealed: /b/plain\n",
         false},
        {{{"/a/missing", "c"}, {"/b/hidden", "c"}},
         "not found: /a/missing\nrevealed: /b/hidden\n",
         false},
        {{{"/a/hidden", "c"}, {"/a/refused", "c"}, {"/b/hidden", "c"}},
         "revealed: /a/hidden\nfailed: /a/refused: The folder could not be changed. Permission "
         "denied\nrevealed: /b/hidden\n",
         true},
    };
    for (const Case& c : cases) {
        auto table = std::make_shared<FolderTable>();
        for (const auto& [path, comment] : c.entries) ASSERT_TRUE(table->Append(path, comment));
        // Reveal stands in for the real change, so no folder on disk is touched.
        const FolderReport report =
            RevealFolders(table, TestDrives(std::make_shared<Gate>()), kDrivePatience, Reveal);
        EXPECT_EQ(report.text, c.text);
        EXPECT_EQ(report.failed, c.failed);
    }
}

TEST(FolderReportTest, AFolderOnAHungDriveFailsAndTheOthersAreStillRevealed) {
    auto gate = std::make_shared<Gate>();
    const FolderReport report =
        RevealFolders(TableOf({{"/a/hidden", "c"}, {"/hung/x", "c"}, {"/b/hidden", "c"}}),
                      TestDrives(gate), 300ms, [gate](const std::string& path) {
                          if (path.starts_with("/hung/")) gate->Wait();
                          return Result::Ok();
                      });
    EXPECT_EQ(report.text,
              "revealed: /a/hidden\nfailed: /hung/x: no answer from the drive\nrevealed: "
              "/b/hidden\n");
    EXPECT_TRUE(report.failed);
}

}  // namespace
}  // namespace hn
