#pragma once

#include <cstdlib>
#include <random>
#include <string>

#include "tests/sandbox.h"

namespace hn::test {

// Points our own settings store at a sandbox for the life of the fixture (the system registry,
// where there is one, is not redirected) and names a section no other run uses.
class SettingsSandbox {
public:
    SettingsSandbox() : variable_("XDG_CONFIG_HOME=" + sandbox_.path()) {
        putenv(variable_.data());
        section_ = "Test" + std::to_string(std::random_device()());
    }
    ~SettingsSandbox() {
        static std::string cleared = "XDG_CONFIG_HOME=";
        putenv(cleared.data());
    }
    const Sandbox& sandbox() const { return sandbox_; }
    // A section under the program's settings root that belongs to this run.
    const std::string& section() const { return section_; }

private:
    Sandbox sandbox_;
    std::string variable_;
    std::string section_;
};

}  // namespace hn::test
