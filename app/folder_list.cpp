/*
 * Keeps the folder table and its data file in step. Readers on other threads take the table
 * through Shared, which counts them so that Edit copies the table instead of writing under them.
 * Each save is a numbered job that holds the table as it was when the job was made. SaveLine lets
 * the jobs, Load and the waits agree on which write is latest and whether it failed. The add and
 * remove commands edit the table, then save.
 */
#include "app/folder_list.h"

#include <condition_variable>
#include <cstdint>

#include "app/recent_cleaning.h"
#include "common/native_text.h"
#include "common/own_files.h"
#include "folders/attributes.h"
#include "folders/folder_ops.h"
#include "settings/settings.h"

namespace hn {

// What the saves share with the threads that write them, and with the loads.
struct FolderList::SaveLine {
    mutable std::mutex mutex;
    mutable std::condition_variable ran;
    std::mutex writing;         // one write at a time, held only by a save job
    bool fileKnown = false;     // the data file was read or written by this run
    bool failed = false;        // the latest save written failed
    std::string loadProblem;    // why the last load failed
    std::uint64_t made = 0;     // save jobs made; each is numbered in turn
    std::uint64_t run = 0;      // of them, those that have run
    std::uint64_t written = 0;  // the latest job written (or found needless)
};

// fileKnown starts false, so until a load succeeds or a save writes, Write refuses to replace a
// data file that already exists.
FolderList::FolderList(std::string dataFile)
    : dataFile_(std::move(dataFile)),
      table_(std::make_shared<Held>()),
      saves_(std::make_shared<SaveLine>()) {}

bool FolderList::Unsaved() const {
    std::lock_guard lock(saves_->mutex);
    return saves_->failed;
}

bool FolderList::Saving() const {
    std::lock_guard lock(saves_->mutex);
    return saves_->run < saves_->made;
}

std::shared_ptr<const FolderTable> FolderList::Shared() const {
    std::lock_guard lock(table_->mutex);
    ++table_->readers;
    // The deleter holds the Held itself, not table_, so it keeps that table alive and lowers its
    // count even after Edit has moved table_ to a copy.
    return {&table_->table, [held = table_](const FolderTable*) {
                std::lock_guard lock(held->mutex);
                --held->readers;
            }};
}

FolderTable& FolderList::Edit() {
    edited_ = true;
    // Only this thread hands the table out, so none can take it between the check and the edit.
    std::unique_lock lock(table_->mutex);
    // With readers present, the old Held stays theirs and the list moves on to a copy that no
    // reader holds yet.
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
    // The table then holds what the file lacks, or is about to write it; reading would lose it, so
    // this returns Ok and leaves the table untouched.
    if (edited_ || Unsaved() || Saving()) return Result::Ok();
    auto loaded = std::make_shared<Held>();
    // Read into a fresh Held, so a failed read never touches the table shown.
    Result read = LoadFolderList(loaded->table, dataFile_);
    std::lock_guard lock(saves_->mutex);
    if (!read) {
        saves_->loadProblem = read.reason();
        return read;
    }
    table_ = std::move(loaded);
    saves_->fileKnown = true;
    saves_->loadProblem.clear();
    return read;
}

namespace {

Result Write(const FolderTable& table, const std::string& file, bool fileKnown,
             const std::string& loadProblem) {
    // A file that exists but that this run never read or wrote would lose its entries if written
    // over; a file that is not there may be created.
    if (!fileKnown && attr::PathFileExists(file)) {
        return Result::Fail(
            "The folder list could not be read, so it is not replaced. The change is kept in this "
            "window.\r\n\r\n" +
            loadProblem);
    }
    Result saved = SaveFolderList(table, file);
    if (saved) return saved;
    return Result::Fail(
        "The folder list could not be saved. It is kept in this window, and the next change saves "
        "it again.\r\n\r\n" +
        saved.reason());
}

}  // namespace

std::function<Result()> FolderList::SaveJob() {
    // The job made below holds the table as it is now, so it covers every edit so far.
    edited_ = false;
    std::uint64_t number = 0;
    {
        std::lock_guard lock(saves_->mutex);
        number = ++saves_->made;
    }
    // A job dropped unrun (its thread gone with its window) still counts as run, as a failed
    // save unless a later one wrote: no load then reads the older file over the table.
    struct Ticket {
        Ticket(std::shared_ptr<SaveLine> line, std::uint64_t number)
            : line(std::move(line)), number(number) {}
        Ticket(const Ticket&) = delete;
        Ticket& operator=(const Ticket&) = delete;
        std::shared_ptr<SaveLine> line;
        std::uint64_t number;
        bool ran = false;
        ~Ticket() {
            std::lock_guard lock(line->mutex);
            if (ran) return;
            if (line->written < number) line->failed = true;
            ++line->run;
            line->ran.notify_all();
        }
    };
    auto ticket = std::make_shared<Ticket>(saves_, number);
    // Shared() runs now, not when the job runs, so the job writes this moment's table however the
    // list changes later.
    return [ticket, table = Shared(), file = dataFile_] {
        SaveLine& line = *ticket->line;
        Result result = Result::Ok();
        {
            // writing keeps the jobs to one at a time; mutex is released for the write itself, so
            // Unsaved, Saving and Load are not held up by it.
            std::lock_guard write(line.writing);
            std::unique_lock lock(line.mutex);
            // Example: jobs 1 and 2 are made and job 2 runs first, setting written to 2; job 1
            // then finds 1 > 2 false, writes nothing and returns Ok.
            if (ticket->number > line.written) {
                const bool known = line.fileKnown;
                const std::string problem = line.loadProblem;
                lock.unlock();
                result = Write(*table, file, known, problem);
                lock.lock();
                line.written = ticket->number;
                line.failed = !result;
                // Only a successful write makes the file known; after a refusal, the next save
                // checks again.
                if (result) line.fileKnown = true;
            }
        }
        std::lock_guard lock(line.mutex);
        // Marking ran here tells the Ticket's destructor that this job is counted already, so run
        // grows only once.
        if (!ticket->ran) {
            ticket->ran = true;
            ++line.run;
            line.ran.notify_all();
        }
        return result;
    };
}

bool FolderList::WaitForSaves(std::chrono::milliseconds timeout) const {
    std::unique_lock lock(saves_->mutex);
    // False when the timeout passes with a job still unrun; a job dropped unrun counts through its
    // Ticket.
    return saves_->ran.wait_for(lock, timeout, [&] { return saves_->run >= saves_->made; });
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
    // kAnyOwner accepts a folder already there, whoever owns it. made is set to Ok because nothing
    // was created, and the comment is asked for only after hiding.
    AddOutcome outcome = MakeHidden(path, attr::LastLevel::kAnyOwner);
    outcome.made = Result::Ok();
    return AddMade(path, askComment(), std::move(outcome));
}

AddOutcome FolderList::CreateHiddenFolder(const std::string& path, const std::string& comment) {
    return AddMade(path, comment, MakeHidden(path, attr::LastLevel::kOwn));
}

AddOutcome FolderList::MakeHidden(const std::string& path, attr::LastLevel last) {
    MadeFolder made = MakeHiddenFolder(path, last);
    AddOutcome outcome;
    outcome.made = std::move(made.made);
    outcome.hidden = std::move(made.hidden);
    outcome.reached = std::move(made.reached);
    outcome.othersFolder = made.othersFolder;
    return outcome;
}

AddOutcome FolderList::AddMade(const std::string& path, const std::string& comment,
                               AddOutcome made) {
    // The save runs even when nothing was added, so saved is always filled.
    made.added = AddEntry(path, comment, made);
    made.saved = Save();
    return made;
}

Result FolderList::AddEntry(const std::string& path, const std::string& comment,
                            const AddOutcome& made) {
    // Another user's folder gets no entry, yet added stays Ok.
    if (made.othersFolder) return Result::Ok();
    if (made.made && made.hidden) ForgetRecentLater(path, made.reached);
    return Edit().Append(path, comment);
}

Result FolderList::MakeVisible(const std::string& path) { return MakeFolderVisible(path); }

Result FolderList::MakeInvisible(const std::string& path) {
    attr::Reached reached;
    Result hidden = MakeFolderInvisible(path, &reached);
    if (hidden) ForgetRecentLater(path, reached);
    return hidden;
}

Result FolderList::RemoveSlot(std::size_t slot) {
    if (Result dropped = DropSlot(slot); !dropped) return dropped;
    return Save();
}

Result FolderList::DropSlot(std::size_t slot) {
    // Slots count from 1: with 5 folders, slots 1 to 5 pass, and 0 or 6 is refused.
    if (slot == 0 || slot > table_->table.FolderCount()) {
        return Result::Fail("The folder is no longer in the list.");
    }
    Edit().Remove(slot);
    return Result::Ok();
}

Result OwnFilesUsable(const DataFileLocation& where) {
    // Empty paths are skipped. The first refusal is returned, and the settings store is checked
    // only after both paths pass.
    for (const std::string* path : {&where.folder, &where.path}) {
        if (path->empty()) continue;
        if (Result own = CheckOwn(*path); !own) return own;
    }
    return SettingsStoreUsable();
}

std::string DataFileNotice(const PreparedDataFile& prepared, const DataFileLocation& where) {
    if (prepared.movedIn) {
        return "Your folder list now lives in\r\n" + prepared.path +
               "\r\n\r\nIt was copied from\r\n" + where.formerPath + "\r\nwhich is no longer used.";
    }
    // A Result is true when Ok: with no problem, there is nothing to say.
    if (prepared.problem) return {};
    std::string text = prepared.problem.reason();
    if (prepared.path != where.path) {
        text += "\r\n\r\nThe folder list is used where it is:\r\n" + prepared.path;
    }
    return text;
}

}  // namespace hn
