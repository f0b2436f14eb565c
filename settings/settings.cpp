/*
 * Turns a textual key path into a root key and a subkey, and wraps the reg:: calls in create,
 * find, read and write helpers. Creation and writing return a Result whose reason names the
 * action, the path and the status. Reading returns an optional or falls back to empty text.
 * ReadSetting tries the places SettingsPlaces lists, in order, and WriteSetting creates the first
 * place's key and then writes there. Each key these functions open is closed before they return,
 * and scrambling is applied only at the ReadSetting and WriteSetting level.
 */
#include "settings/settings.h"

#include <array>
#include <optional>
#include <utility>

#include "common/text.h"
#include "settings/scrambler.h"

namespace hn {
namespace {

// Three common statuses get fixed wording, and any other status falls through to the platform's
// text.
std::string StatusText(long status) {
    switch (status) {
        case reg::kAccessDenied:
            return "access is denied";
        case reg::kFileNotFound:
            return "the key does not exist";
        case reg::kInvalidParameter:
            return "the key path is not valid";
        default:
            return reg::StatusText(status);
    }
}

// For example, Failed("Cannot create the settings key", "X\\Y", reg::kAccessDenied) gives: Cannot
// create the settings key "X\Y": access is denied. The store location is inserted before the full
// stop only when it is not empty.
Result Failed(std::string_view what, std::string_view path, long status) {
    std::string reason =
        std::string(what) + " \"" + std::string(path) + "\": " + StatusText(status);
    const std::string where = reg::StoreLocation();
    if (!where.empty()) reason += " (settings file " + where + ")";
    return Result::Fail(reason + ".");
}

}  // namespace

// The match is exact and case-sensitive. 0 is the "no root" marker that every caller checks before
// touching the registry.
reg::Key RootKeyFromName(std::string_view name) {
    for (const auto& [rootName, key] : reg::kRootNames) {
        if (rootName == name) return key;
    }
    return 0;
}

// The path is split at its first backslash, so "HKEY_CURRENT_USER\\Software\\Orvane" gives the
// root named "HKEY_CURRENT_USER" and the subkey "Software\\Orvane". A path without any backslash
// gives an empty subkey, which names the root itself.
KeyPath SplitKeyPath(std::string_view path) {
    const auto p = path.find('\\');
    if (p == std::string_view::npos) return {RootKeyFromName(path), {}};
    return {RootKeyFromName(path.substr(0, p)), std::string(path.substr(p + 1))};
}

Result CreateKey(std::string_view path) {
    const KeyPath split = SplitKeyPath(path);
    // An unknown root is reported with the invalid-parameter wording and never reaches the
    // registry.
    if (split.root == 0)
        return Failed("Cannot create the settings key", path, reg::kInvalidParameter);
    reg::Key key = 0;
    const long status = reg::CreateKey(split.root, split.subKey, &key);
    if (status != reg::kSuccess) return Failed("Cannot create the settings key", path, status);
    // The key is only wanted for its existence, so it is closed at once and the close status is
    // ignored.
    reg::CloseKey(key);
    return Result::Ok();
}

std::optional<std::string> FindStringValue(const SettingsPlace& place, const std::string& name) {
    const KeyPath split = SplitKeyPath(place.path);
    if (split.root == 0) return std::nullopt;
    reg::Key key = 0;
    // place.view is ORed into the access mask; a view of 0 leaves the default view.
    if (reg::OpenKey(split.root, split.subKey, reg::kKeyRead | place.view, &key) != reg::kSuccess) {
        return std::nullopt;
    }
    // The buffer is filled with spaces so that Trim can cut away the part the value did not
    // overwrite. The size passed in is the buffer's full capacity.
    std::string buffer(kValueBufferSize, ' ');
    std::uint32_t size = kValueBufferSize;
    const long status = reg::QueryValue(key, name, buffer.data(), &size);
    reg::CloseKey(key);
    // A value too long for the buffer is there, and reads as empty.
    if (status == reg::kMoreData) return std::string();
    if (status != reg::kSuccess) return std::nullopt;
    // The buffer holds the text, its terminating NUL and the spaces it was filled with.
    std::string text = Trim(buffer);
    // Trimming leaves the terminating NUL as the last character, and dropping it leaves the text.
    if (!text.empty()) text.pop_back();
    return text;
}

std::string ReadStringValue(std::string_view path, const std::string& name) {
    // A place built from just the path has view 0.
    return FindStringValue({std::string(path)}, name).value_or(std::string());
}

Result WriteStringValue(std::string_view path, const std::string& name, std::string_view text) {
    const KeyPath split = SplitKeyPath(path);
    if (split.root == 0)
        return Failed("Cannot write to the settings key", path, reg::kInvalidParameter);
    reg::Key key = 0;
    // Write access with no view bit, and the key must already exist; WriteSetting creates it
    // first.
    long status = reg::OpenKey(split.root, split.subKey, reg::kKeyWrite, &key);
    if (status != reg::kSuccess) return Failed("Cannot open the settings key", path, status);
    status = reg::SetValue(key, name, text.data(), static_cast<std::uint32_t>(text.size()));
    // The key is closed before the status is checked, so a failed write does not leave it open.
    reg::CloseKey(key);
    if (status != reg::kSuccess) return Failed("Cannot write to the settings key", path, status);
    return Result::Ok();
}

std::string ReadSetting(std::string_view section, const std::string& name, bool unscramble) {
    // The first place that yields any value wins, even an empty one or one too long for the
    // buffer, and later places are then never looked at.
    for (const SettingsPlace& place : SettingsPlaces(section)) {
        if (std::optional<std::string> text = FindStringValue(place, name)) {
            return unscramble ? UnscrambleText(*text) : std::move(*text);
        }
    }
    // A value found in no place reads the same as a stored empty value.
    return {};
}

Result WriteSetting(std::string_view section, const std::string& name, std::string_view text,
                    bool scramble) {
    // The POSIX and Windows versions of SettingsPlaces each return at least one place, so front()
    // has something to return.
    const std::string path = SettingsPlaces(section).front().path;
    // A failure to create the key is passed back as it is, and nothing is written.
    if (auto created = CreateKey(path); !created) return created;
    return WriteStringValue(path, name, scramble ? ScrambleText(text) : std::string(text));
}

}  // namespace hn
