#include "ui/single_instance.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QLocalSocket>
#include <QThread>
#include <QWidget>

#include "ui/app_state.h"

namespace hn::ui {
namespace {

constexpr QByteArrayView kShow = "show\n";
constexpr QByteArrayView kShown = "shown\n";

// A copy can be busy for a moment (the password check is slow on purpose).
constexpr int kAnswerMs = 10000;

}  // namespace

SingleInstance::SingleInstance(const std::string& dataFile, QObject* parent) : QObject(parent) {
    const QByteArray hash =
        QCryptographicHash::hash(QByteArray::fromStdString(dataFile), QCryptographicHash::Sha256);
    const QString name = QStringLiteral("hidenooks-") + QString::fromLatin1(hash.toHex().left(16));
    lockPath_ = InstanceLockPath(name);
    serverName_ = InstanceServerName(name);
}

SingleInstance::~SingleInstance() = default;

SingleInstance::Outcome SingleInstance::Claim() {
    lock_ = std::make_unique<QLockFile>(lockPath_);
    lock_->setStaleLockTime(0);  // only a lock whose process has gone is stale
    if (lock_->tryLock(0)) {
        QLocalServer::removeServer(serverName_);  // left by a copy that crashed
        server_ = new QLocalServer(this);
        server_->setSocketOptions(QLocalServer::UserAccessOption);
        connect(server_, &QLocalServer::newConnection, this, &SingleInstance::Answer);
        // Without the socket this copy still runs; a later start then refuses with a message.
        (void)server_->listen(serverName_);
        return Outcome::First;
    }
    if (lock_->error() != QLockFile::LockFailedError) {
        reason_ = QStringLiteral(
                      "Hidenooks cannot make sure that it runs only once, so it does "
                      "not start: the lock file \"%1\" cannot be created.")
                      .arg(lockPath_);
        return Outcome::Refused;
    }
    // The running copy may still be starting its server: try for a while.
    QLocalSocket socket;
    const QDeadlineTimer connecting(3000);
    for (;;) {
        socket.connectToServer(serverName_);
        if (socket.waitForConnected(500) || connecting.hasExpired()) break;
        QThread::msleep(50);
    }
    if (socket.state() == QLocalSocket::ConnectedState) {
        socket.write(kShow.data(), kShow.size());
        socket.flush();
        QByteArray reply;
        const QDeadlineTimer answering(kAnswerMs);
        while (!reply.contains('\n') && !answering.hasExpired() &&
               socket.state() == QLocalSocket::ConnectedState) {
            if (socket.waitForReadyRead(100)) reply += socket.readAll();
        }
        reply += socket.readAll();
        if (reply == kShown) return Outcome::Handed;
    }
    reason_ = QStringLiteral(
        "Hidenooks is already running, and its window could not be brought to the front. Close "
        "the other copy first: two copies would each save their own list over the other's.");
    return Outcome::Refused;
}

void SingleInstance::Answer() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
            if (!socket->canReadLine()) return;
            if (socket->readLine() == kShow) {
                emit showRequested();
                socket->write(kShown.data(), kShown.size());
            }
            socket->disconnectFromServer();
        });
    }
}

void BringToFront(const AppState& state) {
    QWidget* window = QApplication::activeModalWidget();
    for (QWidget* candidate : {state.mainForm.data(), state.passwordForm.data()}) {
        if (!window && candidate && candidate->isVisible()) window = candidate;
    }
    if (!window) return;
    if (window->isMinimized()) window->showNormal();
    window->raise();
    window->activateWindow();
}

}  // namespace hn::ui
