#pragma once

// Drives of the tests' own for the state readers: a path's first component names its drive, its
// text tells its state ("missing", "hidden"), and every call on "/hung" waits at the gate.
#include <functional>
#include <memory>
#include <string>

#include "app/folder_states.h"
#include "tests/gate.h"

namespace hn::test {

// The state a path's text names.
inline FolderState Named(const std::string& path) {
    if (path.find("missing") != std::string::npos) return {false, false};
    return {true, path.find("hidden") != std::string::npos};
}

inline StateSource TestDrives(std::shared_ptr<Gate> gate) {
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
        }};
}

}  // namespace hn::test
