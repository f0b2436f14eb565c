// The real program's --list and --reveal-all, as a user runs them from a shell: without a display,
// the password piped in or typed on a terminal.
#include <sys/stat.h>
#include <unistd.h>

#include <QProcess>
#include <QTest>
#include <filesystem>

#include "catalogue/data_file.h"
#include "folders/folder_ops.h"
#include "settings/password.h"
#include "tests/platform_expect.h"
#include "tests/sandbox.h"
#include "tests/ui/terminal.h"
#include "ui/single_instance.h"

using hn::test::OnTerminal;
using hn::test::ReadFile;
using hn::test::Sandbox;
using hn::test::WriteFile;
namespace fs = std::filesystem;

namespace {

// A user of their own, with the viewer password "Secret" and a list of three folders: one hidden,
// one visible, one gone. Programs started from here get no display.
class User {
public:
    User() {
        for (const char* folder : {"config", "data", "run", "nooks/open"}) {
            fs::create_directories(sandbox.path(folder));
        }
        // XDG_RUNTIME_DIR is given owner-only access (0700), the mode the XDG base directory rules
        // ask of a runtime folder.
        fs::permissions(sandbox.path("run"), fs::perms::owner_all);
        // Each XDG variable is pointed into the sandbox twice: in this process, so the test's own
        // StorePassword, UserDataFileLocation and QueryFolderState calls use the sandbox, and in
        // env, so every program started from here uses the same folders.
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR"}) {
            // The std::string_view is needed because name is a const char*, and comparing two
            // plain pointers would test addresses, not text. Any name other than the first two
            // maps to "run".
            const std::string folder = name == std::string_view("XDG_CONFIG_HOME") ? "config"
                                       : name == std::string_view("XDG_DATA_HOME") ? "data"
                                                                                   : "run";
            qputenv(name, QByteArray::fromStdString(sandbox.path(folder)));
            env.insert(QString::fromLatin1(name), QString::fromStdString(sandbox.path(folder)));
        }
        hn::test::ForgetStoredSettings();
        // Started programs get the xcb platform, but DISPLAY and WAYLAND_DISPLAY are removed, so
        // there is no display for them to reach. The command-line modes must finish without one.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        QVERIFY(hn::StorePassword("Secret"));
        fs::create_directories(hidden);
        fs::create_directories(visible);
        // Only hidden is made invisible. visible is created and left as it is, and gone is never
        // created.
        QVERIFY(hn::MakeFolderInvisible(hidden).ok());
        dataFile = hn::UserDataFileLocation().path;
        fs::create_directories(fs::path(dataFile).parent_path());
        // The list is pairs of lines, each ending in CRLF: a path, then its comment. visible has
        // an empty comment, so its pair ends with an empty line.
        WriteFile(dataFile, hidden + "\r\nkept out of sight\r\n" + visible + "\r\n\r\n" + gone +
                                "\r\ngone\r\n");
    }
    // Every process from Start, including a window still running, is killed, reaped within 5 s and
    // deleted before the XDG variables are unset.
    ~User() {
        for (QProcess* process : started) {
            process->kill();
            process->waitForFinished(5000);
            delete process;
        }
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR"}) {
            qunsetenv(name);
        }
        hn::test::ForgetStoredSettings();
    }
    // Runs the program to its end with `input` on its standard input.
    QProcess* Run(const QStringList& arguments, const QByteArray& input,
                  const QString& program = HN_PROGRAM) {
        // Run goes through Start, so the process is owned by started and freed in the destructor.
        QProcess* process = Start(arguments, program);
        process->write(input);
        // Closing the write channel gives the program end of input after `input`. With an empty
        // `input`, a password read sees end of input at once.
        process->closeWriteChannel();
        // A timeout only warns. The process is returned still running, and the caller's own checks
        // then fail.
        if (!process->waitForFinished(60000)) qWarning("the program did not end");
        return process;
    }
    // Start returns without waiting. The process takes env as it is at this call, which lets
    // refusedWhileTheWindowRuns start the window with a different platform than the later runs.
    QProcess* Start(const QStringList& arguments, const QString& program = HN_PROGRAM) {
        auto* process = new QProcess;
        process->setProcessEnvironment(env);
        process->start(program, arguments);
        started.push_back(process);
        return process;
    }
    // The disk as the program may change it: the folders' states and the list file.
    std::string Disk() const {
        std::string text = ReadFile(dataFile);
        for (const std::string& path : {hidden, visible, gone}) {
            const hn::FolderState state = hn::QueryFolderState(path);
            text += state.exists ? (state.hidden ? " hidden" : " visible") : " missing";
        }
        return text;
    }

    // sandbox must stay declared before hidden, visible and gone, because their initialisers call
    // sandbox.path and members are built in declaration order.
    Sandbox sandbox;
    // env starts as a copy of this process's environment and is then changed by the constructor.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    std::vector<QProcess*> started;
    const std::string hidden = sandbox.path("nooks/hidden");
    const std::string visible = sandbox.path("nooks/open/visible");
    const std::string gone = sandbox.path("nooks/gone");
    std::string dataFile;
};

