// The real program as a user starts it: its command line, one running copy, and where its list
// goes.
#include <sys/stat.h>

#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QTest>
#include <filesystem>

#include "catalogue/data_file.h"
#include "tests/ui/ui_test_support.h"
#include "ui/single_instance.h"
#include "ui/window_order.h"

using hn::test::ReadFile;
using hn::test::Sandbox;
using hn::test::WriteFile;
using hn::ui::SingleInstance;
namespace testing = hn::ui::testing;
namespace fs = std::filesystem;

namespace {

// The result keeps the setuid, setgid and sticky bits with the permissions. A path that cannot be
// stat'ed gives 0, so a missing file never matches 0600 or 0700.
unsigned ModeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// A user of their own: settings, data and runtime folders in a sandbox, for this process and the
// programs it starts.
class User {
public:
    // The run folder is set to 0700 (owner only). Each XDG variable is set both in this process
    // and in env, so in-process SingleInstance objects and started programs compute the same
    // paths.
    User() {
        for (const char* folder : {"config", "data", "run"}) {
            fs::create_directory(sandbox.path(folder));
        }
        fs::permissions(sandbox.path("run"), fs::perms::owner_all);
        Set("XDG_CONFIG_HOME", "config");
        Set("XDG_DATA_HOME", "data");
        Set("XDG_RUNTIME_DIR", "run");
        // The offscreen platform is set only in env, so it reaches started programs but not this
        // process.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    }
    // Every started process is killed and waited on for up to 5 s before being freed. The three
    // variables are then removed from this process's environment.
    ~User() {
        for (QProcess* process : started) {
            process->kill();
            process->waitForFinished(5000);
            delete process;
        }
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR"}) {
            qunsetenv(name);
        }
    }
    // The process is started but not waited on. The caller decides how long to wait, and the User
    // owns the QProcess.
    QProcess* Start(const QStringList& arguments = {}, const QString& program = HN_PROGRAM) {
        auto* process = new QProcess;
        process->setProcessEnvironment(env);
        process->start(program, arguments);
        started.push_back(process);
        return process;
    }
    // This is the list's folder under the sandboxed XDG_DATA_HOME. Several tests check that it is
    // absent to show that no list was made.
    std::string dataFolder() const { return sandbox.path("data/hidenooks"); }

    Sandbox sandbox;
    // env is copied from the system environment when the User is constructed, and Set and the
    // constructor add to that copy.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    std::vector<QProcess*> started;

private:
    void Set(const char* name, const char* folder) {
        const QString value = QString::fromStdString(sandbox.path(folder));
        qputenv(name, value.toLocal8Bit());
        env.insert(QString::fromLatin1(name), value);
    }
};

// Returns true if the process has already stopped or stops within ms (20 s by default).
// waitForFinished gives false on timeout.
bool Ended(QProcess* process, int ms = 20000) {
    return process->state() == QProcess::NotRunning || process->waitForFinished(ms);
}

}  // namespace

class ProgramTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { testing::Enable(); }
    void commandLine_data();
    void commandLine();
    void secondStartBringsTheFirstCopyToTheFront();
    void twoRealCopies();
    void unreachableCopyRefusesTheSecondStart();
    void lockOfAKilledCopyWithThisProcessIdIsTaken();
    void formerListMovesInOnStart();
};

