/*
 * Provides per-test scratch folders and whole-file helpers. The constructor creates a uniquely
 * named folder under HN_TEST_ROOT, or under the system temp folder when that variable is unset or
 * empty. The destructor gives the owner back full rights on every entry before removing the tree.
 * path() joins relative names onto the canonical root using native separators. WriteFile and
 * ReadFile move whole files as raw bytes.
 */
#include "tests/sandbox.h"

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace hn::test {

Sandbox::Sandbox() {
    std::random_device random;
    // HN_TEST_ROOT puts the sandboxes on a chosen drive, such as a mounted NTFS image.
    const char* chosen = std::getenv("HN_TEST_ROOT");
    const auto base = chosen != nullptr && *chosen != '\0' ? std::filesystem::path(chosen)
                                                           : std::filesystem::temp_directory_path();
    // Up to 100 random names are tried. create_directory returns false when the name already
    // exists, so a collision just leads to another try.
    for (int attempt = 0; attempt < 100; ++attempt) {
        auto candidate = base / ("hidenooks-test-" + std::to_string(random()));
        if (std::filesystem::create_directory(candidate)) {
            // canonical resolves any links in the base folder, so later paths match the ones the
            // code under test sees.
            root_ = std::filesystem::canonical(candidate);
            return;
        }
    }
    throw std::runtime_error("cannot create a sandbox folder");
}

Sandbox::~Sandbox() {
    // Every filesystem error goes into this code and is ignored, so the destructor never throws.
    std::error_code ignored;
    // Folders a test made read-only must be writable again to be removed.
    for (auto it = std::filesystem::recursive_directory_iterator(root_, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
        // Owner rights are added to every entry before any removal, because remove_all cannot
        // empty a folder its owner cannot write.
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
    }
    std::filesystem::remove_all(root_, ignored);
}

std::string Sandbox::path(std::string_view relative) const {
    // An empty name yields the root itself, with no trailing separator.
    if (relative.empty()) return root_.string();
    return (root_ / std::filesystem::path(relative).make_preferred()).string();
}

void WriteFile(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // The stream state is checked after the write, so a failure to open or a short write both
    // throw.
    if (!out) throw std::runtime_error("cannot write " + path);
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    // A file that cannot be opened, like an empty file, reads as an empty string.
    content << in.rdbuf();
    return content.str();
}

}  // namespace hn::test