// readAllStandardOutput drains the buffer, so a second call on the same process returns only what
// arrived after the first.
QString Out(QProcess* process) { return QString::fromLocal8Bit(process->readAllStandardOutput()); }
QString Err(QProcess* process) { return QString::fromLocal8Bit(process->readAllStandardError()); }

}  // namespace

class FolderCommandTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void listShowsEveryState();
    void revealAllSaysWhatItDidAndKeepsTheList();
    void aFolderInAReadOnlyParentFails();
    void wrongPasswordChangesNothing();
    void noPasswordSetIsNotAsked();
    void refusedWhileTheWindowRuns();
    void typedPasswordIsNotEchoed();
    void passwordTypedAheadIsRead();
    void controlCharactersAreShownEscaped();
};

// The password is typed as "sECRET" against the stored "Secret" and is still accepted. Each output
// line is state, tab, path, tab, comment, so visible's empty comment leaves "\t\n".
void FolderCommandTest::listShowsEveryState() {
    User user;
    const std::string before = user.Disk();
    QProcess* run = user.Run({QStringLiteral("--list")}, "sECRET\n");
    // stderr is read once here, after the program has ended, so its whole text can be checked and
    // printed.
    const QString err = Err(run);
    QCOMPARE(run->exitCode(), 0);
    QCOMPARE(Out(run), QString::fromStdString("hidden\t" + user.hidden + "\tkept out of sight\n" +
                                              "visible\t" + user.visible + "\t\n" + "missing\t" +
                                              user.gone + "\tgone\n"));
    QVERIFY2(err.isEmpty(), qPrintable(err));
    // --list must leave both the list file and every folder's state exactly as they were.
    QCOMPARE(user.Disk(), before);
}

void FolderCommandTest::revealAllSaysWhatItDidAndKeepsTheList() {
    User user;
    const std::string list = ReadFile(user.dataFile);
    // A CRLF line ending after the password is accepted. An already visible folder is still
    // reported as "revealed", and a missing one as "not found".
    QProcess* run = user.Run({QStringLiteral("--reveal-all")}, "secret\r\n");
    QCOMPARE(run->exitCode(), 0);
    QCOMPARE(Out(run), QString::fromStdString("revealed: " + user.hidden + "\nrevealed: " +
                                              user.visible + "\nnot found: " + user.gone + "\n"));
    // The list file stays byte for byte the same after a reveal: no entry is dropped or rewritten.
    QCOMPARE(user.Disk(), list + " visible visible missing");
}

