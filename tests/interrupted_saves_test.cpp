// Real processes saving in a loop are killed at random moments; whatever a kill leaves behind, one
// more save clears it, and the file always holds a whole version. HN_KILLS sets the kills per file.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <set>
#include <thread>

#include "catalogue/folder_table.h"
#include "folders/hidden_names.h"
#include "settings/settings.h"
#include "tests/ntfs_image.h"
#include "tests/sandbox.h"

namespace hn {
namespace {

namespace fs = std::filesystem;

int Kills() {
    const char* text = std::getenv("HN_KILLS");
    return text && std::atoi(text) > 0 ? std::atoi(text) : 300;
}

std::set<std::string> Entries(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// Forks a child that runs `save(i)` for i = 0, 1, ... and kills it at a random moment, `kills`
// times. Returns how many files besides `keep` were in `folder` after the last kill.
template <typename Save>
std::size_t KillWhileSaving(const std::string& folder, const std::set<std::string>& keep,
                            Save save) {
    std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<int> micros(0, 4000);
    for (int kill = 0; kill < Kills(); ++kill) {
        const pid_t pid = fork();
        if (pid == 0) {
            for (int i = kill;; ++i) save(i);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(micros(random)));
        ::kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    std::size_t debris = 0;
    for (const auto& name : Entries(folder)) debris += !keep.contains(name);
    return debris;
}

// Kills saves of two alternating lists in `folder`: the list is always one of them, whole, and one
// more save leaves it alone in the folder.
void ExpectListSurvivesKills(const std::string& folder) {
    const std::string file = folder + "/Hn.mhn";
    FolderTable tables[2];
    for (int i = 0; i < 3000; ++i) {
        ASSERT_TRUE(tables[0].Append("/srv/a/" + std::to_string(i), "first").ok());
        ASSERT_TRUE(tables[1].Append("/srv/b/" + std::to_string(i), "second").ok());
    }
    ASSERT_TRUE(SaveFolderList(tables[0], file).ok());
    const std::size_t debris = KillWhileSaving(
        folder, {"Hn.mhn"}, [&](int i) { (void)SaveFolderList(tables[i % 2], file); });
    std::cout << Kills() << " kills left " << debris << " stray files before the last save\n";
    const std::string now = test::ReadFile(file);
    EXPECT_TRUE(now == SerializeFolderList(tables[0]) || now == SerializeFolderList(tables[1]));

    ASSERT_TRUE(SaveFolderList(tables[0], file).ok());
    EXPECT_EQ(Entries(folder), std::set<std::string>{"Hn.mhn"});
}

TEST(InterruptedSaves, TheListIsWholeAndAlone) {
    test::Sandbox sandbox;
    ExpectListSurvivesKills(sandbox.path());
}

TEST(InterruptedSaves, WithoutUnnamedFilesTheNextSaveClearsWhatKillsLeft) {
    test::Sandbox sandbox;
    const test::NtfsImage ntfs(sandbox.path());
    if (!ntfs.mounted()) GTEST_SKIP() << "an ntfs-3g mount needs root and the ntfs-3g tools";
    ExpectListSurvivesKills(ntfs.path());
}

TEST(InterruptedSaves, TheSettingsStoreIsWholeAndAlone) {
    test::Sandbox sandbox;
    setenv("XDG_CONFIG_HOME", sandbox.path().c_str(), 1);
    std::string store = "[\"HKEY_LOCAL_MACHINE\\x5cSOFTWARE\\x5cOrvane\\x5cBulk\"]\n";
    for (int i = 0; i < 300; ++i) {
        store += "\"v" + std::to_string(i) + "\"=\"" + std::string(200, 'b') + "\"\n";
    }
    fs::create_directory(sandbox.path("hidenooks"));
    test::WriteFile(sandbox.path("hidenooks/settings.reg"), store);
    const std::string values[2] = {std::string(100, 'x'), std::string(100, 'y')};
    const std::string folder = sandbox.path("hidenooks");
    const std::size_t debris = KillWhileSaving(folder, {"settings.reg"}, [&](int i) {
        (void)WriteSetting("HNConfig", "Note", values[i % 2], false);
    });
    std::cout << Kills() << " kills left " << debris << " stray files before the last save\n";
    const std::string note = ReadSetting("HNConfig", "Note", false);
    EXPECT_TRUE(note.empty() || note == values[0] || note == values[1]) << note;
    EXPECT_EQ(ReadSetting("Bulk", "v299", false), std::string(200, 'b'));

    ASSERT_TRUE(WriteSetting("HNConfig", "Note", values[0], false).ok());
    EXPECT_EQ(Entries(folder), std::set<std::string>{"settings.reg"});
    unsetenv("XDG_CONFIG_HOME");
}

TEST(InterruptedSaves, TheHiddenListKeepsEveryOtherLineAndStandsAlone) {
    test::Sandbox sandbox;
    std::string names;
    for (int i = 0; i < 3000; ++i) names += "folder " + std::to_string(i) + "\n";
    test::WriteFile(sandbox.path(".hidden"), names);
    const std::size_t debris = KillWhileSaving(sandbox.path(), {".hidden"}, [&](int i) {
        (void)(i % 2 ? UnlistHiddenName(sandbox.path(), "Nook")
                     : ListHiddenName(sandbox.path(), "Nook"));
    });
    std::cout << Kills() << " kills left " << debris << " stray files before the last save\n";
    const std::string now = test::ReadFile(sandbox.path(".hidden"));
    ASSERT_EQ(now.substr(0, names.size()), names);
    // At most a cut-short last line follows.
    EXPECT_TRUE(std::string("Nook\n").starts_with(now.substr(names.size()))) << now.size();

    // A hide then a reveal: the reveal rewrites the list and clears what kills left.
    ASSERT_TRUE(ListHiddenName(sandbox.path(), "Nook").ok());
    ASSERT_TRUE(UnlistHiddenName(sandbox.path(), "Nook").ok());
    EXPECT_EQ(test::ReadFile(sandbox.path(".hidden")), names);
    EXPECT_EQ(Entries(sandbox.path()), std::set<std::string>{".hidden"});
}

}  // namespace
}  // namespace hn
