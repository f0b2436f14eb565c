#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace hn::test {

// A fresh temporary folder, removed with everything in it when the sandbox goes.
class Sandbox {
public:
    Sandbox();
    ~Sandbox();
    Sandbox(const Sandbox&) = delete;
    Sandbox& operator=(const Sandbox&) = delete;

    const std::filesystem::path& root() const { return root_; }
    // Native path of `relative` inside the sandbox.
    std::string path(std::string_view relative = {}) const;

private:
    std::filesystem::path root_;
};

void WriteFile(const std::string& path, std::string_view bytes);
std::string ReadFile(const std::string& path);

}  // namespace hn::test
