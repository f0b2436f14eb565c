#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

// The benchmarks' scratch folder, removed at exit. Build it during static initialisation, so the
// settings store is redirected into it before any benchmark can touch the user's real one.
namespace hn::bench {

// Folders per parent, so each parent's `.hidden` stays the size a real one would be.
inline constexpr int kFoldersPerParent = 1000;

class Scratch {
public:
    explicit Scratch(const char* prefix) {
        std::string name = std::string("/tmp/") + prefix + "-XXXXXX";
        if (::mkdtemp(name.data()) == nullptr) {
            std::perror("mkdtemp");
            std::exit(1);
        }
        root_ = name;
        const std::string config = root_ + "/config";
        std::filesystem::create_directories(config);
        ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    }
    ~Scratch() {
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    const std::string& root() const { return root_; }
    // The i-th benchmark folder.
    std::string FolderPathFor(int i) const {
        char tail[48];
        std::snprintf(tail, sizeof tail, "/folders/g%03d/f%06d", i / kFoldersPerParent, i);
        return root_ + tail;
    }

private:
    std::string root_;
};

}  // namespace hn::bench
