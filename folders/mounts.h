#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// Which store keeps a folder's attribute word on POSIX, decided once per file system from one
// reading of the mount table.
namespace hn::attr {

enum class Store {
    kDosAttrib,  // user.DOSATTRIB; a file system that refuses it keeps only `.hidden`
    kNtfsWord,   // the NTFS attribute word itself, as system.ntfs_attrib_be
};

class Mounts {
public:
    // The mounts of this process as they are now. A mount is asked whether it keeps an NTFS word
    // only when a path on it is looked up, so a slow drive that holds none of them costs nothing.
    static Mounts Current();
    // Parses the text of /proc/self/mountinfo.
    static Mounts Parse(const std::string& mountinfo);

    // False when no mount may hold an NTFS word, so every path uses user.DOSATTRIB.
    bool AnyNtfs() const { return anyCandidate_; }
    // The store of the file system that `path` lies on, from the path's text alone: a path that
    // reaches a drive through a symbolic link is not seen here (see ForDevice).
    Store ForPath(const std::string& path);
    // The store of the file system with device number `device`.
    Store ForDevice(dev_t device);

    // The mount point of the drive that `path` lies on, from the path's text alone.
    std::string PointOf(const std::string& path) const;
    // The mount points a user would pick a folder on (no /proc, /sys, /dev or kernel pseudo file
    // systems: those of a device, a network share or tmpfs), in mount order, from the table alone.
    std::vector<std::string> Volumes() const;

    // `path` made absolute against `cwd` and freed of ".", ".." and repeated slashes.
    static std::string Lexical(const std::string& path, const std::string& cwd);

private:
    struct Mount {
        std::string point;
        dev_t device = 0;
        int probed = -1;  // -1 not asked yet, else 0 / 1
        bool volume = false;
    };
    bool IsNtfs(Mount& mount);
    // The index in mounts_ of the deepest mount that the lexical `place` lies on; kNone when none.
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    std::size_t Deepest(const std::string& place) const;

    std::vector<Mount> mounts_;  // in mount order
    bool anyCandidate_ = false;
    std::string cwd_;
};

}  // namespace hn::attr
