#include <sys/socket.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <QTimer>

#include "common/runtime_folder_posix.h"
#include "ui/single_instance.h"

namespace hn::ui {
namespace {

struct Folder {
    QString path;
    QString problem;  // why there is none
};

// The user's private runtime folder; a shared one would let another user hold the lock or answer.
Folder InstanceFolder() {
    walk::RuntimeFolder folder;
    if (Result r = walk::FindRuntimeFolder(folder); !r) {
        return {{}, QFile::decodeName(QByteArray::fromStdString(r.reason()))};
    }
    return {QFile::decodeName(QByteArray::fromStdString(folder.path)), {}};
}

QString InFolder(const QString& name, const char* suffix) {
    const QString folder = InstanceFolder().path;
    return folder.isEmpty() ? QString() : folder + QLatin1Char('/') + name + QLatin1String(suffix);
}

// The user the copy at the other end of `socket` runs as, or -1 when that cannot be told.
long long PeerUser(qintptr socket) {
    struct ucred peer {};
    socklen_t size = sizeof peer;
    if (::getsockopt(static_cast<int>(socket), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0) {
        return -1;
    }
    return peer.uid;
}

}  // namespace

QString InstanceLockPath(const QString& name) { return InFolder(name, ".lock"); }

QString InstanceServerName(const QString& name) { return InFolder(name, ".socket"); }

QString InstanceFolderProblem() { return InstanceFolder().problem; }

namespace {

constexpr QByteArrayView kShow = "show\n";
constexpr QByteArrayView kShown = "shown\n";

// A copy can be busy for a moment (the password check is slow on purpose).
constexpr int kAnswerMs = 10000;

// How long the running copy waits for a connection's line, and how many it keeps at once.
constexpr int kSilenceMs = 5000;
constexpr int kMostConnections = 4;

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
        // Only a copy of this user's may answer for the running copy.
        if (const long long peer = PeerUser(socket.socketDescriptor()); peer != ::geteuid()) {
            reason_ = QStringLiteral(
                          "Hidenooks cannot make sure that it runs only once, so it does not "
                          "start: the program answering at \"%1\" runs as another user (%2).")
                          .arg(serverName_, peer < 0 ? QStringLiteral("unknown")
                                                     : QStringLiteral("uid %1").arg(peer));
            return Outcome::Refused;
        }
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
        // Whatever else runs as this user may connect too: each connection gets one short line
        // within a few seconds, and only a few are kept at once, so none holds memory or waits.
        const auto drop = [socket] {
            socket->abort();
            socket->deleteLater();
        };
        if (connections_ >= kMostConnections) {
            drop();
            continue;
        }
        ++connections_;
        connect(socket, &QObject::destroyed, this, [this] { --connections_; });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        QTimer::singleShot(kSilenceMs, socket, drop);
        connect(socket, &QLocalSocket::readyRead, socket, [this, socket, drop] {
            if (!socket->canReadLine()) {
                if (socket->bytesAvailable() >= kShow.size()) drop();
                return;
            }
            if (socket->readLine(kShow.size() + 1) == kShow) {
                emit showRequested();
                socket->write(kShown.data(), kShown.size());
            }
            socket->disconnectFromServer();
        });
    }
}

}  // namespace hn::ui
