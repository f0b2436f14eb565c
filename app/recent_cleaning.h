#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "catalogue/folder_table.h"
#include "folders/attributes.h"
#include "folders/recent_places.h"

// Hidden folders cleared from the desktop's recent lists, on one background thread that nothing
// ever waits for: not the window, not the program's end.
namespace hn {

class RecentCleaner {
public:
    // One round: each folder by its path.
    using Round = std::map<std::string, recent::Folder>;
    // `clean` runs on the worker, one round at a time, and returns what it could not do.
    explicit RecentCleaner(std::function<std::vector<std::string>(const Round&)> clean);
    // Returns at once; a round under way goes on to its end.
    ~RecentCleaner();
    RecentCleaner(const RecentCleaner&) = delete;
    RecentCleaner& operator=(const RecentCleaner&) = delete;

    // Cleans `folders` in the next round, gathered with whatever else is asked meanwhile. Returns
    // at once. A folder not just hidden has its state read before it is cleaned.
    void Forget(const std::vector<recent::Folder>& folders);
    // Waits until no round is due or under way, or `timeout` passes; true when none is.
    bool WaitIdle(std::chrono::milliseconds timeout);
    // What the rounds so far could not do.
    std::vector<std::string> Problems();

    struct Shared;

private:
    std::shared_ptr<Shared> shared_;
};

// The program's cleaner, started once the viewer password is admitted: every hidden folder of
// `table` is cleared at once, and each folder hidden from then on right after its hide. Until it
// is started, nothing is cleaned.
void StartRecentCleaning(const std::shared_ptr<const FolderTable>& table);
// After a successful hide of `folder`, which reached `reached`. Returns at once; a failure is noted
// on the standard error and never undoes the hide.
void ForgetRecentLater(const std::string& folder, const attr::Reached& reached);
// Waits until the program's cleaner has nothing due or under way, or `timeout` passes; true when
// it has nothing (or was never started).
bool RecentCleaningDone(std::chrono::milliseconds timeout);

}  // namespace hn