// As root a read-only mode stops nothing: the parent is then mounted read-only instead, in a
// mount namespace of the program's own.
void FolderCommandTest::aFolderInAReadOnlyParentFails() {
    User user;
    // A fourth entry, stuck, is hidden inside nooks/fixed and appended to the list, so it is
    // handled after the three entries from User.
    const std::string stuck = user.sandbox.path("nooks/fixed/stuck");
    fs::create_directories(stuck);
    QVERIFY(hn::MakeFolderInvisible(stuck).ok());
    WriteFile(user.dataFile, ReadFile(user.dataFile) + stuck + "\r\nstuck\r\n");
    const std::string parent = user.sandbox.path("nooks/fixed");
    QProcess* run = nullptr;
    if (::geteuid() == 0) {
        // unshare -m gives the shell its own mount namespace. There nooks/fixed is bind-mounted on
        // itself and remounted read-only, then the program replaces the shell. The "sh" argument
        // fills $0, so the parent path is $1 and the program is $2.
        run = user.Run(
            {QStringLiteral("-m"), QStringLiteral("sh"), QStringLiteral("-c"),
             QStringLiteral("mount --bind \"$1\" \"$1\" && mount -o remount,bind,ro "
                            "\"$1\" && exec \"$2\" --reveal-all"),
             QStringLiteral("sh"), QString::fromStdString(parent), QStringLiteral(HN_PROGRAM)},
            "secret\n", QStringLiteral("unshare"));
    } else {
        // The parent becomes read and search only while the program runs. Full access is restored
        // afterwards so the sandbox can still remove it.
        fs::permissions(parent, fs::perms::owner_read | fs::perms::owner_exec);
        run = user.Run({QStringLiteral("--reveal-all")}, "secret\n");
        fs::permissions(parent, fs::perms::owner_all);
    }
    const QString out = Out(run);
    // Exit code 1 reports that one folder failed, yet every entry before it was still handled, in
    // list order.
    QCOMPARE(run->exitCode(), 1);
    const QStringList lines = out.split(QLatin1Char('\n'));
    // Four output lines end in newlines, so splitting gives five parts, the last one empty.
    QCOMPARE(lines.size(), 5);
    QCOMPARE(lines[0], QString::fromStdString("revealed: " + user.hidden));
    QCOMPARE(lines[1], QString::fromStdString("revealed: " + user.visible));
    QCOMPARE(lines[2], QString::fromStdString("not found: " + user.gone));
    // "failed: " (8 characters) plus ": " (2) make 10 characters around the path. A length above
    // path + 10 therefore proves at least one character of reason follows.
    QVERIFY2(lines[3].startsWith(QString::fromStdString("failed: " + stuck + ": ")) &&
                 lines[3].size() > static_cast<qsizetype>(stuck.size()) + 10,
             qPrintable(lines[3]));
    QVERIFY(hn::QueryFolderState(stuck).hidden);
    // An earlier reveal stays done even though a later entry failed.
    QVERIFY(!hn::QueryFolderState(user.hidden).hidden);
}

void FolderCommandTest::wrongPasswordChangesNothing() {
    // Each command gets a fresh User. Then the same user is tried twice, with a wrong password and
    // then with no input at all. Each try must exit with 3, print nothing to stdout, and leave the
    // disk unchanged.
    for (const char* command : {"--list", "--reveal-all"}) {
        User user;
        const std::string before = user.Disk();
        for (const QByteArray& input : {QByteArray("wrong\n"), QByteArray()}) {
            QProcess* run = user.Run({QString::fromLatin1(command)}, input);
            QCOMPARE(run->exitCode(), 3);
            QCOMPARE(Out(run), QString());
            const QString err = Err(run);
            QVERIFY2(err.contains(QStringLiteral("nothing was read out or changed")),
                     qPrintable(err));
            QCOMPARE(user.Disk(), before);
        }
    }
}

void FolderCommandTest::noPasswordSetIsNotAsked() {
    User user;
    // With the password stored as empty, the input would not match any real password, yet --list
    // succeeds and prints the list.
    QVERIFY(hn::StorePassword(""));
    QProcess* run = user.Run({QStringLiteral("--list")}, "hidden\n");
    QCOMPARE(run->exitCode(), 0);
    QVERIFY(Out(run).startsWith(QStringLiteral("hidden\t")));
}

void FolderCommandTest::refusedWhileTheWindowRuns() {
    User user;
    const std::string before = user.Disk();
    QProcessEnvironment shown = user.env;
    // Only the window gets the offscreen platform, which needs no display. env is restored before
    // the command-line runs.
    user.env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // The test relies on this object, built from the same data-file path the program derives from
    // the sandboxed XDG variables, naming the same server the window opens.
    const hn::ui::SingleInstance names(hn::UserDataFileLocation().path);
    QProcess* window = user.Start({});
    // Polls for up to 20 s until the server's name exists as a file-system path, that is, until
    // the window is up.
    QTRY_VERIFY_WITH_TIMEOUT(fs::exists(names.serverName().toStdString()), 20000);
    user.env = shown;
    for (const char* command : {"--list", "--reveal-all"}) {
        QProcess* run = user.Run({QString::fromLatin1(command)}, "secret\n");
        // While the window runs, both commands exit with 4 and print nothing to stdout. The window
        // must still be running afterwards, and nothing on disk may change.
        QCOMPARE(run->exitCode(), 4);
        QCOMPARE(Out(run), QString());
        const QString err = Err(run);
        QVERIFY2(err.contains(QStringLiteral("Close its window first")), qPrintable(err));
    }
    QCOMPARE(window->state(), QProcess::Running);
    QCOMPARE(user.Disk(), before);
}

