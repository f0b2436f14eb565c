// The real windows over a real drive that stops answering (tests/slowfs, mounted by
// hung_mount_test.sh): Open Folder, Add Existing Folder, Create in Select Folder and the list's own
// saves wait on it off the window's thread, Select Folder opens on it with its list left empty,
// and in each the window answers and Close works. The drive answers at once until a test hangs it,
// and again afterwards, so that the calls left waiting end.
#include <QDir>
#include <QTest>
#include <chrono>
#include <filesystem>
#include <fstream>

#include "folders/folder_ops.h"
#include "tests/ui/ui_test_support.h"
#include "ui/FolderSelect.h"
#include "ui/GetCommentsForm.h"
#include "ui/MainForm.h"

using hn::test::ClickRow;
using hn::test::ListFolder;
using hn::test::Q;
using hn::test::ReadFile;
using hn::test::RowWords;
using hn::test::UiSandbox;
using hn::test::WhenShown;
using hn::test::WriteFile;
using hn::ui::FolderSelect;
using hn::ui::GetCommentsForm;
using hn::ui::MainForm;
namespace testing = hn::ui::testing;
namespace fs = std::filesystem;

namespace {

constexpr long kHung = 3600000;

std::string Env(const char* name) {
    const QByteArray value = qgetenv(name);
    return value.toStdString();
}

// The mount, its backing folder (the same files, not through the drive) and its delay's control.
struct SlowDrive {
    std::string mount = Env("HN_SLOW_MOUNT");
    std::string backing = Env("HN_SLOW_BACKING");
    std::string control = Env("HN_SLOW_CONTROL");

    bool present() const { return !mount.empty() && !backing.empty() && !control.empty(); }
    // Sets the delay and waits until the drive has it in force.
    bool SetDelay(long ms) const {
        { std::ofstream(control + ".new") << ms << '\n'; }
        fs::rename(control + ".new", control);
        const std::string want = std::to_string(ms) + "\n";
        return QTest::qWaitFor(
            [&] {
                return fs::exists(control + ".applied") && ReadFile(control + ".applied") == want;
            },
            10000);
    }
};

// The window handles input while the drive hangs: a local folder is hidden and its row shows it.
void HideLocalRow(MainForm& form, int row, const std::string& folder) {
    QTRY_VERIFY(form.model()->RowKnown(row));
    ClickRow(form, row);
    QVERIFY(form.XPButton207->isEnabled());
    testing::setNextAnswer(true);
    QTest::mouseClick(form.XPButton207, Qt::LeftButton);
    QTRY_COMPARE(RowWords(form, row), QStringLiteral("Invisible"));
    QVERIFY(hn::IsFolderHidden(folder));
}

void Close(MainForm& form) {
    QTest::mouseClick(form.XPButton2010, Qt::LeftButton);
    QVERIFY(!form.isVisible());
}

}  // namespace

class HungMountTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void openFolder();
    void addExistingFolder();
    void createInSelectFolder();
    void selectFolderOpenedOnTheDrive();
    void listSavedOnTheDrive();

private:
    SlowDrive drive_;
};

void HungMountTest::init() {
    if (!drive_.present()) QSKIP("no slow drive mounted (run through hung_mount_test.sh)");
    QVERIFY(drive_.SetDelay(0));
}

void HungMountTest::cleanup() {
    if (drive_.present()) QVERIFY(drive_.SetDelay(0));  // the calls left waiting end
}

void HungMountTest::openFolder() {
    UiSandbox box;
    fs::create_directory(box.path("local"));
    fs::create_directories(drive_.backing + "/open");
    const std::string slow = drive_.mount + "/open";
    WriteFile(box.list.DataFile(), box.path("local") + "\r\n\r\n" + slow + "\r\n\r\n");
    MainForm form(box.list);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QVERIFY(hn::test::StatesShown(form));  // read while the drive answered
    QCOMPARE(RowWords(form, 2), QStringLiteral("Visible"));
    ClickRow(form, 2);
    QVERIFY(form.XPButton204->isEnabled());
    QVERIFY(drive_.SetDelay(kHung));
    QTest::mouseClick(form.XPButton204, Qt::LeftButton);
    QTRY_COMPARE(RowWords(form, 2), QStringLiteral("Checking"));
    QVERIFY(!form.XPButton204->isEnabled());
    ClickRow(form, 2);
    QVERIFY(!form.XPButton204->isEnabled());  // no second command on a row still waiting
    HideLocalRow(form, 1, box.path("local"));
    QVERIFY(testing::opened().empty());
    Close(form);
}

void HungMountTest::addExistingFolder() {
    UiSandbox box;
    fs::create_directory(box.path("local"));
    fs::create_directories(drive_.backing + "/add");
    WriteFile(box.list.DataFile(), box.path("local") + "\r\n\r\n");
    MainForm form(box.list);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QVERIFY(drive_.SetDelay(kHung));
    testing::setNextDirectory(Q(drive_.mount + "/add"));
    testing::setNextAnswer(true);
    QTest::mouseClick(form.XPButton201, Qt::LeftButton);
    HideLocalRow(form, 1, box.path("local"));
    // The comment is asked only once the folder is hidden, which the drive holds up.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        QVERIFY(!qobject_cast<hn::ui::GetCommentsForm*>(window) || !window->isVisible());
    }
    QCOMPARE(form.model()->rowCount(), 1);
    Close(form);
}

