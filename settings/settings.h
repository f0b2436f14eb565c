#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "settings/registry.h"

namespace hn {

// The machine's key of the program's sections, which our own store lays out too.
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

// One place a section may be kept: its key path and the registry view (0, reg::kView64 or
// reg::kView32) it is opened in.
struct SettingsPlace {
    std::string path;
    std::uint32_t view = 0;
};

// The platform's rule for a section: values are written to the first place and read from the
// first place that holds them, so that a value an older version left elsewhere is still found.
std::vector<SettingsPlace> SettingsPlaces(std::string_view section);

// Ok when the settings may be used: on POSIX, the store and its folder are the user's own or not
// there yet (common/own_files.h). A store that is not is neither believed nor changed.
Result SettingsStoreUsable();

// The value as ReadStringValue reads it, or nullopt when the key or the value is not there.
std::optional<std::string> FindStringValue(const SettingsPlace& place, const std::string& name);

// A value of a section (see SettingsPlaces), optionally passed through the scrambler.
std::string ReadSetting(std::string_view section, const std::string& name, bool unscramble);
Result WriteSetting(std::string_view section, const std::string& name, std::string_view text,
                    bool scramble);

}  // namespace hn
