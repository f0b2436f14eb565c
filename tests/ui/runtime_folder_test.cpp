// The lock and the socket that keep one running copy, with two real users: another user who
// plants a lock and an answering socket where the program used to look for them can neither keep
// it from starting nor make it end in silence.
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QTest>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/real_users.h"
#include "tests/sandbox.h"
#include "ui/single_instance.h"

using hn::test::RealUser;
using hn::test::RealUsers;
using hn::test::Sandbox;
namespace fs = std::filesystem;

namespace {

// The names the program gives its lock and socket for the list at `dataFile`.
std::string InstanceName(const std::string& dataFile) {
    const QByteArray hash =
        QCryptographicHash::hash(QByteArray::fromStdString(dataFile), QCryptographicHash::Sha256);
    return "hidenooks-" + hash.toHex().left(16).toStdString();
}

// A lock held and a socket that answers every request with "shown", in each of `folders`, all
// belonging to `owner` and served by a process running as `owner`.
class Planted {
public:
    Planted(const RealUser& owner, const std::vector<std::string>& folders,
            const std::string& name) {
        int ready[2];
        if (::pipe(ready) != 0) return;
        child_ = ::fork();
        if (child_ == 0) {
            ::close(ready[0]);
            Serve(owner, folders, name, ready[1]);
        }
        ::close(ready[1]);
        char byte = 0;
        ok_ = child_ > 0 && ::read(ready[0], &byte, 1) == 1;
        ::close(ready[0]);
    }
    ~Planted() {
        if (child_ <= 0) return;
        ::kill(child_, SIGKILL);
        ::waitpid(child_, nullptr, 0);
    }
    bool ok() const { return ok_; }

private:
    [[noreturn]] static void Serve(const RealUser& owner, const std::vector<std::string>& folders,
                                   const std::string& name, int ready) {
        std::vector<pollfd> listening;
        std::vector<QLockFile*> locks;
        for (const std::string& folder : folders) {
            auto* lock = new QLockFile(QString::fromStdString(folder + "/" + name + ".lock"));
            if (!lock->tryLock(0)) ::_exit(1);
            locks.push_back(lock);
            const std::string socketPath = folder + "/" + name + ".socket";
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            socketPath.copy(address.sun_path, sizeof address.sun_path - 1);
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) ::_exit(1);
            for (const std::string& file : {socketPath, folder + "/" + name + ".lock"}) {
                if (::chown(file.c_str(), owner.uid, owner.gid) != 0) ::_exit(1);
            }
            ::chmod(socketPath.c_str(), 0777);
            listening.push_back({fd, POLLIN, 0});
        }
        // The listener is the other user from here on, as its peer credentials show.
        if (::setgroups(0, nullptr) != 0 || ::setresgid(owner.gid, owner.gid, owner.gid) != 0 ||
            ::setresuid(owner.uid, owner.uid, owner.uid) != 0) {
            ::_exit(1);
        }
        for (const pollfd& p : listening) {
            if (::listen(p.fd, 8) != 0) ::_exit(1);
        }
        if (::write(ready, "r", 1) != 1) ::_exit(1);
        for (;;) {
            if (::poll(listening.data(), listening.size(), -1) <= 0) continue;
            for (pollfd& p : listening) {
                if (!(p.revents & POLLIN)) continue;
                const int peer = ::accept(p.fd, nullptr, nullptr);
                char request[64];
                if (peer >= 0 && ::read(peer, request, sizeof request) > 0) {
                    (void)!::write(peer, "shown\n", 6);
                }
                ::close(peer);
            }
        }
    }

    pid_t child_ = -1;
    bool ok_ = false;
};

unsigned ModeOf(const std::string& path, uid_t* owner) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return 0;
    *owner = st.st_uid;
    return st.st_mode & 07777;
}

void MakeFolder(const std::string& path, const RealUser& owner, unsigned mode) {
    fs::create_directories(path);
    QVERIFY(::chown(path.c_str(), owner.uid, owner.gid) == 0);
    QVERIFY(::chmod(path.c_str(), mode) == 0);
}

}  // namespace

class RuntimeFolderTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void folderIsPrivateOrRefused_data();
    void folderIsPrivateOrRefused();
    void plantedLockAndSocketAreNotUsed_data();
    void plantedLockAndSocketAreNotUsed();
};

void RuntimeFolderTest::folderIsPrivateOrRefused_data() {
    QTest::addColumn<QString>("runtime");   // "private", "open", "link" or "" for unset
    QTest::addColumn<int>("cacheMode");     // of the fallback folder, made first when not 0
    QTest::addColumn<QString>("expected");  // the folder used, or the reason given
    QTest::newRow("private") << QStringLiteral("private") << 0 << QStringLiteral("private");
    QTest::newRow("open to others") << QStringLiteral("open") << 0 << QStringLiteral("cache");
    QTest::newRow("a link") << QStringLiteral("link") << 0 << QStringLiteral("cache");
    QTest::newRow("unset") << QString() << 0 << QStringLiteral("cache");
    QTest::newRow("unset, fallback kept private") << QString() << 0700 << QStringLiteral("cache");
    QTest::newRow("unset, fallback open to others")
        << QString() << 0755 << QStringLiteral("its mode is 0755, not 0700");
}

