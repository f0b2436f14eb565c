// The drives' threads: bounded in number, ended when idle, and retried when one cannot start; and
// the list edited while a pass reads its table. With drives of the tests' own.
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include "app/folder_list.h"
#include "app/folder_states.h"
#include "tests/state_news.h"
#include "tests/test_drives.h"

namespace hn {
namespace {

using namespace test;  // the tests' drives and their news

// A held thread stays held, as on a drive that never answers: one let go while the process exits
// would run into its teardown.
class FolderThreadsTest : public ::testing::Test {
protected:
    std::shared_ptr<Gate> gate = std::make_shared<Gate>();
    Wakes wakes;  // outlives the states that wake it
};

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

TEST_F(FolderThreadsTest, NoMoreThanTheBoundOfDrivesAreReadAtOnce) {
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
    // Threads with no drive left to read end, a moment later.
    EXPECT_TRUE(threads->WaitFor([&] { return threads->live == 0; }));
    std::lock_guard lock(readers->mutex);
    EXPECT_EQ(readers->most, FolderStates::kDrivesAtOnce);
    std::lock_guard threadsLock(threads->mutex);
    EXPECT_LE(threads->most, FolderStates::kDrivesAtOnce + 1);  // and the sorting thread
}

TEST_F(FolderThreadsTest, AThreadThatCannotStartLeavesItsRowsUnknownUntilTheNextPass) {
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
TEST_F(FolderThreadsTest, TheListIsEditedWhileAPassReadsItsTable) {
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

}  // namespace
}  // namespace hn
