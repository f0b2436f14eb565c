/*
 * Tests FolderTable and the folder list file functions. It checks parsing of CR, LF and CR LF line
 * ends into path and comment pairs, compares the parser with a plain line-by-line reader on random
 * bytes, and covers loading, saving in CR LF, and creating the data file. It also checks the
 * table's refusal of line breaks, its 1-based indices and its growth. EntriesOf reads a table back
 * through indices 1 to FolderCount, and TableOf builds one. Tests that check for leftovers count
 * the sandbox folder's entries to show no temporary file stayed behind.
 */
#include "catalogue/folder_table.h"

#include <gtest/gtest.h>

#include <random>
#include <utility>
#include <vector>

#include "common/platform_files.h"
#include "tests/sandbox.h"

namespace hn {
namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

Entries EntriesOf(const FolderTable& table) {
    Entries entries;
    for (std::size_t i = 1; i <= table.FolderCount(); ++i) {
        entries.emplace_back(table.FolderPath(i), table.FolderComment(i));
    }
    return entries;
}

FolderTable TableOf(const Entries& entries) {
    FolderTable table;
    // A failed Append is reported, but the table is still returned with the entries that were
    // accepted.
    for (const auto& [path, comment] : entries) EXPECT_TRUE(table.Append(path, comment).ok());
    return table;
}

struct LoadCase {
    const char* name;
    std::string bytes;
    Entries expected;
};

class LoadFolderListTest : public testing::TestWithParam<LoadCase> {};

TEST_P(LoadFolderListTest, ReadsEntries) {
    test::Sandbox sandbox;
    const std::string file = sandbox.path("Hn.mhn");
    test::WriteFile(file, GetParam().bytes);
    FolderTable table;
    // The stale entry must be gone after the load, showing that loading replaces the table rather
    // than adding to it.
    ASSERT_TRUE(table.Append("stale", "entry").ok());
    ASSERT_TRUE(LoadFolderList(table, file).ok());
    EXPECT_EQ(EntriesOf(table), GetParam().expected);
}

// Texts added after a load go after the file's bytes; none may run into the loaded ones.
TEST_P(LoadFolderListTest, LoadedEntriesStayAsTheTableGrows) {
    FolderTable table;
    ASSERT_TRUE(ParseFolderList(GetParam().bytes, table).ok());
    ASSERT_TRUE(table.Append("/new", "").ok());
    ASSERT_TRUE(table.Append("", "added").ok());
    Entries expected = GetParam().expected;
    expected.insert(expected.end(), {{"/new", ""}, {"", "added"}});
    EXPECT_EQ(EntriesOf(table), expected);
    // Only the first entry's comment changes; the other loaded entries and both appended ones must
    // read back as before.
    ASSERT_TRUE(table.SetFolderComment(1, "changed").ok());
    expected[0].second = "changed";
    EXPECT_EQ(EntriesOf(table), expected);
}

const Entries kTwo = {{"C:\\A\\", "Letters"}, {"C:\\B", ""}};

// Each case is named by its `name` field. Points to note: "Mixed" ends lines with LF, CR LF, CR
// and then CR LF. "EndsAfterPathLine" gives the last entry an empty comment. "BlankPathLine"
// yields one empty entry while "Empty" yields none. "BytesKeptAsTheyAre" shows that spaces, tabs
// and high bytes are neither trimmed nor decoded.
INSTANTIATE_TEST_SUITE_P(
    LineEnds, LoadFolderListTest,
    testing::Values(LoadCase{"CrLf", "C:\\A\\\r\nLetters\r\nC:\\B\r\n\r\n", kTwo},
                    LoadCase{"LastLineWithoutEnd", "C:\\A\\\r\nLetters\r\nC:\\B\r\n", kTwo},
                    LoadCase{"LastCommentWithoutEnd", "a\r\nb\r\nc\r\nd", {{"a", "b"}, {"c", "d"}}},
                    LoadCase{"LfOnly", "C:\\A\\\nLetters\nC:\\B\n\n", kTwo},
                    LoadCase{"CrOnly", "C:\\A\\\rLetters\rC:\\B\r\r", kTwo},
                    LoadCase{"Mixed", "C:\\A\\\nLetters\r\nC:\\B\r\r\n", kTwo},
                    LoadCase{"EndsAfterPathLine",
                             "/srv/a\r\nnote\r\n/srv/b",
                             {{"/srv/a", "note"}, {"/srv/b", ""}}},
                    LoadCase{"Empty", "", {}}, LoadCase{"BlankPathLine", "\r\n\r\n", {{"", ""}}},
                    LoadCase{"BytesKeptAsTheyAre",
                             "/d/\xe9t\xe9 \t\r\n\x01 x \r\n",
                             {{"/d/\xe9t\xe9 \t", "\x01 x "}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Reads `bytes` the plain way: one line at a time up to CR or LF, an LF after a CR skipped, and
// the end of the file tested once per entry, before its path line.
Entries ReadPlainly(const std::string& bytes) {
    std::size_t pos = 0;
    auto next = [&] {
        std::string line;
        while (pos < bytes.size() && bytes[pos] != '\r' && bytes[pos] != '\n') line += bytes[pos++];
        // `pos++` consumes the CR or LF. A following LF is skipped only when the consumed byte was
        // a CR, so CR LF is one break but LF CR is two: "a\n\rb" reads as "a", then an empty line,
        // then "b".
        if (pos < bytes.size() && bytes[pos++] == '\r' && pos < bytes.size() &&
            bytes[pos] == '\n') {
            ++pos;
        }
        return line;
    };
    Entries entries;
    // The end is tested only before a path line, so bytes that end right after a path give that
    // entry an empty comment.
    while (pos < bytes.size()) {
        std::string path = next();
        entries.emplace_back(path, next());
    }
    return entries;
}

TEST(ParseFolderList, MatchesAPlainLineByLineReading) {
    // Bytes next to CR and LF in value, where a word-at-a-time scan could go wrong.
    const char alphabet[] = {'a', '\r', '\n', '\x0b', '\x0c', '\x0e', '\x8a', '\x8d', '\0', '\xff'};
    // The fixed seed makes the 3000 rounds the same on every run.
    std::mt19937 random(7);
    for (int round = 0; round < 3000; ++round) {
        // Lengths run from 0 to 69 bytes, so the empty input is covered too.
        std::string bytes(random() % 70, ' ');
        for (char& c : bytes) c = alphabet[random() % sizeof alphabet];
        FolderTable table;
        // The parser's result is not checked here; matching ReadPlainly's entries is the test.
        ParseFolderList(bytes, table);
        Entries expected = ReadPlainly(bytes);
        ASSERT_EQ(EntriesOf(table), expected) << testing::PrintToString(bytes);
        // After any random input, an appended entry must read back exactly, unaffected by the
        // parsed bytes before it.
        ASSERT_TRUE(table.Append("x", "").ok());
        expected.emplace_back("x", "");
        ASSERT_EQ(EntriesOf(table), expected) << testing::PrintToString(bytes);
    }
}

TEST(LoadFolderList, KeepsEveryEntryOfALargeFile) {
    test::Sandbox sandbox;
    const std::string file = sandbox.path("Hn.mhn");
    std::string bytes;
    // This builds 2500 entries "/f0" to "/f2499", each with comment "c", so index 2500 holds
    // "/f2499".
    for (int i = 0; i < 2500; ++i) bytes += "/f" + std::to_string(i) + "\r\nc\r\n";
    test::WriteFile(file, bytes);
    FolderTable table;
    ASSERT_TRUE(LoadFolderList(table, file).ok());
    ASSERT_EQ(table.FolderCount(), 2500u);
    EXPECT_EQ(table.FolderPath(2500), "/f2499");
}

TEST(LoadFolderList, MissingFileFailsWithReasonAndEmptiesTheTable) {
    test::Sandbox sandbox;
    // The table starts with one entry, which a failed load must clear.
    FolderTable table = TableOf({{"a", "b"}});
    const Result result = LoadFolderList(table, sandbox.path("absent.mhn"));
    EXPECT_FALSE(result.ok());
    EXPECT_NE(result.reason().find("absent.mhn"), std::string::npos);
    EXPECT_EQ(table.FolderCount(), 0u);
}

TEST(SaveFolderList, WritesCrLfLinesAndLoadsBackTheSame) {
    test::Sandbox sandbox;
    const std::string file = sandbox.path("Hn.mhn");
    const Entries entries = {{"D:\\Private\\Letters\\", "mail"}, {"/home/u/x", ""}};
    ASSERT_TRUE(SaveFolderList(TableOf(entries), file).ok());
    // Every line, including the empty comment of the second entry, ends in CR LF.
    EXPECT_EQ(test::ReadFile(file), "D:\\Private\\Letters\\\r\nmail\r\n/home/u/x\r\n\r\n");
    FolderTable loaded;
    ASSERT_TRUE(LoadFolderList(loaded, file).ok());
    EXPECT_EQ(EntriesOf(loaded), entries);
}

TEST(SaveFolderList, EmptyTableGivesEmptyFile) {
    test::Sandbox sandbox;
    const std::string file = sandbox.path("Hn.mhn");
    // Saving an empty table must replace the existing contents with an empty file.
    test::WriteFile(file, "old\r\nlist\r\n");
    ASSERT_TRUE(SaveFolderList(FolderTable(), file).ok());
    EXPECT_EQ(test::ReadFile(file), "");
}

TEST(SaveFolderList, FileInTheWayFailsWithReasonAndLeavesNoTemporaryFile) {
    test::Sandbox sandbox;
    const std::string file = sandbox.path("Hn.mhn");
    // A directory standing at the file's path makes the save fail.
    std::filesystem::create_directory(file);
    const Result result = SaveFolderList(TableOf({{"a", "b"}}), file);
    EXPECT_FALSE(result.ok());
    EXPECT_FALSE(result.reason().empty());
    EXPECT_TRUE(std::filesystem::is_directory(file));
    // The single entry is that directory, so the failed save left no temporary file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(sandbox.root()),
                            std::filesystem::directory_iterator()),
              1);
}

TEST(EnsureDataFile, CreatesAMissingFileAndLeavesAnExistingOne) {
    test::Sandbox sandbox;
    const std::string file = sandbox.path("Hn.mhn");
    ASSERT_TRUE(EnsureDataFile(file).ok());
    EXPECT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(test::ReadFile(file), "");

    // The second call finds the file present and must leave its contents as they are.
    test::WriteFile(file, "a\r\nb\r\n");
    ASSERT_TRUE(EnsureDataFile(file).ok());
    EXPECT_EQ(test::ReadFile(file), "a\r\nb\r\n");
}

TEST(FolderTable, RefusesLineBreaksWithoutChangingTheTable) {
    FolderTable table = TableOf({{"a", "b"}});
    // Each bad text is tried as a path, as a comment and through SetFolderComment, and all three
    // calls must fail.
    for (const char* bad : {"x\ry", "x\ny", "\r\n"}) {
        const Result asPath = table.Append(bad, "ok");
        EXPECT_FALSE(asPath.ok());
        EXPECT_NE(asPath.reason().find("line break"), std::string::npos);
        EXPECT_FALSE(table.Append("ok", bad).ok());
        EXPECT_FALSE(table.SetFolderComment(1, bad).ok());
    }
    // After all nine refused calls, the table still holds only its first entry.
    EXPECT_EQ(EntriesOf(table), (Entries{{"a", "b"}}));
}

TEST(FolderTable, CopiesOfItsOwnEntriesSurviveTheBufferGrowing) {
    FolderTable table = TableOf({{"/first/path", "its comment"}});
    for (int i = 0; i < 200; ++i) {
        // Texts read from the table are passed straight back into it while 200 appends make it
        // grow; entries 2 to 201 must all equal entry 1.
        ASSERT_TRUE(
            table.Append(table.FolderPath(1), table.FolderComment(table.FolderCount())).ok());
    }
    // Entry 201's path becomes entry 2's comment, and entry 201 itself must stay unchanged.
    ASSERT_TRUE(table.SetFolderComment(2, table.FolderPath(201)).ok());
    EXPECT_EQ(table.FolderPath(201), "/first/path");
    EXPECT_EQ(table.FolderComment(201), "its comment");
    EXPECT_EQ(table.FolderComment(2), "/first/path");
}

TEST(FolderTable, RemoveKeepsTheOrderOfTheOthers) {
    FolderTable table = TableOf({{"1", "a"}, {"2", "b"}, {"3", "c"}});
    // The index is 1-based, so Remove(2) drops the middle entry.
    table.Remove(2);
    EXPECT_EQ(EntriesOf(table), (Entries{{"1", "a"}, {"3", "c"}}));
}

TEST(DefaultDataFilePath, IsBesideTheExecutable) {
    const std::string path = DefaultDataFilePath();
    const std::string expected = ProgramFolder() + PathSeparator() + "Hn.mhn";
    EXPECT_EQ(path, expected);
    EXPECT_TRUE(std::filesystem::is_directory(ProgramFolder()));
}

}  // namespace
}  // namespace hn
