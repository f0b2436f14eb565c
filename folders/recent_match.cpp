#include <utility>

#include "folders/recent_places.h"

namespace hn::recent {

FolderMatcher::FolderMatcher(const std::vector<Folder>& folders,
                             std::function<bool(const std::string& folder)> stillHidden)
    : stillHidden_(std::move(stillHidden)) {
    for (const Folder& folder : folders) {
        std::vector<std::string> keys;
        if (folder.justHidden) keys = OtherKeys(folder.path);
        keys.push_back(MatchKey(folder.path));
        bool any = false;
        for (std::string& key : keys) {
            // An empty key is a root or a relative path: it would cover everything or nothing.
            if (key.empty()) continue;
            any = keys_.emplace(std::move(key), folders_.size()).second || any;
        }
        if (!any) continue;
        folders_.push_back(folder.path);
        hidden_.push_back(folder.justHidden ? 1 : -1);
    }
}

bool FolderMatcher::Covers(std::string_view path) {
    if (keys_.empty()) return false;
    const std::string key = MatchKey(path);
    // The path itself, then each folder above it, each ending before one of its separators.
    for (std::size_t end = key.size(); end != std::string::npos && end > 0;
         end = key.rfind('/', end - 1)) {
        const auto found = keys_.find(key.substr(0, end));
        if (found == keys_.end()) continue;
        signed char& hidden = hidden_[found->second];
        if (hidden < 0) hidden = stillHidden_ && stillHidden_(folders_[found->second]) ? 1 : 0;
        if (hidden == 1) return true;
    }
    return false;
}

}  // namespace hn::recent
