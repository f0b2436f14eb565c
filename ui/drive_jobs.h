#pragma once

#include <QObject>
#include <functional>
#include <memory>
#include <string>

#include "app/folder_list.h"
#include "app/folder_states.h"

namespace hn::ui {

// Runs `job` on the thread of the drive of `path`, then what it returns on the window's thread
// (RowStates::Run, DriveJobs::Run).
using DriveRunner =
    std::function<void(std::string path, std::function<std::function<void()>()> job)>;

// Saves `list` through `run`, on the thread of its file's drive, and tells `ended` on the window's
// thread what the save said. Until then the list keeps its table and reads no file back over it.
void SaveOnItsDrive(hn::FolderList& list, const DriveRunner& run,
                    std::function<void(const hn::Result& saved)> ended);

// Work on folders for a window that keeps no list of them (Select Folder): each job runs on the
// thread of its path's drive, so a drive that hangs holds up only its own jobs, and what the job
// returns is then called on this object's thread. Nothing waits for a job, not even the
// program's end.
class DriveJobs : public QObject {
    Q_OBJECT
public:
    explicit DriveJobs(QObject* parent, hn::StateSource source = hn::DiskStates());
    ~DriveJobs() override;

    void Run(std::string path, std::function<std::function<void()>()> job);
    // True when no job is under way and none has its last step waiting.
    bool Idle();

private:
    void Finish();

    std::unique_ptr<hn::FolderStates> jobs_;
};

}  // namespace hn::ui
