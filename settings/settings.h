#pragma once

#include <string>
#include <string_view>

#include "common/result.h"
#include "settings/registry.h"

namespace hn {

inline constexpr std::string_view kSettingsRoot = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Orvane\\";
inline constexpr std::string_view kConfigSection = "HNConfig";
inline constexpr std::string_view kPasswordValue = "Password";
inline constexpr std::size_t kValueBufferSize = 255;

struct KeyPath {
    reg::Key root = 0;
    std::string subKey;
};

reg::Key RootKeyFromName(std::string_view name);
KeyPath SplitKeyPath(std::string_view path);

Result CreateKey(std::string_view path);
// The stored text, or empty when absent, unreadable or longer than the 255-byte buffer.
std::string ReadStringValue(std::string_view path, const std::string& name);
Result WriteStringValue(std::string_view path, const std::string& name, std::string_view text);

// A value under kSettingsRoot + section, optionally passed through the scrambler.
std::string ReadSetting(std::string_view section, const std::string& name, bool unscramble);
Result WriteSetting(std::string_view section, const std::string& name, std::string_view text,
                    bool scramble);

}  // namespace hn
