#include "ui/single_instance.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QSysInfo>
#include <QWidget>

namespace hn::ui {

SingleInstance::SingleInstance(const std::string& dataFile, QObject* parent) : QObject(parent) {
    const QByteArray hash =
        QCryptographicHash::hash(QByteArray::fromStdString(dataFile), QCryptographicHash::Sha256);
    const QString name = QStringLiteral("hidenooks-") + QString::fromLatin1(hash.toHex().left(16));
    lockPath_ = InstanceLockPath(name);
    serverName_ = InstanceServerName(name);
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::TakeLock() {
    if (lockPath_.isEmpty()) {
        reason_ = QStringLiteral(
                      "Hidenooks cannot make sure that it runs only once, so it does not start: "
                      "it needs a private folder for its lock file, and %1")
                      .arg(InstanceFolderProblem());
        return false;
    }
    lock_ = std::make_unique<QLockFile>(lockPath_);
    lock_->setStaleLockTime(0);  // only a lock whose process has gone is stale
    if (lock_->tryLock(0) || TakeOwnProcessIdsLock()) return true;
    if (lock_->error() != QLockFile::LockFailedError) {
        reason_ = QStringLiteral(
                      "Hidenooks cannot make sure that it runs only once, so it does "
                      "not start: the lock file \"%1\" cannot be created.")
                      .arg(lockPath_);
    }
    return false;
}

// A copy that was killed leaves its lock naming its process id. Once this process has that id (Wine
// hands ids out again at once), the lock looks held by a live copy, yet no copy can hold it.
bool SingleInstance::TakeOwnProcessIdsLock() {
    qint64 pid = 0;
    QString host;
    return lock_->error() == QLockFile::LockFailedError &&
           lock_->getLockInfo(&pid, &host, nullptr) && pid == QCoreApplication::applicationPid() &&
           host == QSysInfo::machineHostName() && lock_->removeStaleLockFile() && lock_->tryLock(0);
}

bool SingleInstance::Hold() {
    if (TakeLock()) return true;
    if (reason_.isEmpty()) {
        reason_ = QStringLiteral(
            "Hidenooks is running for this list. Close its window first, then run this again.");
    }
    return false;
}

}  // namespace hn::ui
