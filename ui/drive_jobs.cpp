#include "ui/drive_jobs.h"

#include <QMetaObject>
#include <utility>

namespace hn::ui {

void SaveOnItsDrive(hn::FolderList& list, const DriveRunner& run,
                    std::function<void(const hn::Result& saved)> ended) {
    run(list.DataFile(), [write = list.SaveJob(), ended = std::move(ended)] {
        const hn::Result saved = write();
        return std::function<void()>([ended, saved] { ended(saved); });
    });
}

DriveJobs::DriveJobs(QObject* parent, hn::StateSource source) : QObject(parent) {
    // The drives' threads only post a call here.
    jobs_ = std::make_unique<hn::FolderStates>(
        [this] { QMetaObject::invokeMethod(this, &DriveJobs::Finish, Qt::QueuedConnection); },
        std::move(source));
}

DriveJobs::~DriveJobs() {
    jobs_.reset();  // nothing more is posted to an object that is going
}

void DriveJobs::Run(std::string path, std::function<std::function<void()>()> job) {
    jobs_->Run(std::move(path), std::move(job));
}

bool DriveJobs::Idle() {
    if (!jobs_->Settled()) return false;
    Finish();  // may start more
    return jobs_->Settled();
}

void DriveJobs::Finish() {
    for (const std::function<void()>& finish : jobs_->Take().ran) {
        if (finish) finish();
    }
}

}  // namespace hn::ui
