#pragma once

// Waiting for the news of a FolderStates, for the state readers' tests: a test waits for what it
// expects, or for an event that proves the readers ran, never for a time.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "app/folder_states.h"

namespace hn::test {

constexpr auto kPatience = std::chrono::seconds(10);  // for what must arrive

inline std::shared_ptr<const FolderTable> TableOf(std::initializer_list<const char*> paths) {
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
inline FolderStates::News Gather(FolderStates& states, Wakes& wakes,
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

inline std::map<std::size_t, FolderState> Collect(FolderStates& states, Wakes& wakes,
                                                  std::size_t count) {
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
inline FolderStates::News AfterAllOn(FolderStates& states, Wakes& wakes, const std::string& path) {
    states.Change(kProbeSlot, path, [](const std::string&) { return Result::Ok(); });
    return Gather(states, wakes, [](const FolderStates::News& news) {
        return std::any_of(news.changed.begin(), news.changed.end(),
                           [](const FolderStates::Changed& c) { return c.slot == kProbeSlot; });
    });
}

}  // namespace hn::test
