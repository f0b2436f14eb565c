// The states of a list read off the caller's thread, a thread per drive: with drives of the test's
// own (the first path component names the drive; "/hung" never answers until released), and with
// real folders on disk.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>

#include "app/folder_states.h"
#include "sandbox.h"
#include "tests/state_news.h"
#include "tests/test_drives.h"

namespace hn {
namespace {

using namespace std::chrono_literals;
using namespace test;  // the tests' drives and their news

// A held thread stays held, as on a drive that never answers: one let go while the process exits
// would run into its teardown.
class FolderStatesTest : public ::testing::Test {
protected:
    std::shared_ptr<Gate> gate = std::make_shared<Gate>();
    Wakes wakes;  // outlives the states that wake it
};

TEST_F(FolderStatesTest, AHungDriveHoldsUpOnlyItsOwnFolders) {
    auto states = std::make_unique<FolderStates>(wakes.Waker(), TestDrives(gate));
    states->Read(
        TableOf({"/hung/one", "/a/hidden", "/a/plain", "/b/missing", "/hung/two", "/b/x"}));
    const auto seen = Collect(*states, wakes, 4);
    const std::map<std::size_t, FolderState> expected = {
        {2, {true, true}}, {3, {true, false}}, {4, {false, false}}, {6, {true, false}}};
    EXPECT_EQ(seen, expected);
    EXPECT_FALSE(states->WaitForFirst(1, 20ms));  // the first row sits on the hung drive
    EXPECT_FALSE(states->Settled());
    states.reset();  // returns although a thread is still held
}

TEST_F(FolderStatesTest, ANewPassDropsWhatTheOlderHadNotGiven) {
    FolderStates states(wakes.Waker(), TestDrives(gate));
    states.Read(TableOf({"/hung/one", "/hung/two", "/a/x"}));
    ASSERT_EQ(Collect(states, wakes, 1).size(), 1u);
    states.Read(TableOf({"/a/hidden", "/a/missing"}));
    ASSERT_TRUE(states.WaitForFirst(2, kPatience));
    const std::map<std::size_t, FolderState> expected = {{1, {true, true}}, {2, {false, false}}};
    EXPECT_EQ(Collect(states, wakes, 2), expected);
    gate->Open();  // the old pass's held reads end, and must give nothing
    EXPECT_TRUE(AfterAllOn(states, wakes, "/hung/probe").states.empty());
    EXPECT_TRUE(states.Settled());
}

TEST_F(FolderStatesTest, APassOverTheFirstSlotsReadsOnlyThose) {
    FolderStates states(wakes.Waker(), TestDrives(gate));
    states.Read(TableOf({"/a/hidden", "/b/missing", "/hung/one", "/a/x"}), 2);
    ASSERT_TRUE(states.WaitForFirst(4, kPatience));
    EXPECT_TRUE(states.Settled());
    const std::map<std::size_t, FolderState> expected = {{1, {true, true}}, {2, {false, false}}};
    EXPECT_EQ(Collect(states, wakes, 2), expected);
    // The fourth slot lies on the drive of the first.
    EXPECT_TRUE(AfterAllOn(states, wakes, "/a/probe").states.empty());
}

// The window takes news at most once a frame; the end of a pass must still reach it at once.
TEST_F(FolderStatesTest, TheEndOfAPassWakesEvenWhileNewsWaits) {
    FolderStates states(wakes.Waker(), TestDrives(gate));
    states.Read(TableOf({"/a/x", "/hung/y"}));
    ASSERT_TRUE(wakes.WaitPast(0));
    ASSERT_EQ(wakes.Count(), 1);
    gate->Open();  // the last slot is read; nothing was taken in between
    ASSERT_TRUE(wakes.WaitPast(1));
    EXPECT_EQ(wakes.Count(), 2);
    EXPECT_TRUE(states.Settled());
    EXPECT_EQ(states.Take().states.size(), 2u);
}

TEST_F(FolderStatesTest, AChangeRunsOnItsDriveThenItsFolderIsReadAgain) {
    FolderStates states(wakes.Waker(), TestDrives(gate));
    states.Read(TableOf({"/a/plain", "/hung/x"}));
    struct Case {
        Result result;
        bool stale;  // a newer pass started before the change was done
    };
    for (const Case& c : {Case{Result::Ok(), false}, Case{Result::Fail("refused"), false},
                          Case{Result::Ok(), true}}) {
        Gate release;
        if (!c.stale) release.Open();
        states.Change(1, "/a/hidden-now", [&](const std::string& path) {
            EXPECT_EQ(path, "/a/hidden-now");
            release.Wait();
            return c.result;
        });
        if (c.stale) {
            states.Read(TableOf({"/a/other"}));
            release.Open();
        }
        const std::vector<FolderStates::Changed> changed =
            Gather(states, wakes, [](const FolderStates::News& news) {
                return !news.changed.empty();
            }).changed;
        ASSERT_EQ(changed.size(), 1u);
        EXPECT_EQ(changed[0].slot, 1u);
        EXPECT_EQ(changed[0].result.reason(), c.result.reason());
        if (c.stale) {
            EXPECT_FALSE(changed[0].state.has_value());
        } else {
            EXPECT_EQ(changed[0].state, (FolderState{true, true}));
        }
    }
}

// A change that hangs holds only its own row: neither a later pass nor a later change waits for it.
TEST_F(FolderStatesTest, AHungChangeDelaysNoLaterWait) {
    for (const bool laterChange : {false, true}) {
        SCOPED_TRACE(laterChange ? "a later change" : "a later pass");
        FolderStates states(wakes.Waker(), TestDrives(gate));
        states.Read(TableOf({"/a/x"}));
        states.Change(1, "/hung/x", [](const std::string&) { return Result::Ok(); });
        if (laterChange) {
            states.Change(2, "/a/hidden", [](const std::string&) { return Result::Ok(); });
            EXPECT_TRUE(states.WaitForFirst(0, kPatience));
        } else {
            states.Read(TableOf({"/a/hidden", "/b/missing"}));
            EXPECT_TRUE(states.WaitForFirst(2, kPatience));
        }
        EXPECT_FALSE(states.Settled());  // the hung change is still under way
    }
}

TEST(FolderStatesOnDisk, EveryFolderGetsTheStateItHasOnDisk) {
    test::Sandbox sandbox;
    const std::string hidden = sandbox.path("hidden");
    const std::string plain = sandbox.path("plain");
    ASSERT_TRUE(MakeHiddenFolder(hidden));
    ASSERT_TRUE(MakeHiddenFolder(plain));
    ASSERT_TRUE(MakeFolderVisible(plain));
    auto shared = std::make_shared<FolderTable>();
    const FolderTable& table = *shared;
    for (const std::string& path : {hidden, plain, sandbox.path("missing"), hidden}) {
        ASSERT_TRUE(shared->Append(path, ""));
    }
    Wakes wakes;
    FolderStates states(wakes.Waker());
    states.Read(shared);
    ASSERT_TRUE(states.WaitForFirst(table.FolderCount(), kPatience));
    const auto seen = Collect(states, wakes, table.FolderCount());
    for (std::size_t slot = 1; slot <= table.FolderCount(); ++slot) {
        EXPECT_EQ(seen.at(slot), QueryFolderState(std::string(table.FolderPath(slot)))) << slot;
    }
    EXPECT_TRUE(states.Settled());
    EXPECT_GE(wakes.Count(), 1);
}

}  // namespace
}  // namespace hn