// Each row is one run of commandLine: the arguments, the expected exit code, and the expected
// stdout and stderr text.
void ProgramTest::commandLine_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");
    const QString usage = QStringLiteral("Usage: ");
    QTest::newRow("--help") << QStringList{QStringLiteral("--help")} << 0 << usage << QString();
    QTest::newRow("-h") << QStringList{QStringLiteral("-h")} << 0 << usage << QString();
    // The version rows end in a newline, so commandLine compares stdout exactly rather than by
    // prefix.
    QTest::newRow("--version") << QStringList{QStringLiteral("--version")} << 0
                               << QStringLiteral("hidenooks 1.0.0\n") << QString();
    // -platform is a toolkit option; it is consumed, and --version still answers alone.
    QTest::newRow("toolkit option kept")
        << QStringList{QStringLiteral("-platform"), QStringLiteral("offscreen"),
                       QStringLiteral("--version")}
        << 0 << QStringLiteral("hidenooks 1.0.0\n") << QString();
    // Toolkit options before an unknown option are consumed, but the unknown one still ends the
    // program with status 2.
    QTest::newRow("toolkit options before an unknown one")
        << QStringList{QStringLiteral("-style"), QStringLiteral("Fusion"),
                       QStringLiteral("-reverse"), QStringLiteral("--bogus")}
        << 2 << QString() << QStringLiteral("Unknown option 'bogus'");
    QTest::newRow("unknown option") << QStringList{QStringLiteral("--bogus")} << 2 << QString()
                                    << QStringLiteral("Unknown option 'bogus'");
    QTest::newRow("unknown short option") << QStringList{QStringLiteral("-x")} << 2 << QString()
                                          << QStringLiteral("Unknown option 'x'");
    QTest::newRow("argument") << QStringList{QStringLiteral("/home")} << 2 << QString()
                              << QStringLiteral("Unexpected argument '/home'");
    // In the expected message each control character from the argument appears as a \x escape.
    QTest::newRow("argument a terminal would obey")
        << QStringList{QStringLiteral("\x1b]0;owned\a\x1b[2K")} << 2 << QString()
        << QStringLiteral("Unexpected argument '\\x1B]0;owned\\x07\\x1B[2K'");
    QTest::newRow("--list and --reveal-all")
        << QStringList{QStringLiteral("--list"), QStringLiteral("--reveal-all")} << 2 << QString()
        << QStringLiteral("--list and --reveal-all go one at a time");
    QTest::newRow("--reveal-all with an argument")
        << QStringList{QStringLiteral("--reveal-all"), QStringLiteral("/home")} << 2 << QString()
        << QStringLiteral("Unexpected argument '/home'");
}

// Each case ends the same with a display and without one, before the window system starts.
void ProgramTest::commandLine() {
    // The run without a display forces xcb and removes DISPLAY and WAYLAND_DISPLAY, so the window
    // system could not start. Getting the same result both ways shows the command line is handled
    // before it starts.
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, out);
    QFETCH(QString, err);
    for (const bool display : {true, false}) {
        User user;
        if (!display) {
            user.env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
            user.env.remove(QStringLiteral("DISPLAY"));
            user.env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        }
        QProcess* program = user.Start(arguments);
        QVERIFY(Ended(program));
        QCOMPARE(program->exitStatus(), QProcess::NormalExit);
        QCOMPARE(program->exitCode(), status);
        const QString stdOut = QString::fromLocal8Bit(program->readAllStandardOutput());
        const QString stdErr = QString::fromLocal8Bit(program->readAllStandardError());
        // A row with status 0 and a newline-ended out is compared whole. A help row only needs the
        // usage prefix and a mention of --version.
        if (status == 0 && out.endsWith(QLatin1Char('\n'))) {
            QCOMPARE(stdOut, out);
        } else if (!out.isEmpty()) {
            QVERIFY2(stdOut.startsWith(out), qPrintable(stdOut));
            QVERIFY(stdOut.contains(QStringLiteral("--version")));
        }
        // Every error row expects the reason and the usage on stderr, and nothing on stdout.
        if (!err.isEmpty()) {
            QVERIFY2(stdErr.contains(err), qPrintable(stdErr));
            QVERIFY2(stdErr.contains(QStringLiteral("Usage: ")), qPrintable(stdErr));
            QVERIFY(stdOut.isEmpty());
        }
        // It ended before it started: no list was made for it.
        QVERIFY(!fs::exists(user.dataFolder()));
    }
}

// This process claims as the first copy, using the same sandboxed locations the started program
// will compute. The program's start then arrives as a showRequested signal.
void ProgramTest::secondStartBringsTheFirstCopyToTheFront() {
    User user;
    SingleInstance first(hn::UserDataFileLocation().path);
    QCOMPARE(first.Claim(), SingleInstance::Outcome::First);
    QWidget password;
    QWidget other;
    connect(&first, &SingleInstance::showRequested,
            [&password] { hn::ui::BringToFront({&password}); });
    password.show();
    other.show();
    // Another window is made active first, so a change to password can only come from the second
    // start's request.
    other.activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), &other);

    QProcess* second = user.Start();
    // The second copy ends by itself with status 0 after passing the request on.
    QTRY_COMPARE_WITH_TIMEOUT(second->state(), QProcess::NotRunning, 20000);
    QCOMPARE(second->exitStatus(), QProcess::NormalExit);
    QCOMPARE(second->exitCode(), 0);
    QTRY_COMPARE(QApplication::activeWindow(), &password);
    QVERIFY(!fs::exists(user.dataFolder()));  // the second copy never touched the list
}

