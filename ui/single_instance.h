#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>
#include <memory>
#include <string>

class QLocalServer;

namespace hn::ui {

// One running copy per folder list: two copies would each save their own older table over the
// other's. The first copy holds a lock file; where the platform has local sockets it also listens
// on one, and a later start asks it to bring its window to the front, and ends. Elsewhere a later
// start refuses with a message.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Outcome {
        First,    // this is the running copy
        Handed,   // another copy runs and has shown its window
        Refused,  // another copy may run and could not be reached; see reason()
    };

    // `dataFile` names the list guarded.
    explicit SingleInstance(const std::string& dataFile, QObject* parent = nullptr);
    ~SingleInstance() override;

    Outcome Claim();
    // For a run without a window: takes the lock alone, and neither listens nor hands over. False
    // when another copy holds it or it cannot be taken; reason() then says why.
    bool Hold();
    const QString& reason() const { return reason_; }
    const QString& lockPath() const { return lockPath_; }
    const QString& serverName() const { return serverName_; }

signals:
    // A later start asked for the window.
    void showRequested();

private:
    // True when this copy now holds the lock; otherwise reason() is set if the lock cannot be
    // taken at all, and left empty if another copy holds it.
    bool TakeLock();
    bool TakeOwnProcessIdsLock();
    void Answer();

    QString lockPath_;
    QString serverName_;
    QString reason_;
    std::unique_ptr<QLockFile> lock_;
    QLocalServer* server_ = nullptr;  // only where local sockets are used
    int connections_ = 0;             // open on server_
};

// Where a copy's lock file and socket live for a name (platform rule); empty when there is no
// fit folder for them, and InstanceFolderProblem() then says why.
QString InstanceLockPath(const QString& name);
QString InstanceServerName(const QString& name);
QString InstanceFolderProblem();

}  // namespace hn::ui