// The lock goes to a private runtime folder, else to the program's own under the cache folder;
// without either the program says why and does not start.
void RuntimeFolderTest::folderIsPrivateOrRefused() {
    QFETCH(QString, runtime);
    QFETCH(int, cacheMode);
    QFETCH(QString, expected);
    Sandbox sandbox;
    fs::create_directory(sandbox.path("private"));
    fs::permissions(sandbox.path("private"), fs::perms::owner_all);
    fs::create_directory(sandbox.path("open"));
    fs::permissions(sandbox.path("open"), fs::perms::owner_all | fs::perms::group_read |
                                              fs::perms::group_exec | fs::perms::others_read |
                                              fs::perms::others_exec);
    fs::create_directory_symlink(sandbox.path("private"), sandbox.path("link"));
    const std::string own = sandbox.path("cache/hidenooks/runtime");
    if (cacheMode != 0) {
        fs::create_directories(own);
        QVERIFY(::chmod(own.c_str(), static_cast<mode_t>(cacheMode)) == 0);
    }
    qputenv("XDG_CACHE_HOME", QByteArray::fromStdString(sandbox.path("cache")));
    if (runtime.isEmpty()) {
        qunsetenv("XDG_RUNTIME_DIR");
    } else {
        qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(sandbox.path(runtime.toStdString())));
    }
    hn::ui::SingleInstance instance(sandbox.path("Hn.mhn"));
    const auto outcome = instance.Claim();
    const QString used = QString::fromStdString(
        expected == QLatin1String("cache") ? own : sandbox.path(expected.toStdString()));
    if (expected.startsWith(QLatin1String("its mode"))) {
        QCOMPARE(outcome, hn::ui::SingleInstance::Outcome::Refused);
        QVERIFY2(instance.reason().contains(expected), qPrintable(instance.reason()));
        QVERIFY2(instance.reason().contains(QString::fromStdString(own)),
                 qPrintable(instance.reason()));
    } else {
        QCOMPARE(outcome, hn::ui::SingleInstance::Outcome::First);
        QCOMPARE(QFileInfo(instance.lockPath()).path(), used);
        uid_t owner = 0;
        QCOMPARE(ModeOf(used.toStdString(), &owner), 0700u);
    }
    qunsetenv("XDG_CACHE_HOME");
    qunsetenv("XDG_RUNTIME_DIR");
}

void RuntimeFolderTest::plantedLockAndSocketAreNotUsed_data() {
    QTest::addColumn<QString>("runtime");  // what XDG_RUNTIME_DIR names
    QTest::addColumn<QString>("said");     // what the program says, or nothing when it runs
    QTest::newRow("unset") << QString() << QString();
    QTest::newRow("a folder of the other user's") << QStringLiteral("other") << QString();
    QTest::newRow("a link to it") << QStringLiteral("link") << QString();
    QTest::newRow("the user's own folder, served by the other user")
        << QStringLiteral("own") << QStringLiteral("runs as another user");
}

void RuntimeFolderTest::plantedLockAndSocketAreNotUsed() {
    QFETCH(QString, runtime);
    QFETCH(QString, said);
    const RealUsers users(2);
    if (!users.ready()) QSKIP(users.reason().c_str());
    const RealUser& user = users[0];
    const RealUser& other = users[1];
    const RealUser root{"root", 0, 0};
    Sandbox sandbox;
    const std::string home = sandbox.path("home");
    const std::string tmp = sandbox.path("tmp");
    MakeFolder(home, user, 0755);
    MakeFolder(tmp, root, 01777);
    // Where Qt looks when the runtime folder is unset, made first by the other user.
    MakeFolder(tmp + "/runtime-" + user.name, other, 0700);
    MakeFolder(tmp + "/other", other, 0777);
    fs::create_symlink(tmp + "/other", tmp + "/link");
    QVERIFY(::lchown((tmp + "/link").c_str(), other.uid, other.gid) == 0);
    MakeFolder(home + "/own", user, 0700);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"config", "data", "cache"}) {
        env.insert(QStringLiteral("XDG_%1_HOME").arg(QString::fromLatin1(name).toUpper()),
                   QString::fromStdString(home + "/" + name));
    }
    env.insert(QStringLiteral("HOME"), QString::fromStdString(home));
    env.insert(QStringLiteral("TMPDIR"), QString::fromStdString(tmp));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    std::vector<std::string> planted = {tmp, tmp + "/runtime-" + user.name, tmp + "/other"};
    if (runtime == QLatin1String("own")) planted = {home + "/own"};
    if (!runtime.isEmpty()) {
        const std::string folder = runtime == QLatin1String("own") ? home : tmp;
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"),
                   QString::fromStdString(folder + "/" + runtime.toStdString()));
    }
    const std::string name = InstanceName(home + "/data/hidenooks/Hn.mhn");
    const Planted server(other, planted, name);
    QVERIFY(server.ok());

    QProcess program;
    program.setProcessEnvironment(env);
    program.start(
        QStringLiteral("setpriv"),
        {QStringLiteral("--reuid=%1").arg(user.uid), QStringLiteral("--regid=%1").arg(user.gid),
         QStringLiteral("--clear-groups"), QStringLiteral(HN_PROGRAM)});
    QVERIFY(program.waitForStarted());
    const std::string own = home + "/cache/hidenooks/runtime";
    QByteArray err;
    if (said.isEmpty()) {
        // It runs as the first copy, with its lock in a private folder of its own.
        QTRY_VERIFY_WITH_TIMEOUT(fs::exists(own + "/" + name + ".lock"), 20000);
        uid_t owner = 0;
        QCOMPARE(ModeOf(own, &owner), 0700u);
        QCOMPARE(owner, user.uid);
        QCOMPARE(ModeOf(own + "/" + name + ".lock", &owner) != 0 && owner == user.uid, true);
    } else {
        // It says why in a message box, which stays open until the user answers it.
        QTRY_VERIFY_WITH_TIMEOUT((err += program.readAllStandardError()).contains(said.toUtf8()),
                                 20000);
    }
    QCOMPARE(program.state(), QProcess::Running);
    program.kill();
    program.waitForFinished(5000);
}

QTEST_MAIN(RuntimeFolderTest)
#include "runtime_folder_test.moc"
