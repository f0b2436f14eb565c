#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "app/folder_list.h"
#include "app/folder_states.h"
#include "catalogue/folder_table.h"
#include "common/result.h"

// The command line's report on every listed folder, and its way to reveal them all. Each folder
// is asked on its drive's thread, so a drive that does not answer holds up only its own lines.
namespace hn {

// How long the report waits for a drive after the last answer from any drive.
inline constexpr std::chrono::milliseconds kDrivePatience{10000};

// One line per entry, in list order, each ended by '\n'. UTF-8, with every path, comment and
// reason shown as ShownText does (common/text.h): no control character, so no tab, within one.
struct FolderReport {
    std::string text;
    bool failed = false;  // some line reports a failure
};

// "hidden", "visible" or "missing", a tab, the path, a tab and the comment; "unknown" for a folder
// whose drive did not answer, which counts as a failure.
FolderReport ListFolders(std::shared_ptr<const FolderTable> table,
                         StateSource source = DiskStates(),
                         std::chrono::milliseconds patience = kDrivePatience);

// Runs `reveal` (by default the main window's Make Folder Visible) on every listed folder:
// "revealed: PATH", "not found: PATH" or "failed: PATH: REASON". The list itself does not change.
FolderReport RevealFolders(
    std::shared_ptr<const FolderTable> table, StateSource source = DiskStates(),
    std::chrono::milliseconds patience = kDrivePatience,
    std::function<Result(const std::string&)> reveal = FolderList::MakeVisible);

}  // namespace hn
