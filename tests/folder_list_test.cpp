// The list's commands as the windows use them: each step's outcome is reported, and nothing the
// user has is lost when the data file cannot be read or written.
#include "app/folder_list.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

#include "common/native_text.h"
#include "common/platform_files.h"
#include "folders/folder_ops.h"
#include "tests/platform_expect.h"
#include "tests/sandbox.h"

namespace hn {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::WriteFile;

class FolderListTest : public testing::Test {
protected:
    std::string At(std::string_view relative) const { return sandbox_.path(relative); }
    std::string Lines(std::initializer_list<std::string> lines) const {
        std::string bytes;
        for (const std::string& line : lines) bytes += line + "\r\n";
        return bytes;
    }

    test::Sandbox sandbox_;
    FolderList list_{At("Hn.mhn")};
};

TEST_F(FolderListTest, OpenMakesAMissingFileAndLoadsIt) {
    ASSERT_TRUE(list_.Open());
    EXPECT_TRUE(fs::is_regular_file(list_.DataFile()));
    EXPECT_EQ(list_.Table().FolderCount(), 0u);
}

TEST_F(FolderListTest, AFailedReadKeepsTheTableShown) {
    WriteFile(list_.DataFile(), Lines({At("one"), "first"}));
    ASSERT_TRUE(list_.Open());
    fs::remove(list_.DataFile());
    fs::create_directory(list_.DataFile());  // the file can no longer be read
    EXPECT_FALSE(list_.Load());
    ASSERT_EQ(list_.Table().FolderCount(), 1u);
    EXPECT_EQ(list_.Table().FolderComment(1), "first");
}

TEST_F(FolderListTest, AListNeverReadIsNotReplaced) {
    fs::create_directory(list_.DataFile());  // there, but not readable as a list
    EXPECT_FALSE(list_.Open());
    ASSERT_TRUE(list_.Edit().Append(At("new"), "").ok());
    const Result saved = list_.Save();
    ASSERT_FALSE(saved);
    EXPECT_NE(saved.reason().find("could not be read"), std::string::npos) << saved.reason();
    EXPECT_TRUE(fs::is_directory(list_.DataFile()));
    EXPECT_EQ(list_.Table().FolderCount(), 1u);  // the change is kept
    EXPECT_TRUE(list_.Unsaved());
}

TEST_F(FolderListTest, AnUnsavedTableIsKeptUntilASaveSucceeds) {
    ASSERT_TRUE(list_.Open());
    fs::remove(list_.DataFile());
    fs::create_directory(list_.DataFile());  // saving fails now
    const AddOutcome outcome = list_.CreateHiddenFolder(At("Nook"), "n");
    EXPECT_TRUE(outcome.made && outcome.added);
    ASSERT_FALSE(outcome.saved);
    EXPECT_NE(outcome.saved.reason().find("could not be saved"), std::string::npos);
    // A reload does not read the older file back over the change.
    EXPECT_TRUE(list_.Load());
    EXPECT_EQ(list_.Table().FolderCount(), 1u);
    fs::remove(list_.DataFile());
    ASSERT_TRUE(list_.Save());
    EXPECT_FALSE(list_.Unsaved());
    EXPECT_EQ(ReadFile(list_.DataFile()), Lines({At("Nook"), "n"}));
}

// The window saves on a drive's thread and goes on editing meanwhile: a job writes the table it was
// made with, the jobs made later win whatever order they run in, and no reload reads the file
// back over changes not yet written.
TEST_F(FolderListTest, SaveJobsWriteTheLatestTableWhateverOrderTheyRunIn) {
    ASSERT_TRUE(list_.Open());
    ASSERT_TRUE(list_.Edit().Append(At("one"), "1"));
    std::function<Result()> first = list_.SaveJob();
    ASSERT_TRUE(list_.Edit().Append(At("two"), "2"));
    std::function<Result()> second = list_.SaveJob();
    ASSERT_TRUE(list_.Edit().Append(At("three"), "3"));  // after both: saved by neither
    EXPECT_TRUE(list_.Saving());
    EXPECT_FALSE(list_.WaitForSaves(std::chrono::milliseconds(0)));
    EXPECT_TRUE(list_.Load());  // skipped: the file lacks what the table holds
    EXPECT_EQ(list_.Table().FolderCount(), 3u);

    Result written = Result::Fail("not run");
    std::thread([&] { written = second(); }).join();
    ASSERT_TRUE(written) << written.reason();
    EXPECT_TRUE(list_.Saving());
    EXPECT_TRUE(first());  // needless now: it would write an older table over a newer one
    EXPECT_FALSE(list_.Saving());
    EXPECT_TRUE(list_.WaitForSaves(std::chrono::milliseconds(0)));
    EXPECT_EQ(ReadFile(list_.DataFile()), Lines({At("one"), "1", At("two"), "2"}));
    ASSERT_TRUE(list_.Save());
    EXPECT_EQ(ReadFile(list_.DataFile()),
              Lines({At("one"), "1", At("two"), "2", At("three"), "3"}));
}

TEST_F(FolderListTest, ASaveJobDroppedUnrunKeepsTheTableUntilALaterOneWrites) {
    WriteFile(list_.DataFile(), Lines({At("one"), "1"}));
    ASSERT_TRUE(list_.Open());
    ASSERT_TRUE(list_.DropSlot(1));
    list_.SaveJob() = nullptr;  // its thread ended with its window before it ran
    EXPECT_FALSE(list_.Saving());
    EXPECT_TRUE(list_.Unsaved());
    EXPECT_TRUE(list_.Load());
    EXPECT_EQ(list_.Table().FolderCount(), 0u);
    ASSERT_TRUE(list_.Save());
    EXPECT_EQ(ReadFile(list_.DataFile()), "");
}

TEST_F(FolderListTest, AFailedSaveJobKeepsTheTableUntilALaterOneWrites) {
    ASSERT_TRUE(list_.Open());
    ASSERT_TRUE(list_.AddEntry(At("Nook"), "n", AddOutcome{}));
    fs::remove(list_.DataFile());
    fs::create_directory(list_.DataFile());  // saving fails now
    const Result failed = list_.SaveJob()();
    ASSERT_FALSE(failed);
    EXPECT_NE(failed.reason().find("could not be saved"), std::string::npos) << failed.reason();
    EXPECT_TRUE(list_.Unsaved());
    EXPECT_TRUE(list_.Load());
    EXPECT_EQ(list_.Table().FolderCount(), 1u);
    fs::remove(list_.DataFile());
    ASSERT_TRUE(list_.DropSlot(1));
    EXPECT_FALSE(list_.DropSlot(1));
    ASSERT_TRUE(list_.SaveJob()());
    EXPECT_FALSE(list_.Unsaved());
    EXPECT_EQ(ReadFile(list_.DataFile()), "");
}

// The state pass reads a shared table on other threads while the window goes on changing the list.
TEST_F(FolderListTest, ASharedTableNeverChangesUnderItsReader) {
    WriteFile(list_.DataFile(), Lines({At("one"), "first", At("two"), "second"}));
    ASSERT_TRUE(list_.Open());
    std::shared_ptr<const FolderTable> held = list_.Shared();
    ASSERT_TRUE(list_.RemoveSlot(1));
    ASSERT_TRUE(list_.Edit().Append(At("three"), "third"));
    ASSERT_EQ(held->FolderCount(), 2u);
    EXPECT_EQ(held->FolderPath(1), At("one"));
    EXPECT_EQ(held->FolderComment(2), "second");
    ASSERT_EQ(list_.Table().FolderCount(), 2u);
    EXPECT_EQ(list_.Table().FolderPath(1), At("two"));
    EXPECT_EQ(list_.Table().FolderPath(2), At("three"));
    // Once nobody else holds it, the table is changed where it is.
    held.reset();
    const FolderTable* before = &list_.Table();
    ASSERT_TRUE(list_.RemoveSlot(2));
    EXPECT_EQ(&list_.Table(), before);
}

// A reader thread reads its table, then lets go of it, while the window edits the list: an edit
// never writes to a table that was handed out, even one that its last reader has just let go.
TEST_F(FolderListTest, EditsGoOnWhileAReaderThreadReadsAndLetsGo) {
    for (int i = 0; i < 100; ++i) ASSERT_TRUE(list_.Edit().Append(At(std::to_string(i)), "c"));
    for (int round = 0; round < 20; ++round) {
        std::shared_ptr<const FolderTable> held = list_.Shared();
        const FolderTable expected = *held;
        std::thread reader([held = std::move(held), &expected]() mutable {
            EXPECT_TRUE(*held == expected);
            held.reset();
        });
        list_.Edit().Remove(1);
        ASSERT_TRUE(list_.Edit().Append(At("new"), "n"));
        reader.join();
    }
    EXPECT_EQ(list_.Table().FolderCount(), 100u);
}

TEST_F(FolderListTest, CheckNewFolderRefusesWhatTheFileCannotHold) {
    struct Case {
        std::string path, comment;
        bool ok;
    };
    for (const Case& c : {Case{"/a b", "a comment", true}, Case{"/a\rb", "", false},
                          Case{"/a", "two\nlines", false}, Case{"", "", true}}) {
        EXPECT_EQ(FolderList::CheckNewFolder(c.path, c.comment).ok(), c.ok) << c.path << c.comment;
    }
}

TEST_F(FolderListTest, CheckNameSpelledSaysWhyANameIsRefused) {
    EXPECT_TRUE(FolderList::CheckNameSpelled(At("Letters")));
    // As the window hands it over: UTF-8, not through the code page.
    const std::string cyrillic = At("") + PathSeparator() + "\u0422\u0430\u0439\u043d\u0438\u043a";
    const Result checked = FolderList::CheckNameSpelled(cyrillic);
    if (!test::OnWindows()) {
        EXPECT_TRUE(checked);
        return;
    }
    ASSERT_FALSE(checked);
    EXPECT_NE(checked.reason().find("cannot keep this folder"), std::string::npos);
    EXPECT_NE(checked.reason().find(NativeEncodingName()), std::string::npos);
}

TEST_F(FolderListTest, AddExistingFolderHidesItBeforeAskingForTheComment) {
    fs::create_directory(At("Letters"));
    ASSERT_TRUE(list_.Open());
    int asked = 0;
    const AddOutcome outcome = list_.AddExistingFolder(At("Letters"), [&] {
        ++asked;
        EXPECT_TRUE(IsFolderHidden(At("Letters")));
        return std::string("from the bank");
    });
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(outcome.made && outcome.hidden && outcome.added && outcome.saved);
    EXPECT_EQ(ReadFile(list_.DataFile()), Lines({At("Letters"), "from the bank"}));
}

TEST_F(FolderListTest, AddExistingFolderKeepsTheEntryWhenTheFolderCannotBeMade) {
    WriteFile(At("file"), "in the way");
    ASSERT_TRUE(list_.Open());
    const AddOutcome outcome =
        list_.AddExistingFolder(At("file/inner"), [] { return std::string("kept"); });
    EXPECT_TRUE(outcome.added && outcome.saved);
    EXPECT_EQ(ReadFile(list_.DataFile()), Lines({At("file/inner"), "kept"}));
}

TEST_F(FolderListTest, CreateHiddenFolderAddsTheEntryEvenWhenNoFolderCanBeMade) {
    ASSERT_TRUE(list_.Open());
    const AddOutcome made = list_.CreateHiddenFolder(At("Box/New") + PathSeparator(), "c");
    EXPECT_TRUE(made.made && made.hidden && made.added && made.saved);
    EXPECT_TRUE(IsFolderHidden(At("Box/New")));
    EXPECT_FALSE(IsFolderHidden(At("Box")));

    WriteFile(At("file"), "in the way");
    const AddOutcome blocked = list_.CreateHiddenFolder(At("file/inner"), "");
    EXPECT_FALSE(blocked.made);
    EXPECT_FALSE(blocked.made.reason().empty());
    EXPECT_TRUE(blocked.added && blocked.saved);
    EXPECT_EQ(ReadFile(list_.DataFile()),
              Lines({At("Box/New") + PathSeparator(), "c", At("file/inner"), ""}));
}

TEST_F(FolderListTest, RemoveSlotTakesOnlyTheEntryOffTheList) {
    for (const char* name : {"one", "two", "three"}) fs::create_directory(At(name));
    WriteFile(list_.DataFile(), Lines({At("one"), "1", At("two"), "2", At("three"), "3"}));
    ASSERT_TRUE(list_.Open());
    ASSERT_TRUE(FolderList::MakeInvisible(At("two")));

    EXPECT_FALSE(list_.RemoveSlot(0));
    EXPECT_FALSE(list_.RemoveSlot(4));
    ASSERT_TRUE(list_.RemoveSlot(2));
    EXPECT_EQ(ReadFile(list_.DataFile()), Lines({At("one"), "1", At("three"), "3"}));
    EXPECT_TRUE(IsFolderHidden(At("two")));  // the folder stays as it was
    ASSERT_TRUE(list_.Load());
    EXPECT_EQ(list_.Table().FolderCount(), 2u);
}

TEST_F(FolderListTest, MovingAFormerListInIsToldOnce) {
    fs::create_directory(At("bin"));
    WriteFile(At("bin/Hn.mhn"), "/srv/photos\r\n\r\n");
    const DataFileLocation where{At("data/hidenooks/Hn.mhn"), At("data/hidenooks"),
                                 At("bin/Hn.mhn")};
    PreparedDataFile prepared = PrepareDataFile(where);
    EXPECT_EQ(prepared.path, where.path);
    const std::string notice = DataFileNotice(prepared, where);
    EXPECT_NE(notice.find(where.path), std::string::npos) << notice;
    EXPECT_NE(notice.find(where.formerPath), std::string::npos) << notice;
    prepared = PrepareDataFile(where);
    EXPECT_EQ(DataFileNotice(prepared, where), "");

    // A data folder that cannot be made: the former list stays in use, and the user is told why.
    WriteFile(At("blocked"), "a file where a folder belongs");
    const DataFileLocation nowhere{At("blocked/hidenooks/Hn.mhn"), At("blocked/hidenooks"),
                                   where.formerPath};
    prepared = PrepareDataFile(nowhere);
    EXPECT_EQ(prepared.path, where.formerPath);
    EXPECT_NE(DataFileNotice(prepared, nowhere).find(where.formerPath), std::string::npos);
}

}  // namespace
}  // namespace hn
