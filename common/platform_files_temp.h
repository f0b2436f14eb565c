#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Names of the temporary files an atomic write makes beside its target:
// "<name>.tmp-<process id>-<token>", where the token is random hex (older versions used a counter).
namespace hn::temp_names {

inline constexpr std::string_view kMark = ".tmp-";

inline std::string Prefix(const std::string& base, std::uint64_t pid) {
    return base + std::string(kMark) + std::to_string(pid) + "-";
}

// True when `entry` is a temporary file of `base`; `pid` gets the process that made it.
inline bool IsTempOf(std::string_view entry, std::string_view base, std::uint64_t* pid) {
    if (entry.size() <= base.size() + kMark.size() || entry.substr(0, base.size()) != base ||
        entry.substr(base.size(), kMark.size()) != kMark) {
        return false;
    }
    entry.remove_prefix(base.size() + kMark.size());
    const auto dash = entry.find('-');
    if (dash == 0 || dash == std::string_view::npos || dash > 10 || dash + 1 == entry.size()) {
        return false;
    }
    std::uint64_t value = 0;
    for (const char c : entry.substr(0, dash)) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    for (const char c : entry.substr(dash + 1)) {
        const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!hex) return false;
    }
    *pid = value;
    return true;
}

// Random hex that tells one writer's temporary file from another's.
std::string RandomToken();

}  // namespace hn::temp_names
