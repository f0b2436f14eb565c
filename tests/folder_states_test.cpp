// The states of a list read off the caller's thread, a thread per drive: with drives of the test's
// own (the first path component names the drive; "/hung" never answers until released), and with
// real folders on disk.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>

#include "app/folder_list.h"
#include "app/folder_states.h"
#include "sandbox.h"
#include "tests/test_drives.h"

namespace hn {
namespace {

using namespace std::chrono_literals;
using test::Gate;
using test::Named;
using test::TestDrives;

constexpr auto kPatience = 10s;  // for what must arrive

std::shared_ptr<const FolderTable> TableOf(std::initializer_list<const char*> paths) {
    auto table = std::make_shared<FolderTable>();
    for (const char* path : paths) EXPECT_TRUE(table->Append(path, "c"));
    return table;
}

// The wakes of a FolderStates, so that a test waits for its news instead of polling.
struct Wakes {
    std::mutex mutex;
    std::condition_variable woken;
    int count = 0;

    std::function<void()> Waker() {
        return [this] {
            std::lock_guard lock(mutex);
            ++count;
            woken.notify_all();
        };
    }
    int Count() {
        std::lock_guard lock(mutex);
        return count;
    }
    bool WaitPast(int seen) {
        std::unique_lock lock(mutex);
        return woken.wait_for(lock, kPatience, [&] { return count > seen; });
    }
};

// Takes news until `enough` says all is in, or no news comes for a while; returns all of it.
FolderStates::News Gather(FolderStates& states, Wakes& wakes,
                          const std::function<bool(const FolderStates::News&)>& enough) {
    FolderStates::News all;
    for (;;) {
        const int seen = wakes.Count();
        FolderStates::News news = states.Take();
        all.states.insert(all.states.end(), news.states.begin(), news.states.end());
        for (FolderStates::Changed& changed : news.changed) all.changed.push_back(changed);
        if (enough(all) || !wakes.WaitPast(seen)) return all;
    }
}

std::map<std::size_t, FolderState> Collect(FolderStates& states, Wakes& wakes, std::size_t count) {
    std::map<std::size_t, FolderState> seen;
    Gather(states, wakes, [&](const FolderStates::News& news) {
        for (const auto& [slot, state] : news.states) seen[slot] = state;
        return seen.size() >= count;
    });
    return seen;
}

// Everything asked of the drive of `path` before now is done once a change made there after it
// ends: a drive does one thing at a time. Returns the news that came meanwhile.
constexpr std::size_t kProbeSlot = 999;
FolderStates::News AfterAllOn(FolderStates& states, Wakes& wakes, const std::string& path) {
    states.Change(kProbeSlot, path, [](const std::string&) { return Result::Ok(); });
    return Gather(states, wakes, [](const FolderStates::News& news) {
        return std::any_of(news.changed.begin(), news.changed.end(),
                           [](const FolderStates::Changed& c) { return c.slot == kProbeSlot; });
    });
}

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

// Threads started through the test, counted while they live.
struct Threads {
    std::mutex mutex;
    std::condition_variable changed;
    std::size_t live = 0;
    std::size_t most = 0;
    std::size_t ended = 0;
    std::size_t refused = 0;
    std::size_t allowed = static_cast<std::size_t>(-1);  // starts before refusing

    std::function<void(std::function<void()>)> Starter(const std::shared_ptr<Threads>& self) {
        return [self](std::function<void()> run) {
            std::lock_guard lock(self->mutex);
            if (self->allowed == 0) {
                ++self->refused;
                self->changed.notify_all();
                throw std::system_error(
                    std::make_error_code(std::errc::resource_unavailable_try_again));
            }
            --self->allowed;
            ++self->live;
            self->most = std::max(self->most, self->live);
            std::thread([self, run = std::move(run)] {
                run();
                std::lock_guard lock(self->mutex);
                --self->live;
                ++self->ended;
                self->changed.notify_all();
            }).detach();
        };
    }
    bool WaitFor(const std::function<bool()>& done) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, kPatience, done);
    }
};

