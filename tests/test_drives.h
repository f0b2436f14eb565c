#pragma once

// Drives of the tests' own for the state readers: a path's first component names its drive, its
// text tells its state ("missing", "hidden"), and every call on "/hung" waits at the gate.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/folder_states.h"
#include "tests/gate.h"

namespace hn::test {

// The state a path's text names.
inline FolderState Named(const std::string& path) {
    if (path.find("missing") != std::string::npos) return {false, false};
    return {true, path.find("hidden") != std::string::npos};
}

// The threads the tests' drives start, and their gates. Once every test has run, the gates are
// opened and the threads waited for: Wine may kill a process that ends while its threads still run
// on a loaded machine.
class DriveThreads : public ::testing::Environment {
public:
    static DriveThreads& Get() {
        static DriveThreads* const threads = [] {
            auto* made = new DriveThreads;
            ::testing::AddGlobalTestEnvironment(made);
            return made;
        }();
        return *threads;
    }
    void Hold(const std::shared_ptr<Gate>& gate) {
        std::lock_guard lock(mutex_);
        gates_.push_back(gate);
    }
    void Start(std::function<void()> run) {
        {
            std::lock_guard lock(mutex_);
            ++live_;
        }
        try {
            std::thread([this, run = std::move(run)] {
                run();
                Ended();
            }).detach();
        } catch (...) {
            Ended();
            throw;
        }
    }
    void TearDown() override {
        std::vector<std::weak_ptr<Gate>> gates;
        {
            std::lock_guard lock(mutex_);
            gates.swap(gates_);
        }
        for (const auto& held : gates) {
            if (const auto gate = held.lock()) gate->Open();
        }
        std::unique_lock lock(mutex_);
        ended_.wait_for(lock, std::chrono::seconds(30), [&] { return live_ == 0; });
    }

private:
    void Ended() {
        std::lock_guard lock(mutex_);
        if (--live_ == 0) ended_.notify_all();
    }
    std::mutex mutex_;
    std::condition_variable ended_;
    std::size_t live_ = 0;
    std::vector<std::weak_ptr<Gate>> gates_;
};

inline StateSource TestDrives(std::shared_ptr<Gate> gate) {
    DriveThreads::Get().Hold(gate);
    return {
        [] {
            return std::function<std::string(const std::string&)>(
                [](const std::string& path) { return path.substr(0, path.find('/', 1)); });
        },
        [gate] {
            return std::function<FolderState(const std::string&)>([gate](const std::string& path) {
                if (path.starts_with("/hung/")) gate->Wait();
                return Named(path);
            });
        },
        [](std::function<void()> run) { DriveThreads::Get().Start(std::move(run)); }};
}

}  // namespace hn::test
