// Changes that meet in one folder: two threads or two processes changing its `.hidden` at once, and
// another user swapping a folder for a link to the victim's home while the victim hides and reveals
// it. Another process holding the folder is in held_folder_posix_test.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>  // renameat2
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "folders/folder_ops.h"
#include "tests/child_process.h"
#include "tests/gate.h"
#include "tests/hidden_state_posix.h"
#include "tests/real_users.h"
#include "tests/sandbox.h"

namespace hn::test {
namespace {

namespace fs = std::filesystem;

Result Change(const std::string& folder, bool hide) {
    return hide ? MakeFolderInvisible(folder) : MakeFolderVisible(folder);
}

// Two writers, each with folders of its own in one parent. What each does to each of its folders
// in turn, the last step being what stays: the first only hides, appending to the list; the second
// reveals as well, which rewrites the list or removes it.
constexpr int kFoldersEach = 150;
const std::vector<std::vector<bool>> kSteps[] = {
    {{true}},
    {{true, false}, {true, false, true}, {true}},
};

const std::vector<bool>& StepsOf(int writer, int i) {
    return kSteps[writer][static_cast<std::size_t>(i) % kSteps[writer].size()];
}

std::string NameOf(int writer, int i) {
    return std::string(1, static_cast<char>('a' + writer)) + std::to_string(i);
}

// The reasons of the writer's calls that failed, one a line.
std::string RunWriter(const std::string& parent, int writer) {
    std::string failures;
    for (int i = 0; i < kFoldersEach; ++i) {
        for (const bool hide : StepsOf(writer, i)) {
            if (Result r = Change(parent + "/" + NameOf(writer, i), hide); !r) {
                failures += r.reason() + "\n";
            }
        }
    }
    return failures;
}

struct WritersCase {
    const char* name;
    bool processes;  // else threads of this process
    friend void PrintTo(const WritersCase& c, std::ostream* out) { *out << c.name; }
};

class TwoWriters : public testing::TestWithParam<WritersCase> {};

TEST_P(TwoWriters, LoseNoNameAndListNoneTwice) {
    Sandbox sandbox;
    const std::string parent = sandbox.path("parent");
    std::set<std::string> hidden;
    for (int writer = 0; writer < 2; ++writer) {
        for (int i = 0; i < kFoldersEach; ++i) {
            fs::create_directories(parent + "/" + NameOf(writer, i));
            if (StepsOf(writer, i).back()) hidden.insert(NameOf(writer, i));
        }
    }

    std::string failures[2];
    if (GetParam().processes) {
        const Signal go;
        std::vector<std::unique_ptr<Child>> children;
        for (int writer = 0; writer < 2; ++writer) {
            children.push_back(std::make_unique<Child>([&, writer] {
                go.Wait();
                return RunWriter(parent, writer);
            }));
        }
        go.Send();
        go.Send();
        for (int writer = 0; writer < 2; ++writer) failures[writer] = children[writer]->Finish();
    } else {
        Gate gate;
        std::vector<std::thread> threads;
        for (int writer = 0; writer < 2; ++writer) {
            threads.emplace_back([&, writer] {
                gate.Wait();
                failures[writer] = RunWriter(parent, writer);
            });
        }
        gate.Open();
        for (std::thread& thread : threads) thread.join();
    }

    EXPECT_EQ(failures[0], "");
    EXPECT_EQ(failures[1], "");
    EXPECT_EQ(Misses(parent + "/.hidden", hidden), "");
    for (int writer = 0; writer < 2; ++writer) {
        for (int i = 0; i < kFoldersEach; ++i) {
            const std::string folder = parent + "/" + NameOf(writer, i);
            EXPECT_EQ(Attribute(folder), AttributeOf(StepsOf(writer, i).back())) << folder;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(OneParent, TwoWriters,
                         testing::Values(WritersCase{"Threads", false},
                                         WritersCase{"Processes", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Another user swaps the victim's folder `box`, in a folder anyone may change, with his own link to
// the victim's home, while the victim hides and reveals `target` (that folder, or one inside it).
struct SwapCase {
    const char* name;
    const char* target;
    const char* list;  // the `.hidden` in the victim's home, if any
    friend void PrintTo(const SwapCase& c, std::ostream* out) { *out << c.name; }
};

// The victim calls at least kLeastCalls times, and on until some calls met the link and some the
// folder; no run goes past the most.
constexpr int kLeastCalls = 200;
constexpr int kMostCalls = 2000;
constexpr long kMostSwaps = 5'000'000;

class SwappedFolder : public testing::TestWithParam<SwapCase> {};

TEST_P(SwappedFolder, ChangesOnlyTheRealFolderAndNeverTheVictimsHome) {
    const RealUsers users(2);
    if (!users.ready()) GTEST_SKIP() << users.reason();
    const RealUser& victim = users[0];
    const RealUser& attacker = users[1];
    Sandbox sandbox;
    const std::string home = sandbox.path("home");
    const std::string shared = sandbox.path("shared");
    const std::string box = shared + "/box";
    const std::string aside = shared + "/box.link";
    const std::string target = shared + "/" + GetParam().target;
    fs::create_directories(home + "/Photos");
    fs::create_directories(box + "/Photos");
    WriteFile(home + "/notes", "export EDITOR=vi\n");
    if (GetParam().list) WriteFile(home + "/.hidden", GetParam().list);
    for (const auto& entry : fs::recursive_directory_iterator(sandbox.path())) {
        if (entry.path() != shared) {
            ASSERT_EQ(::chown(entry.path().c_str(), victim.uid, victim.gid), 0) << entry.path();
        }
    }
    ASSERT_EQ(::chmod(shared.c_str(), 0777), 0);
    fs::create_directory_symlink(home, aside);
    ASSERT_EQ(::lchown(aside.c_str(), attacker.uid, attacker.gid), 0);
    const std::string before = Snapshot(home);

    const Signal swapping, stop;
    int attackerCode = 0;
    std::string swaps;
    std::thread attack([&] {
        swaps = RunAs(
            attacker,
            [&] {
                long round = 0;
                for (; round < kMostSwaps && !stop.Sent(); ++round) {
                    if (::renameat2(AT_FDCWD, box.c_str(), AT_FDCWD, aside.c_str(),
                                    RENAME_EXCHANGE) != 0) {
                        return "cannot swap: " + std::string(std::strerror(errno));
                    }
                    if (round == 0) swapping.Send();
                }
                return std::to_string(round) + " swaps";
            },
            &attackerCode);
        swapping.Send();  // in case the attacker never started
    });
    swapping.Wait();
    int victimCode = 0;
    const std::string calls = RunAs(
        victim,
        [&] {
            std::string out;
            int reached = 0, refused = 0;
            for (int i = 0; i < kMostCalls && (i < kLeastCalls || reached == 0 || refused == 0);
                 ++i) {
                const bool hide = i % 2 == 0;
                const Result r = Change(target, hide);
                ++(r ? reached : refused);
                out += r ? (hide ? "+hide\n" : "+reveal\n") : "-" + r.reason() + "\n";
            }
            return out;
        },
        &victimCode);
    stop.Send();
    attack.join();
    ASSERT_EQ(attackerCode, 0) << swaps;
    ASSERT_EQ(victimCode, 0) << calls;
    EXPECT_NE(swaps.find(" swaps"), std::string::npos) << swaps;
    if (fs::is_symlink(box)) {
        ASSERT_EQ(::renameat2(AT_FDCWD, box.c_str(), AT_FDCWD, aside.c_str(), RENAME_EXCHANGE), 0);
    }

    EXPECT_EQ(Snapshot(home), before);
    std::istringstream lines(calls);
    int reached = 0, refused = 0;
    bool hidden = false;
    for (std::string line; std::getline(lines, line);) {
        if (line[0] == '+') {
            ++reached;
            hidden = line == "+hide";
            continue;
        }
        ++refused;
        EXPECT_NE(line.find("\"" + box + "\""), std::string::npos) << line;
        EXPECT_NE(line.find(attacker.name), std::string::npos) << line;
    }
    std::cout << reached << " calls reached the folder, " << refused << " met the link; " << swaps
              << "\n";
    EXPECT_GT(reached, 0);
    EXPECT_GT(refused, 0);
    // The calls that reached the real folder left it as the last of them should.
    EXPECT_EQ(Attribute(target), AttributeOf(hidden));
    const fs::path parent = fs::path(target).parent_path();
    std::set<std::string> listed;
    if (hidden) listed.insert(fs::path(target).filename().string());
    EXPECT_EQ(Misses((parent / ".hidden").string(), listed), "");
}

INSTANTIATE_TEST_SUITE_P(ByAnotherUser, SwappedFolder,
                         testing::Values(SwapCase{"TheFolderItself", "box", nullptr},
                                         SwapCase{"AFolderInsideIt", "box/Photos", "Music\n"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace hn::test
