// The running window's socket, as another process of the same user may use it: a line without an
// end and a connection that says nothing are dropped, the window's memory stays as it was, and a
// later start is still answered.
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QFile>
#include <QProcess>
#include <QTest>
#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "catalogue/data_file.h"
#include "tests/sandbox.h"
#include "ui/single_instance.h"

using hn::test::Sandbox;
namespace fs = std::filesystem;

namespace {

// Waits this long for news from the program before giving up on it.
constexpr int kPatienceMs = 30000;

// The resident memory of process `pid` in KiB, or -1.
long long ResidentKiB(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

int Connect(const QString& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path.toStdString().copy(address.sun_path, sizeof address.sun_path - 1);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        if (fd >= 0) ::close(fd);
        return -1;
    }
    return fd;
}

// Sends `total` bytes without a line end over as many connections as the program `pid` takes,
// and gives the most memory it held meanwhile (KiB), stopping once that passes `most`; -1 when it
// stops reading and keeps a connection.
long long SendEndlessLines(const QString& path, qint64 pid, long long total, long long most,
                           int* connections) {
    const std::vector<char> chunk(1 << 20, 'x');
    long long sent = 0;
    long long peak = ResidentKiB(pid);
    while (sent < total && peak <= most) {
        const int fd = Connect(path);
        if (fd < 0) return -1;
        ++*connections;
        while (peak <= most) {
            pollfd ready{fd, POLLOUT, 0};
            if (::poll(&ready, 1, kPatienceMs) <= 0) {
                ::close(fd);
                return -1;
            }
            const ssize_t written =
                ::send(fd, chunk.data(), chunk.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (written < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            if (written <= 0) break;  // closed by the program
            sent += written;
            peak = std::max(peak, ResidentKiB(pid));
        }
        ::close(fd);
    }
    return peak;
}

// True when the program closes `fd` without a word.
bool ClosedByProgram(int fd) {
    pollfd ready{fd, POLLIN, 0};
    if (::poll(&ready, 1, kPatienceMs) <= 0) return false;
    char byte = 0;
    return ::read(fd, &byte, 1) == 0;
}

}  // namespace

class InstanceSocketTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void endlessAndSilentConnectionsAreDropped();
};

void InstanceSocketTest::endlessAndSilentConnectionsAreDropped() {
    Sandbox sandbox;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* folder : {"config", "data", "run"}) fs::create_directory(sandbox.path(folder));
    fs::permissions(sandbox.path("run"), fs::perms::owner_all);
    for (const auto& [name, folder] :
         {std::pair{"XDG_CONFIG_HOME", "config"}, std::pair{"XDG_DATA_HOME", "data"},
          std::pair{"XDG_RUNTIME_DIR", "run"}}) {
        qputenv(name, QByteArray::fromStdString(sandbox.path(folder)));
        env.insert(QString::fromLatin1(name), QString::fromStdString(sandbox.path(folder)));
    }
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    const hn::ui::SingleInstance names(hn::UserDataFileLocation().path);
    QProcess window;
    window.setProcessEnvironment(env);
    window.start(QStringLiteral(HN_PROGRAM), {});
    QTRY_VERIFY_WITH_TIMEOUT(fs::exists(names.serverName().toStdString()), kPatienceMs);

    const int silent = Connect(names.serverName());
    QVERIFY(silent >= 0);
    const long long before = ResidentKiB(window.processId());
    QVERIFY(before > 0);
    const long long bound = before + 32 * 1024;
    int connections = 0;
    const long long peak =
        SendEndlessLines(names.serverName(), window.processId(), 200ll << 20, bound, &connections);
    const long long after = ResidentKiB(window.processId());
    qInfo(
        "Up to 200 MiB without a line end, over %d connections; resident memory %lld KiB before, "
        "at most %lld KiB meanwhile, %lld KiB after",
        connections, before, peak, after);
    QVERIFY(peak > 0);  // the program read, or dropped, every connection
    QVERIFY(peak <= bound && after <= bound);
    QVERIFY(ClosedByProgram(silent));
    ::close(silent);

    QProcess second;
    second.setProcessEnvironment(env);
    second.start(QStringLiteral(HN_PROGRAM), {});
    QVERIFY(second.waitForFinished(kPatienceMs));
    QCOMPARE(second.exitCode(), 0);  // handed to the running window
    QCOMPARE(window.state(), QProcess::Running);
    window.kill();
    window.waitForFinished(kPatienceMs);
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR"}) {
        qunsetenv(name);
    }
}

QTEST_GUILESS_MAIN(InstanceSocketTest)
#include "instance_socket_test.moc"
