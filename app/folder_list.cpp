#include "app/folder_list.h"
#include "app/recent_cleaning.h"

#include "common/native_text.h"
#include "folders/attributes.h"
#include "folders/folder_ops.h"

namespace hn {

std::shared_ptr<const FolderTable> FolderList::Shared() const {
    std::lock_guard lock(table_->mutex);
    ++table_->readers;
    return {&table_->table, [held = table_](const FolderTable*) {
                std::lock_guard lock(held->mutex);
                --held->readers;
            }};
}

FolderTable& FolderList::Edit() {
    // Only this thread hands the table out, so none can take it between the check and the edit.
    std::unique_lock lock(table_->mutex);
    if (table_->readers == 0) return table_->table;
    lock.unlock();
    auto copy = std::make_shared<Held>();
    copy->table = table_->table;
    table_ = std::move(copy);
    return table_->table;
}

Result FolderList::Open() {
    (void)EnsureDataFile(dataFile_);
    return Load();
}

Result FolderList::Load() {
    if (unsaved_) return Result::Ok();
    auto loaded = std::make_shared<Held>();
    Result read = LoadFolderList(loaded->table, dataFile_);
    if (!read) {
        loadProblem_ = read.reason();
        return read;
    }
    table_ = std::move(loaded);
    fileKnown_ = true;
    loadProblem_.clear();
    return read;
}

Result FolderList::Save() {
    if (!fileKnown_ && attr::PathFileExists(dataFile_)) {
        unsaved_ = true;
        return Result::Fail(
            "The folder list could not be read, so it is not replaced. The change is kept in this "
            "window.\r\n\r\n" +
            loadProblem_);
    }
    Result saved = SaveFolderList(table_->table, dataFile_);
    if (saved) {
        unsaved_ = false;
        fileKnown_ = true;
        return saved;
    }
    unsaved_ = true;
    return Result::Fail(
        "The folder list could not be saved. It is kept in this window, and the next change saves "
        "it again.\r\n\r\n" +
        saved.reason());
}

Result FolderList::CheckNewFolder(const std::string& path, const std::string& comment) {
    if (Result storable = CheckStorable(path, "The folder path"); !storable) return storable;
    return CheckStorable(comment, "The comment");
}

Result FolderList::CheckNameSpelled(const std::string& utf8Path) {
    if (NativeSpells(utf8Path)) return Result::Ok();
    return Result::Fail(
        "The folder list cannot keep this folder: its name has characters outside " +
        NativeEncodingName() +
        ", the system's code page for programs that are not Unicode, in which the "
        "list is written.");
}

AddOutcome FolderList::AddExistingFolder(const std::string& path,
                                         const std::function<std::string()>& askComment) {
    AddOutcome outcome = MakeHidden(path);
    outcome.made = Result::Ok();
    return AddMade(path, askComment(), std::move(outcome));
}

AddOutcome FolderList::CreateHiddenFolder(const std::string& path, const std::string& comment) {
    return AddMade(path, comment, MakeHidden(path));
}

AddOutcome FolderList::MakeHidden(const std::string& path) {
    MadeFolder made = MakeHiddenFolder(path);
    AddOutcome outcome;
    outcome.made = std::move(made.made);
    outcome.hidden = std::move(made.hidden);
    return outcome;
}

AddOutcome FolderList::AddMade(const std::string& path, const std::string& comment,
                               AddOutcome made) {
    if (made.made && made.hidden) ForgetRecentLater(path);
    made.added = Edit().Append(path, comment);
    made.saved = Save();
    return made;
}

Result FolderList::MakeVisible(const std::string& path) { return MakeFolderVisible(path); }

Result FolderList::MakeInvisible(const std::string& path) {
    Result hidden = MakeFolderInvisible(path);
    if (hidden) ForgetRecentLater(path);
    return hidden;
}

Result FolderList::RemoveSlot(std::size_t slot) {
    if (slot == 0 || slot > table_->table.FolderCount()) {
        return Result::Fail("The folder is no longer in the list.");
    }
    Edit().Remove(slot);
    return Save();
}

std::string DataFileNotice(const PreparedDataFile& prepared, const DataFileLocation& where) {
    if (prepared.movedIn) {
        return "Your folder list now lives in\r\n" + prepared.path +
               "\r\n\r\nIt was copied from\r\n" + where.formerPath + "\r\nwhich is no longer used.";
    }
    if (prepared.problem) return {};
    std::string text = prepared.problem.reason();
    if (prepared.path != where.path) {
        text += "\r\n\r\nThe folder list is used where it is:\r\n" + prepared.path;
    }
    return text;
}

}  // namespace hn