namespace hn {
namespace {

// Jobs that change no listed folder (opening one, making one): each runs on its path's drive, in
// order, and what it leaves to do comes back through Take(); a hung drive holds up only its own.
TEST(FolderStatesJobs, EachRunsOnItsDriveAndHandsBackItsEnd) {
    auto gate = std::make_shared<test::Gate>();
    std::mutex mutex;
    std::condition_variable woken;
    bool wake = false;
    auto states = std::make_unique<FolderStates>(
        [&] {
            std::lock_guard lock(mutex);
            wake = true;
            woken.notify_all();
        },
        test::TestDrives(gate));
    std::vector<std::string> ended;  // only touched on this thread
    const auto job = [&ended](std::string path, std::shared_ptr<test::Gate> held) {
        return [&ended, path, held] {
            if (held) held->Wait();  // a call to a drive that never answers
            return std::function<void()>([&ended, path] { ended.push_back(path); });
        };
    };
    states->Run("/hung/x", job("/hung/x", gate));
    states->Run("/a/x", job("/a/x", nullptr));
    states->Run("/a/y", job("/a/y", nullptr));
    while (ended.size() < 2) {
        {
            std::unique_lock lock(mutex);
            ASSERT_TRUE(woken.wait_for(lock, 10s, [&] { return wake; }));
            wake = false;
        }
        for (const std::function<void()>& end : states->Take().ran) end();
    }
    EXPECT_EQ(ended, (std::vector<std::string>{"/a/x", "/a/y"}));
    EXPECT_FALSE(states->Settled());  // the hung drive's job is still under way
    states.reset();                   // returns although that drive's thread is held
}

}  // namespace
}  // namespace hn
