#include <utility>

#include "folders/recent_places.h"

namespace hn::recent {

FolderMatcher::FolderMatcher(const std::vector<Folder>& folders,
                             std::function<bool(const std::string& folder)> stillHidden)
    : stillHidden_(std::move(stillHidden)) {
    for (const Folder& folder : folders) {
        bool any = false;
        for (const std::string* path : {&folder.path, &folder.reached.path}) {
            // An empty key is a root or a relative path: it would cover everything or nothing.
            const std::string key = MatchKey(*path);
            if (key.empty()) continue;
            any = keys_.emplace(key, Key{folders_.size(), -1}).second || any;
        }
        if (!any) continue;
        folders_.push_back(folder);
        hidden_.push_back(folder.justHidden ? 1 : -1);
    }
}

// Whether what `key` names is still the folder: it may have been swapped for a link since.
bool FolderMatcher::Counts(const std::string& key, Key& found) {
    const Folder& folder = folders_[found.folder];
    signed char& hidden = hidden_[found.folder];
    if (hidden < 0) hidden = stillHidden_ && stillHidden_(folder.path) ? 1 : 0;
    if (hidden == 0) return false;
    const attr::Reached& reached = folder.reached;
    if (reached.device == 0 && reached.inode == 0) return true;
    if (found.there < 0) found.there = LeadsTo(key, reached.device, reached.inode) ? 1 : 0;
    return found.there == 1;
}

bool FolderMatcher::Covers(std::string_view path) {
    if (keys_.empty()) return false;
    const std::string key = MatchKey(path);
    // The path itself, then each folder above it, each ending before one of its separators.
    for (std::size_t end = key.size(); end != std::string::npos && end > 0;
         end = key.rfind('/', end - 1)) {
        const auto found = keys_.find(key.substr(0, end));
        if (found != keys_.end() && Counts(found->first, found->second)) return true;
    }
    return false;
}

}  // namespace hn::recent
