#pragma once

// What hiding leaves on POSIX, read back for tests: a folder's user.DOSATTRIB and the lines of a
// `.hidden` file.
#include <sys/stat.h>
#include <sys/xattr.h>

#include <filesystem>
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

// Everything a change could alter in `folder`: its own attribute, and each entry's inode, link
// count, mode, attribute and bytes.
inline std::string Snapshot(const std::string& folder) {
    std::string out = "itself: " + Attribute(folder) + "\n";
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.insert(entry.path().string());
    }
    for (const std::string& name : names) {
        struct stat st {};
        ::lstat(name.c_str(), &st);
        out += name + ": inode " + std::to_string(st.st_ino) + ", " + std::to_string(st.st_nlink) +
               " links, mode " + std::to_string(st.st_mode) + ", " + Attribute(name) + ", " +
               (S_ISREG(st.st_mode) ? ReadFile(name) : "") + "\n";
    }
    return out;
}

}  // namespace hn::test