void FolderCommandTest::typedPasswordIsNotEchoed() {
    User user;
    // The transcript returned by OnTerminal ends in "[status N]". The mixed-case password is
    // accepted, and it must not appear anywhere in what the terminal showed.
    const std::string shown = OnTerminal(HN_PROGRAM, "Viewer password: ", "SeCrEt\n");
    QVERIFY2(shown.find("SeCrEt") == std::string::npos, shown.c_str());
    QVERIFY2(shown.find("revealed: " + user.hidden) != std::string::npos, shown.c_str());
    QVERIFY2(shown.ends_with("[status 0]"), shown.c_str());
    QVERIFY(!hn::QueryFolderState(user.hidden).hidden);
}

// Typed before the prompt shows, while the terminal still echoes: it is still read.
void FolderCommandTest::passwordTypedAheadIsRead() {
    User user;
    // The extra true argument types the password ahead of the prompt, as the comment above says.
    // The prompt must still appear, and the reveal must still happen.
    const std::string shown = OnTerminal(HN_PROGRAM, "Viewer password: ", "SeCrEt\n", true);
    QVERIFY2(shown.find("Viewer password: ") != std::string::npos, shown.c_str());
    QVERIFY2(shown.find("revealed: " + user.hidden) != std::string::npos, shown.c_str());
    QVERIFY2(shown.ends_with("[status 0]"), shown.c_str());
    QVERIFY(!hn::QueryFolderState(user.hidden).hidden);
}

// A name that would set the terminal's title, erase its line and add fields shows as escapes.
void FolderCommandTest::controlCharactersAreShownEscaped() {
    User user;
    // The name holds ESC, BEL and tab bytes. The comment written after it also holds a tab and an
    // ESC.
    const std::string name = "odd\x1b]0;owned\x07\x1b[2K\tname\t";
    const std::string odd = user.sandbox.path("nooks/" + name);
    fs::create_directories(odd);
    QVERIFY(hn::MakeFolderInvisible(odd).ok());
    WriteFile(user.dataFile, ReadFile(user.dataFile) + odd + "\r\nnote\tin\x1b[2K two\r\n");
    // Each control byte is expected as \x followed by two uppercase hex digits. Other characters
    // are shown as they are.
    const std::string shownName = "odd\\x1B]0;owned\\x07\\x1B[2K\\x09name\\x09";
    const std::string shownPath = user.sandbox.path("nooks/" + shownName);

    QProcess* list = user.Run({QStringLiteral("--list")}, "secret\n");
    QCOMPARE(list->exitCode(), 0);
    const QByteArray listed = list->readAllStandardOutput();
    // Not one raw ESC or BEL byte may reach stdout, whether from the path or from the comment.
    QVERIFY2(!listed.contains('\x1b') && !listed.contains('\x07'), listed.constData());
    const QList<QByteArray> lines = listed.split('\n');
    QCOMPARE(lines.size(), 5);  // four folders and the end
    // Exactly two tabs on every folder line show that the tabs inside the name and the comment
    // added no fields.
    for (qsizetype i = 0; i < 4; ++i) QCOMPARE(lines[i].count('\t'), 2);
    // The odd folder was appended last, so it is the fourth line, after hidden, visible and gone.
    QCOMPARE(lines[3].toStdString(), "hidden\t" + shownPath + "\tnote\\x09in\\x1B[2K two");

    QProcess* reveal = user.Run({QStringLiteral("--reveal-all")}, "secret\n");
    QCOMPARE(reveal->exitCode(), 0);
    const QByteArray revealed = reveal->readAllStandardOutput();
    // The reveal output has no tab of its own, so any tab here could only come from the name.
    QVERIFY2(!revealed.contains('\x1b') && !revealed.contains('\t'), revealed.constData());
    QVERIFY2(revealed.endsWith(QByteArray::fromStdString("revealed: " + shownPath + "\n")),
             revealed.constData());
    QVERIFY(!hn::QueryFolderState(odd).hidden);
}

// QTEST_GUILESS_MAIN runs the tests without a GUI application, so the test itself needs no display
// either.
QTEST_GUILESS_MAIN(FolderCommandTest)
#include "folder_command_test.moc"
