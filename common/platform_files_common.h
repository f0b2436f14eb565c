#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "common/result.h"

// What both platforms' file services share: names of a path's parts and the wording of failures.
namespace hn::files {

// The folder part of `path`: "." when it has none, the root when it is directly under it.
std::string ParentOf(const std::string& path);
// The last part of `path`.
std::string BaseOf(const std::string& path);

// "<what> "<path>": <the system's text for code>".
Result Failure(const std::string& what, const std::string& path, int code);
Result NotRegular(const std::string& what, const std::string& path);
std::string TooLarge(const std::string& path, std::size_t limit);

// Writes all of `bytes` through `writeSome`, which writes a first part of what it is given and
// returns its length, or a negative number with `*error` set.
template <class WriteSome>
bool WriteAll(std::string_view bytes, int* error, WriteSome writeSome) {
    while (!bytes.empty()) {
        const long long written = writeSome(bytes, error);
        if (written < 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

}  // namespace hn::files
