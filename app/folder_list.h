#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "catalogue/data_file.h"
#include "catalogue/folder_table.h"
#include "common/result.h"
#include "folders/attributes.h"

// The user's folder list and the commands on it: the table, its data file and whether the file
// holds what the table holds. The windows ask the user, call one of these, and show what it says.
namespace hn {

// What adding a folder to the list did, step by step; each failure has its reason.
struct AddOutcome {
    Result made = Result::Ok();    // every level of the folder exists
    Result hidden = Result::Ok();  // the folder was hidden
    Result added = Result::Ok();   // the table took the entry
    Result saved = Result::Ok();   // the data file holds the table
    attr::Reached reached;         // the folder hidden, as its walk found it
    bool othersFolder = false;     // another user's folder stood where one was to be made: no entry
};

class FolderList {
public:
    explicit FolderList(std::string dataFile = {});

    const std::string& DataFile() const { return dataFile_; }
    const FolderTable& Table() const { return table_->table; }
    // The table as it is now, for a reader on another thread: the list never changes it while it
    // is held, so the list's later changes never reach the reader.
    std::shared_ptr<const FolderTable> Shared() const;
    // The table, to change it: in place when no reader holds it, otherwise a copy of its own.
    FolderTable& Edit();
    // True after the latest save written failed: the table holds changes the file lacks.
    bool Unsaved() const;
    // True while a save begun is not written yet.
    bool Saving() const;

    // Opening the main window: makes sure the data file exists (a failure is left to the load and
    // save to report), then loads it.
    Result Open();
    // LoadFolderList into the table. A failed read leaves the table as it was, so the list shown
    // stays whole; while the table holds changes the file lacks (not saved yet, a save failed or
    // is under way) it is kept and nothing is read.
    Result Load();
    // SaveFolderList of the table. A data file that exists but was never read is not replaced:
    // that would drop its entries. On failure the table keeps the change.
    Result Save() { return SaveJob()(); }
    // The same save as a job for any thread, of the table as it is now. Saves are written one at a
    // time in the order their jobs were made; a job that runs after a later one is left undone, as
    // the later one wrote its entries too.
    std::function<Result()> SaveJob();
    // At the program's end: waits up to `timeout` until every save job made has run.
    bool WaitForSaves(std::chrono::milliseconds timeout) const;

    // What the data file cannot hold is refused before any folder is touched.
    static Result CheckNewFolder(const std::string& path, const std::string& comment);
    // A folder whose name the data file's encoding cannot spell is refused before it is touched:
    // it would be hidden, then stored and looked for under another name. `utf8Path` is the path
    // as the user chose it; the reason leaves the path for the window to add, in the user's own
    // letters.
    static Result CheckNameSpelled(const std::string& utf8Path);

    // Add Existing Folder, once confirmed: hides the folder, asks for its comment, then appends
    // the entry and saves. `made` is always Ok: the folder already exists.
    AddOutcome AddExistingFolder(const std::string& path,
                                 const std::function<std::string()>& askComment);
    // Create in Select Folder, once confirmed: makes every level and hides the last, then appends
    // the entry and saves, whether or not the folder could be made.
    AddOutcome CreateHiddenFolder(const std::string& path, const std::string& comment);
    // Both in two halves, for a window that waits on no drive: the folder made (every missing
    // level) and hidden, which may be done on any thread; then, on the list's own thread, the
    // entry appended and saved, whatever the first half made of it.
    // `last`: whether a folder already there may be another user's (adding) or not (creating).
    static AddOutcome MakeHidden(const std::string& path, attr::LastLevel last);
    AddOutcome AddMade(const std::string& path, const std::string& comment, AddOutcome made);
    // AddMade without the save, for a caller that saves off its own thread: what the table said.
    // Nothing is added where another user's folder was refused.
    Result AddEntry(const std::string& path, const std::string& comment, const AddOutcome& made);
    // Reveal or hide the folder of a listed path; the list itself does not change.
    static Result MakeVisible(const std::string& path);
    static Result MakeInvisible(const std::string& path);
    // Remove From List: takes slot `slot` (from 1) off the list and saves. The folder is left as
    // it is.
    Result RemoveSlot(std::size_t slot);
    // RemoveSlot without the save.
    Result DropSlot(std::size_t slot);

private:
    // The table and the readers holding it, counted under its lock: a reader's last use of the
    // table comes before the lock that lets an edit write to it again.
    struct Held {
        FolderTable table;
        std::mutex mutex;
        int readers = 0;
    };

    struct SaveLine;

    std::string dataFile_;
    std::shared_ptr<Held> table_;  // never empty
    std::shared_ptr<SaveLine> saves_;
    bool edited_ = false;  // since the last save job was made
};

// Ok when the list, the settings and their folders are the user's own, or not there yet; otherwise
// why not, naming the owner. Nothing is to be read from or written to them then.
Result OwnFilesUsable(const DataFileLocation& where);

// The message that choosing the data file owes the user: that a former list was moved in, or why
// the list had to stay where it was. Empty when there is nothing to say.
std::string DataFileNotice(const PreparedDataFile& prepared, const DataFileLocation& where);

}  // namespace hn