// names is never claimed and only supplies the socket and lock paths the real copies use.
void ProgramTest::twoRealCopies() {
    User user;
    const SingleInstance names(hn::UserDataFileLocation().path);
    QProcess* first = user.Start();
    // The socket file appearing means the first copy has claimed and is listening, so the second
    // start is certain to find it.
    QTRY_VERIFY_WITH_TIMEOUT(fs::exists(names.serverName().toStdString()), 20000);
    QProcess* second = user.Start();
    QVERIFY(Ended(second));
    QCOMPARE(second->exitCode(), 0);
    QCOMPARE(first->state(), QProcess::Running);

    // A copy that died leaves its lock behind; the next start takes it over.
    first->kill();
    QVERIFY(Ended(first));
    QProcess* third = user.Start();
    QVERIFY(third->waitForStarted());
    // The holder process id in the lock file must become the third copy's, which shows that it
    // took over the dead copy's lock.
    QLockFile lock(names.lockPath());
    qint64 holder = 0;
    QTRY_VERIFY_WITH_TIMEOUT(
        lock.getLockInfo(&holder, nullptr, nullptr) && holder == third->processId(), 20000);
    QCOMPARE(third->state(), QProcess::Running);
}

// This process holds the lock but has no listening socket, so the second start finds the lock but
// cannot reach a copy.
void ProgramTest::unreachableCopyRefusesTheSecondStart() {
    User user;
    const SingleInstance names(hn::UserDataFileLocation().path);
    // A running copy that holds the lock but answers nobody.
    QLockFile held(names.lockPath());
    QVERIFY(held.tryLock(0));
    QProcess* second = user.Start();
    // It says why in a message box, which stays open until the user answers it.
    QByteArray said;
    // readAllStandardError drains the buffer on each call, so the output is gathered in said until
    // the text appears.
    QTRY_VERIFY_WITH_TIMEOUT((said += second->readAllStandardError()).contains("already running"),
                             20000);
    QCOMPARE(second->state(), QProcess::Running);
    QVERIFY(!fs::exists(user.dataFolder()));
}

// The lock is taken and released here, then its contents are written back. The file then looks
// like a lock left by a killed copy whose process id is this live process's.
void ProgramTest::lockOfAKilledCopyWithThisProcessIdIsTaken() {
    User user;
    const std::string list = hn::UserDataFileLocation().path;
    QByteArray left;  // what a copy with this process id left when it was killed
    {
        QLockFile killed(SingleInstance(list).lockPath());
        QVERIFY(killed.tryLock(0));
        QFile file(SingleInstance(list).lockPath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        left = file.readAll();
    }
    QFile file(SingleInstance(list).lockPath());
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(left), left.size());
    file.close();
    SingleInstance again(list);
    // Claim must take over that lock even though its recorded process id is alive.
    QCOMPARE(again.Claim(), SingleInstance::Outcome::First);
    // A lock of a live copy stays its own.
    QLockFile held(again.lockPath());
    // After Claim the lock belongs to again, so a fresh QLockFile in this same process cannot take
    // it.
    QVERIFY(!held.tryLock(0));
}

// A copy of the program is placed in its own folder with a list file beside it, using CRLF line
// ends.
void ProgramTest::formerListMovesInOnStart() {
    User user;
    // A copy of the program with a list beside it, as older versions kept it.
    fs::create_directory(user.sandbox.path("bin"));
    const std::string program = user.sandbox.path("bin/hidenooks");
    fs::copy_file(HN_PROGRAM, program);
    const std::string list = "/srv/photos\r\nholiday\r\n";
    WriteFile(user.sandbox.path("bin/Hn.mhn"), list);

    QProcess* started = user.Start({}, QString::fromStdString(program));
    const std::string moved = user.dataFolder() + "/Hn.mhn";
    // The list must arrive byte for byte, CRLFs included, in the user data folder.
    QTRY_VERIFY_WITH_TIMEOUT(fs::exists(moved) && ReadFile(moved) == list, 20000);
    // The moved list is owner read and write only, and its folder is owner only.
    QCOMPARE(ModeOf(moved), 0600u);
    QCOMPARE(ModeOf(user.dataFolder()), 0700u);
    // The file beside the program is still there, unchanged.
    QCOMPARE(ReadFile(user.sandbox.path("bin/Hn.mhn")), list);
    QCOMPARE(started->state(), QProcess::Running);
}

// QTEST_MAIN supplies main(), and initTestCase runs once before the other slots.
QTEST_MAIN(ProgramTest)
#include "program_test.moc"
