/*
 * Reads the kernel's mount table for this process and answers, for a path or a device, whether
 * attributes belong in the NTFS attribute word or in the DOS-attribute store. Current parses
 * /proc/self/mountinfo and records the working folder, so Lexical can make relative paths
 * absolute. Parse builds one Mount per line and marks types that can never carry the word as
 * already probed. ForPath takes the deepest mount covering a path and ForDevice the latest mount
 * with that device; both ask IsNtfs, which probes an extended attribute at most once per mount and
 * caches the answer. When no mount could be NTFS, both answer kDosAttrib without probing.
 */
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "common/platform_files.h"
#include "folders/mounts.h"

namespace hn::attr {
namespace {

// Undoes the octal escapes (\040 for a space) of a mount point.
std::string Unescape(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // An escape is a backslash, a first digit 0 to 3 and at least three characters in all
        // after the backslash; "\040" gives 0*64 + 4*8 + 0 = 32, a space.
        if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '3') {
            out += static_cast<char>((text[i + 1] - '0') * 64 + (text[i + 2] - '0') * 8 +
                                     (text[i + 3] - '0'));
            // Skips the three digits; the loop's ++i moves past the last one.
            i += 3;
        } else {
            out += text[i];
        }
    }
    return out;
}

// ntfs-3g mounts show as plain "fuse" or "fuseblk"; a FUSE mount that names its driver (gvfs,
// portals, sshfs) is left out unless the name says NTFS.
bool MayKeepNtfsWord(const std::string& type) {
    if (type == "ntfs" || type == "ntfs3" || type == "fuse" || type == "fuseblk") return true;
    // A prefix test through rfind at 0: "fuse.sshfs" gives false, while a type such as
    // "fuseblk.ntfs" gives true.
    return (type.rfind("fuse.", 0) == 0 || type.rfind("fuseblk.", 0) == 0) &&
           type.find("ntfs") != std::string::npos;
}

// True when `path` is `point` or lies below it.
bool Under(const std::string& path, const std::string& point) {
    if (point == "/") return true;
    // A prefix alone is not enough: "/mnt/a" must not cover "/mnt/ab", so the next character must
    // be '/' or the end.
    return path.compare(0, point.size(), point) == 0 &&
           (path.size() == point.size() || path[point.size()] == '/');
}

// The test Qt's volume list makes, so that the same drives are offered.
bool IsVolume(const std::string& point, const std::string& type, const std::string& source) {
    // A mount under one of these system folders never counts, whatever its type.
    for (const char* system : {"/dev", "/proc", "/sys", "/var/run", "/var/lock"}) {
        if (Under(point, system)) return false;
    }
    if (type == "tmpfs") return true;
    if (type == "rootfs" || type == "rpc_pipefs") return false;
    // Otherwise it counts only when its source is an absolute path, such as a device node; an
    // empty source never counts.
    return !source.empty() && source.front() == '/';
}

std::string CurrentFolder() {
    std::string buffer(4096, '\0');
    // When getcwd fails, "/" is used, so Lexical still builds an absolute path.
    if (::getcwd(buffer.data(), buffer.size()) == nullptr) return "/";
    buffer.resize(buffer.find('\0'));
    return buffer;
}

}  // namespace

Mounts Mounts::Current() {
    Mounts mounts = Parse(ReadWholeFile("/proc/self/mountinfo").bytes);
    mounts.cwd_ = CurrentFolder();
    return mounts;
}