void HungMountTest::createInSelectFolder() {
    UiSandbox box;
    fs::create_directory(box.path("local"));
    WriteFile(box.list.DataFile(), box.path("local") + "\r\n\r\n");
    MainForm form(box.list);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const std::string mount = drive_.mount;
    const SlowDrive* drive = &drive_;
    bool shown = false;
    WhenShown<FolderSelect>(
        [mount, drive](FolderSelect* dialog) {
            QVERIFY(ListFolder(dialog->Dir1, Q(mount)));  // while the drive answers
            QVERIFY(drive->SetDelay(kHung));
            QTest::keyClicks(dialog->XPText201, QStringLiteral("New"));
            testing::setNextAnswer(true);
            QTest::mouseClick(dialog->XPButton205, Qt::LeftButton);
            // The dialog is live: its fields are emptied for the next name, and it takes keys.
            QVERIFY(dialog->XPText201->text().isEmpty());
            QTest::keyClicks(dialog->XPText201, QStringLiteral("Next"));
            QCOMPARE(dialog->XPText201->text(), QStringLiteral("Next"));
            QTest::mouseClick(dialog->XPButton202, Qt::LeftButton);
            QVERIFY(!dialog->isVisible());
        },
        &shown);
    QTest::mouseClick(form.XPButton202, Qt::LeftButton);
    QVERIFY(shown);
    QCOMPARE(form.model()->rowCount(), 1);  // the new folder is still being made
    HideLocalRow(form, 1, box.path("local"));
    Close(form);
}

void HungMountTest::selectFolderOpenedOnTheDrive() {
    UiSandbox box;
    fs::create_directories(drive_.backing + "/start");
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(Q(drive_.mount + "/start")));  // while the drive answers
    QVERIFY(drive_.SetDelay(kHung));
    FolderSelect dialog(box.list);
    QDir::setCurrent(previous);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // The other volumes are offered; the list of the folder on the hung drive stays empty.
    QTRY_COMPARE(dialog.Drive1->itemData(0).toString(), QDir::rootPath());
    QVERIFY(dialog.Dir1->reading());
    QCOMPARE(dialog.Dir1->count(), 0);
    QCOMPARE(dialog.Drive1->findData(Q(drive_.mount)), -1);
    QTest::keyClicks(dialog.XPText201, QStringLiteral("typed"));
    QCOMPARE(dialog.XPText201->text(), QStringLiteral("typed"));
    QTest::mouseClick(dialog.XPButton202, Qt::LeftButton);
    QVERIFY(!dialog.isVisible());
}

// The list's own file on the drive: Add Existing Folder and Remove From List show at once and are
// written once the drive answers again.
void HungMountTest::listSavedOnTheDrive() {
    UiSandbox box;
    for (const char* name : {"kept", "gone", "added"}) fs::create_directory(box.path(name));
    const std::string lines = box.path("kept") + "\r\nk\r\n" + box.path("gone") + "\r\ng\r\n";
    WriteFile(drive_.backing + "/Hn.mhn", lines);
    hn::FolderList list(drive_.mount + "/Hn.mhn");
    MainForm form(list);  // read while the drive answers
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QVERIFY(hn::test::StatesShown(form));
    QVERIFY(drive_.SetDelay(kHung));

    testing::setNextDirectory(Q(box.path("added")));
    testing::setNextAnswer(true);
    bool asked = false;
    WhenShown<GetCommentsForm>(
        [](GetCommentsForm* dialog) {
            QTest::keyClicks(dialog->XPText201, QStringLiteral("a"));
            QTest::mouseClick(dialog->XPButton201, Qt::LeftButton);
        },
        &asked);
    QTest::mouseClick(form.XPButton201, Qt::LeftButton);
    QTRY_COMPARE(form.model()->rowCount(), 3);
    QVERIFY(asked);
    ClickRow(form, 2);
    testing::setNextAnswer(true);
    QTest::mouseClick(form.XPButton206, Qt::LeftButton);
    QCOMPARE(form.model()->rowCount(), 2);
    QCOMPARE(form.model()->RowText(2), box.path("added"));
    HideLocalRow(form, 1, box.path("kept"));
    QVERIFY(list.Saving());
    QCOMPARE(ReadFile(drive_.backing + "/Hn.mhn"), lines);
    Close(form);

    QVERIFY(drive_.SetDelay(0));
    QVERIFY(list.WaitForSaves(std::chrono::seconds(30)));
    QCOMPARE(ReadFile(drive_.backing + "/Hn.mhn"),
             box.path("kept") + "\r\nk\r\n" + box.path("added") + "\r\na\r\n");
    QVERIFY(testing::unexpected().isEmpty());
}

QTEST_MAIN(HungMountTest)
#include "hung_mount_test.moc"
