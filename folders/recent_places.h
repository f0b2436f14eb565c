#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "common/result.h"
#include "folders/attributes.h"

// The desktop's lists of recently used files, cleared of what lies in hidden folders.
//
// POSIX: the recent files of GTK and KIO (recently-used.xbel), the thumbnails of the freedesktop
// thumbnail cache, and KDE's RecentDocuments. Windows: the links of the Recent folder. An entry
// goes when the path it names is a hidden folder or lies under one; a file that cannot be read or
// understood is left byte for byte as it is, and only the user's own regular files are changed.
namespace hn::recent {

// Where the user's recent lists live. POSIX uses `data` ($XDG_DATA_HOME), `cache`
// ($XDG_CACHE_HOME) and `home` ($HOME, which KDE writes as "$HOME"); Windows uses `recent`, the
// Recent folder, in UTF-8.
struct Places {
    std::string data;
    std::string cache;
    std::string home;
    std::string recent;
};
// The running user's places, from the environment and the system.
Places UserPlaces();

// A folder whose entries are to go.
struct Folder {
    Folder(std::string path, bool justHidden = false, attr::Reached reached = {})
        : path(std::move(path)), justHidden(justHidden), reached(std::move(reached)) {}

    std::string path;
    // Hidden this moment, so its drive has just answered: it is not asked again whether it is
    // hidden. Otherwise its drive is touched only when something lies in it, so that a drive that
    // does not answer holds up nothing else.
    bool justHidden;
    // The folder as the hide's walk reached it. An entry goes only while its path still leads to
    // that very folder, where the walk told which it was.
    attr::Reached reached;
};

// Tells whether a path lies in one of a set of folders: the folder itself or anything under it,
// a separator after the folder's name (so "Secret" never covers "Secret2"). A folder not just
// hidden counts once `stillHidden` says so; it is asked at most once, and only when something
// lies in it. The paths are taken as given and never resolved: a path resolved after the hide may
// lead somewhere else by then.
class FolderMatcher {
public:
    FolderMatcher(const std::vector<Folder>& folders,
                  std::function<bool(const std::string& folder)> stillHidden);
    // `path` is a decoded path as the platform writes it.
    bool Covers(std::string_view path);
    bool empty() const { return keys_.empty(); }

private:
    struct Key {
        std::size_t folder;
        signed char there;  // for a folder with an identity: -1 not asked yet, else the answer
    };
    bool Counts(const std::string& key, Key& found);

    std::vector<Folder> folders_;
    std::vector<signed char> hidden_;            // per folder: -1 not asked yet, else the answer
    std::unordered_map<std::string, Key> keys_;  // match key -> folder
    std::function<bool(const std::string&)> stillHidden_;
};

// The text a path is compared by: separators made one '/', runs of them one (a leading pair of
// a network path kept), none at the end, and case folded where the file system ignores it.
std::string MatchKey(std::string_view path);
// True when `path` leads, through links of the user's or root's only, to the object `device` and
// `inode` name; where the platform cannot tell, true.
bool LeadsTo(const std::string& path, std::uint64_t device, std::uint64_t inode);

// What one cleaning did.
struct Cleaned {
    std::size_t removed = 0;            // entries removed, of every list
    std::vector<std::string> problems;  // what could not be cleaned, and why; the rest was
};

// Removes, from every recent list at `places`, the entries that `matcher` covers.
Cleaned Forget(FolderMatcher& matcher, const Places& places);

}  // namespace hn::recent