Mounts Mounts::Parse(const std::string& mountinfo) {
    Mounts mounts;
    std::istringstream lines(mountinfo);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string id, parent, numbers, root, point, field;
        // The first five fields are mount ID, parent ID, "major:minor", root and mount point; a
        // shorter line is skipped.
        if (!(fields >> id >> parent >> numbers >> root >> point)) continue;
        // Skips the optional fields up to the "-" separator, after which come the file system type
        // and the source.
        while (fields >> field && field != "-") {
        }
        std::string type, source;
        if (!(fields >> type)) continue;
        fields >> source;
        unsigned major = 0, minor = 0;
        // "8:1" gives major 8 and minor 1; a line whose numbers do not parse is skipped.
        if (std::sscanf(numbers.c_str(), "%u:%u", &major, &minor) != 2) continue;
        Mount mount;
        mount.point = Unescape(point);
        mount.device = makedev(major, minor);
        mount.volume = IsVolume(mount.point, type, Unescape(source));
        if (MayKeepNtfsWord(type)) {
            // Remembered so that ForPath and ForDevice can answer without any probe when no mount
            // could hold the word.
            mounts.anyCandidate_ = true;
        } else {
            mount.probed = 0;  // never an NTFS word
        }
        mounts.mounts_.push_back(std::move(mount));
    }
    return mounts;
}

bool Mounts::IsNtfs(Mount& mount) {
    // A negative value means not asked yet; the first call stores 1 or 0, so each mount is probed
    // at most once.
    if (mount.probed < 0) {
        unsigned char word[4];
        // Counts only when the attribute exists and is exactly four bytes; a missing attribute, an
        // unsupported call or a larger value all store 0.
        mount.probed =
            ::getxattr(mount.point.c_str(), "system.ntfs_attrib_be", word, sizeof word) == 4;
    }
    return mount.probed == 1;
}

std::vector<std::string> Mounts::Volumes() const {
    std::vector<std::string> points;
    for (const Mount& mount : mounts_) {
        if (mount.volume && std::find(points.begin(), points.end(), mount.point) == points.end()) {
            points.push_back(mount.point);
        }
    }
    return points;
}

std::size_t Mounts::Deepest(const std::string& place) const {
    std::size_t deepest = kNone;
    for (std::size_t i = 0; i < mounts_.size(); ++i) {
        // The later of two mounts on one point covers the earlier.
        if (Under(place, mounts_[i].point) &&
            (deepest == kNone || mounts_[i].point.size() >= mounts_[deepest].point.size())) {
            deepest = i;
        }
    }
    return deepest;
}

std::string Mounts::PointOf(const std::string& path) const {
    const std::size_t mount = Deepest(Lexical(path, cwd_));
    return mount != kNone ? mounts_[mount].point : std::string("/");
}

Store Mounts::ForPath(const std::string& path) {
    if (!anyCandidate_) return Store::kDosAttrib;
    const std::size_t mount = Deepest(Lexical(path, cwd_));
    return mount != kNone && IsNtfs(mounts_[mount]) ? Store::kNtfsWord : Store::kDosAttrib;
}

Store Mounts::ForDevice(dev_t device) {
    if (!anyCandidate_) return Store::kDosAttrib;
    // Searches from the end, so the latest mount of that device decides.
    for (auto it = mounts_.rbegin(); it != mounts_.rend(); ++it) {
        if (it->device == device) return IsNtfs(*it) ? Store::kNtfsWord : Store::kDosAttrib;
    }
    return Store::kDosAttrib;
}

std::string Mounts::Lexical(const std::string& path, const std::string& cwd) {
    // Most listed paths are absolute and plain already: nothing to take apart.
    if (!path.empty() && path.front() == '/' && path.find("//") == std::string::npos &&
        path.find("/.") == std::string::npos && (path.size() == 1 || path.back() != '/')) {
        return path;
    }
    std::vector<std::string> parts;
    const std::string whole = !path.empty() && path.front() == '/' ? path : cwd + "/" + path;
    std::size_t start = 0;
    // Using <= also handles the part after the last slash; with cwd "/x", "a/../b" gives parts x,
    // a, then x, then x, b, so "/x/b".
    while (start <= whole.size()) {
        std::size_t end = whole.find('/', start);
        if (end == std::string::npos) end = whole.size();
        const std::string part = whole.substr(start, end - start);
        if (part == "..") {
            // A ".." at the root stays at the root.
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string out;
    for (const std::string& part : parts) out += "/" + part;
    return out.empty() ? "/" : out;
}

}  // namespace hn::attr
