#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

#include "ui/single_instance.h"

namespace hn::ui {

// The user's runtime folder is private to them, so no one else can hold the lock or the socket.
static QString InstanceFolder() {
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return runtime.isEmpty() ? QDir::tempPath() : runtime;
}

QString InstanceLockPath(const QString& name) {
    return InstanceFolder() + QLatin1Char('/') + name + QStringLiteral(".lock");
}

QString InstanceServerName(const QString& name) {
    return InstanceFolder() + QLatin1Char('/') + name + QStringLiteral(".socket");
}

namespace {

constexpr QByteArrayView kShow = "show\n";
constexpr QByteArrayView kShown = "shown\n";

// A copy can be busy for a moment (the password check is slow on purpose).
constexpr int kAnswerMs = 10000;

}  // namespace

SingleInstance::Outcome SingleInstance::Claim() {
    if (TakeLock()) {
        QLocalServer::removeServer(serverName_);  // left by a copy that crashed
        server_ = new QLocalServer(this);
        server_->setSocketOptions(QLocalServer::UserAccessOption);
        connect(server_, &QLocalServer::newConnection, this, &SingleInstance::Answer);
        // Without the socket this copy still runs; a later start then refuses with a message.
        (void)server_->listen(serverName_);
        return Outcome::First;
    }
    if (!reason_.isEmpty()) return Outcome::Refused;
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

}  // namespace hn::ui
