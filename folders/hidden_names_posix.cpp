/*
 * Changes a folder's `.hidden` on POSIX through descriptors. The folder is walked once, its lock
 * is taken, and `.hidden` is then walked relative to the folder's descriptor. The lock and the
 * list's Place are locals that live until the append, removal or rewrite returns, which keeps
 * other changes out from the read to the write.
 */
#include <cerrno>

#include "common/files_at_posix.h"
#include "common/folder_lock_posix.h"
#include "common/platform_files_common.h"
#include "common/walk_posix.h"
#include "folders/hidden_list_posix.h"
#include "folders/hidden_names.h"

namespace hn {
namespace {

// The list of the folder at `folder`, walked while its lock is held.
Result FindList(int folder, const std::string& file, const std::string& shown,
                walk::FolderLock& lock, walk::Place& place) {
    if (Result r = walk::FolderLock::Take(folder, shown, lock); !r) {
        return Result::Fail("Cannot change \"" + file + "\": " + r.reason());
    }
    // The list is walked only after the lock is held, so the file found is the one no other change
    // touches until the lock goes.
    return walk::Walk(".hidden", "Cannot write", place, walk::Missing::kStop, 0777, folder, shown);
}

Result WalkedFolder(const std::string& folder, walk::Place& place) {
    // An empty folder means the current folder, matching HiddenListFile's "./.hidden".
    const std::string start = folder.empty() ? "." : folder;
    if (Result r = walk::Walk(start, "Cannot write", place); !r) return r;
    // A folder that is not there reports ENOENT against the list's path, the file the caller meant
    // to write.
    if (!place.exists()) return files::Failure("Cannot write", HiddenListFile(folder), ENOENT);
    return Result::Ok();
}

}  // namespace

Result ListHiddenNameAt(int folder, const std::string& shown, std::string_view name) {
    const std::string file = HiddenListFile(shown);
    if (!CanListHiddenName(name)) return NotPlainName(file, name);
    walk::FolderLock lock;
    walk::Place list;
    if (Result r = FindList(folder, file, shown, lock, list); !r) return r;
    // Appending one line leaves every other line as it was, even when the write is cut short.
    return files_at::Append(
        list, file, [name](std::string_view content) { return HiddenNameLine(content, name); },
        0644, kHiddenListLimit);
}

Result UnlistHiddenNameAt(int folder, const std::string& shown, std::string_view name) {
    const std::string file = HiddenListFile(shown);
    walk::FolderLock lock;
    walk::Place list;
    if (Result r = FindList(folder, file, shown, lock, list); !r) return r;
    if (!list.exists()) return Result::Ok();
    FileBytes content = files_at::Read(list, file, kHiddenListLimit);
    if (!content) return content.result;
    if (!HasHiddenName(content.bytes, name)) return Result::Ok();
    DropHiddenName(content.bytes, name);
    // A list that is a link of the user's keeps its link, and its target is emptied.
    const bool linked = list.given.shown != list.target.shown;
    // A plain list left empty is removed; a linked one falls through to Replace, which writes the
    // empty text so the link stays.
    if (content.bytes.empty() && !linked) return files_at::Remove(list, file);
    return files_at::Replace(list, file, content.bytes, 0644, ModeRule::kKeepOld);
}

Result ListHiddenName(const std::string& folder, std::string_view name) {
    walk::Place place;
    if (Result r = WalkedFolder(folder, place); !r) return r;
    // The folder's own descriptor and the path it resolved to are passed on, so messages name the
    // folder that is actually changed.
    return ListHiddenNameAt(place.self.get(), place.target.shown, name);
}

Result UnlistHiddenName(const std::string& folder, std::string_view name) {
    walk::Place place;
    if (Result r = WalkedFolder(folder, place); !r) return r;
    return UnlistHiddenNameAt(place.self.get(), place.target.shown, name);
}

}  // namespace hn