TEST_F(FolderStatesTest, NoMoreThanTheBoundOfDrivesAreReadAtOnce) {
    struct Readers {
        std::mutex mutex;
        std::condition_variable entered;
        std::size_t inside = 0;
        std::size_t most = 0;
    };
    auto readers = std::make_shared<Readers>();
    auto threads = std::make_shared<Threads>();
    StateSource source = TestDrives(gate);
    source.reader = [readers, gate = gate] {
        return std::function<FolderState(const std::string&)>(
            [readers, gate](const std::string& path) {
                {
                    std::lock_guard lock(readers->mutex);
                    readers->most = std::max(readers->most, ++readers->inside);
                    readers->entered.notify_all();
                }
                gate->Wait();
                std::lock_guard lock(readers->mutex);
                --readers->inside;
                return Named(path);
            });
    };
    source.start = threads->Starter(threads);
    constexpr std::size_t kDrives = 200;
    auto table = std::make_shared<FolderTable>();
    for (std::size_t i = 1; i <= kDrives; ++i) {
        ASSERT_TRUE(table->Append("/d" + std::to_string(i) + (i % 2 ? "/hidden" : "/missing"), ""));
    }
    FolderStates states(wakes.Waker(), source);
    states.Read(table);
    {
        std::unique_lock lock(readers->mutex);
        ASSERT_TRUE(readers->entered.wait_for(
            lock, kPatience, [&] { return readers->inside == FolderStates::kDrivesAtOnce; }));
    }
    // Every drive is placed once the sorting thread ends; only the drives' threads are left, and
    // all of them are held.
    ASSERT_TRUE(threads->WaitFor([&] { return threads->ended == 1; }));
    {
        std::lock_guard lock(threads->mutex);
        EXPECT_EQ(threads->live, FolderStates::kDrivesAtOnce);
    }
    gate->Open();
    const auto seen = Collect(states, wakes, kDrives);
    ASSERT_EQ(seen.size(), kDrives);
    for (const auto& [slot, state] : seen) {
        EXPECT_EQ(state, Named(std::string(table->FolderPath(slot))));
    }
    // Threads with no drive left to read end.
    EXPECT_TRUE(threads->WaitFor([&] { return threads->live == 0; }));
    std::lock_guard lock(readers->mutex);
    EXPECT_EQ(readers->most, FolderStates::kDrivesAtOnce);
    std::lock_guard threadsLock(threads->mutex);
    EXPECT_LE(threads->most, FolderStates::kDrivesAtOnce + 1);  // and the sorting thread
}

TEST_F(FolderStatesTest, AThreadThatCannotStartLeavesItsRowsUnknownUntilTheNextPass) {
    for (const std::size_t allowed : {0, 1}) {
        SCOPED_TRACE(allowed == 0 ? "no thread at all" : "no thread for a drive");
        auto threads = std::make_shared<Threads>();
        threads->allowed = allowed;
        StateSource source = TestDrives(gate);
        source.start = threads->Starter(threads);
        FolderStates states(wakes.Waker(), source);
        const auto table = TableOf({"/a/hidden", "/b/missing"});
        states.Read(table);
        ASSERT_TRUE(threads->WaitFor([&] { return threads->refused > 0; }));
        // No thread reads a drive, so none can give news.
        EXPECT_TRUE(states.Take().states.empty());
        EXPECT_FALSE(states.Settled());
        {
            std::lock_guard lock(threads->mutex);
            threads->allowed = static_cast<std::size_t>(-1);
        }
        states.Read(table);
        const std::map<std::size_t, FolderState> expected = {{1, {true, true}},
                                                             {2, {false, false}}};
        EXPECT_EQ(Collect(states, wakes, 2), expected);
        EXPECT_TRUE(states.Settled());
    }
}

// The window edits the list while a pass reads the table it was given, and again just after the
// pass let go of it: the pass sees its own table whole, and the list its edits.
TEST_F(FolderStatesTest, TheListIsEditedWhileAPassReadsItsTable) {
    FolderList list;
    const char* const kinds[] = {"hidden", "missing", "plain"};
    ASSERT_TRUE(list.Edit().Append("/hung/first", ""));
    constexpr std::size_t kSlots = 3000;
    for (std::size_t slot = 2; slot <= kSlots; ++slot) {
        ASSERT_TRUE(list.Edit().Append("/a/" + std::string(kinds[slot % 3]), ""));
    }
    const std::shared_ptr<const FolderTable> read = list.Shared();
    const FolderTable before = *read;
    FolderStates states(wakes.Waker(), TestDrives(gate));
    states.Read(read);
    ASSERT_TRUE(wakes.WaitPast(0));  // the drive's thread is under way
    for (std::size_t slot = 2; slot <= 40; ++slot) {
        list.Edit().Remove(2);
        ASSERT_TRUE(list.Edit().Append("/a/edited", ""));
    }
    gate->Open();
    const auto seen = Collect(states, wakes, kSlots);
    ASSERT_EQ(seen.size(), kSlots);
    for (const auto& [slot, state] : seen) {
        EXPECT_EQ(state, Named(std::string(before.FolderPath(slot)))) << slot;
    }
    EXPECT_TRUE(*read == before);
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(list.Edit().Append("/a/after", ""));
    EXPECT_EQ(list.Table().FolderCount(), kSlots + 10);
    EXPECT_EQ(list.Table().FolderPath(kSlots), "/a/edited");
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
