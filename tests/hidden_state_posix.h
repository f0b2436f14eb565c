#pragma once

// What hiding leaves on POSIX, read back for tests: a folder's user.DOSATTRIB and the lines of a
// `.hidden` file.
#include <sys/xattr.h>

#include <map>
#include <set>
#include <sstream>
#include <string>

#include "tests/sandbox.h"

namespace hn::test {

// The user.DOSATTRIB of `path` itself, or "<none>".
inline std::string Attribute(const std::string& path) {
    char buffer[256];
    const ssize_t size = ::lgetxattr(path.c_str(), "user.DOSATTRIB", buffer, sizeof buffer);
    return size < 0 ? std::string("<none>") : std::string(buffer, static_cast<std::size_t>(size));
}

// What hiding or revealing leaves there.
inline std::string AttributeOf(bool hidden) { return hidden ? "0x6" : "<none>"; }

// How the lines of the `.hidden` file `list` differ from `names`, each listed once; "" when they
// do not. A last line without its LF counts as a stray line.
inline std::string Misses(const std::string& list, const std::set<std::string>& names) {
    std::istringstream in(ReadFile(list));
    std::map<std::string, int> counts;
    for (std::string line; std::getline(in, line);) ++counts[in.eof() ? line + "<no LF>" : line];
    std::string lost, twice, stray;
    for (const std::string& name : names) {
        if (counts.count(name) == 0) lost += " " + name;
    }
    for (const auto& [line, count] : counts) {
        if (names.count(line) == 0) stray += " " + line;
        if (names.count(line) != 0 && count > 1) twice += " " + line;
    }
    return (lost.empty() ? "" : "lost:" + lost + "\n") +
           (twice.empty() ? "" : "listed twice:" + twice + "\n") +
           (stray.empty() ? "" : "not to be listed:" + stray + "\n");
}

}  // namespace hn::test
