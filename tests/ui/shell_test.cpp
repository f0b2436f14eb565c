// The real message boxes and folder picker behind the test hooks (answered here by clicking them).
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <filesystem>

#include "tests/ui/ui_test_support.h"
#include "ui/shell.h"

using hn::test::UiSandbox;
using hn::test::WhenShown;
namespace testing = hn::ui::testing;

namespace {

// Clicks the box's button of the given role once it shows, after checking its look.
void AnswerBox(QMessageBox::StandardButton button, QString* text, QMessageBox::Icon* icon,
               QString* title, QMessageBox::StandardButtons* buttons) {
    // The lambda copies the out-pointers, so the locals they point to must outlive the watch; each
    // caller arms it and then calls the shell function at once, whose modal loop is where the
    // timer finds the box.
    WhenShown<QMessageBox>([=](QMessageBox* box) {
        *text = box->text();
        *icon = box->icon();
        *title = box->windowTitle();
        *buttons = box->standardButtons();
        // A failed QVERIFY returns from the lambda before the click; WhenShown then ends the
        // dialog after its timeout, so the test reports instead of hanging.
        QVERIFY(box->isModal());
        box->button(button)->click();
    });
}

}  // namespace

class ShellTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each test starts with the hooks off, so AskYesNo, ShowMessage and BrowseForFolder open real
    // Qt windows that WhenShown answers; cleanup turns them back on, and the picker tests turn
    // them on again themselves.
    void init() { testing::Disable(); }
    void cleanup() { testing::Enable(); }
    void questionBoxIsModalTitledShadecaseWithoutIcon();
    void messageBoxHasOnlyOk();
    void pickerCancelGivesEmpty();
    void pickedPathHasNoTrailingSeparator();
    void pickerStartsOnTheDesktop();
    void confirmationText();
};

void ShellTest::questionBoxIsModalTitledShadecaseWithoutIcon() {
    QString text, title;
    // Starting at Warning rather than leaving it unset makes the later NoIcon comparison prove
    // that the box itself had no icon.
    QMessageBox::Icon icon = QMessageBox::Warning;
    QMessageBox::StandardButtons buttons;
    // Armed before AskYesNo, because that call blocks in the box's modal loop, where the watch's
    // timer runs.
    AnswerBox(QMessageBox::Yes, &text, &icon, &title, &buttons);
    QVERIFY(hn::ui::AskYesNo(nullptr, QStringLiteral("Proceed?\r\n\r\n/a/b")));
    QCOMPARE(title, QStringLiteral("Shadecase"));
    QCOMPARE(icon, QMessageBox::NoIcon);
    QCOMPARE(buttons, QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(text, QStringLiteral("Proceed?\n\n/a/b"));  // one line break shown for each CR LF
    // A second round answers No, which must make AskYesNo return false.
    AnswerBox(QMessageBox::No, &text, &icon, &title, &buttons);
    QVERIFY(!hn::ui::AskYesNo(nullptr, QStringLiteral("Proceed?")));
}

void ShellTest::messageBoxHasOnlyOk() {
    QString text, title;
    QMessageBox::Icon icon = QMessageBox::Warning;
    QMessageBox::StandardButtons buttons;
    AnswerBox(QMessageBox::Ok, &text, &icon, &title, &buttons);
    hn::ui::ShowMessage(nullptr, QStringLiteral("Failed"));
    QCOMPARE(title, QStringLiteral("Shadecase"));
    QCOMPARE(icon, QMessageBox::NoIcon);
    QCOMPARE(buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(text, QStringLiteral("Failed"));
}

void ShellTest::pickerCancelGivesEmpty() {
    if (hn::test::OnWindows()) QSKIP("the Windows picker is the system's own dialog");
    QString title;
    WhenShown<QFileDialog>([&title](QFileDialog* dialog) {
        title = dialog->windowTitle();
        dialog->reject();
    });
    // Rejecting the dialog gives an empty QString.
    QCOMPARE(hn::ui::BrowseForFolder(nullptr), QString());
    QCOMPARE(title, QStringLiteral("Please select a folder:"));
}

void ShellTest::pickedPathHasNoTrailingSeparator() {
    // With the hooks on, BrowseForFolder returns the directory queued by setNextDirectory.
    testing::Enable();
    UiSandbox box;
    testing::setNextDirectory(QDir::rootPath());
    // The root keeps its separator.
    QCOMPARE(hn::ui::PathFromQt(hn::ui::BrowseForFolder(nullptr)),
             QDir::toNativeSeparators(QDir::rootPath()).toStdString());
    // A trailing separator is dropped: box.path() + "/" comes back as box.path().
    testing::setNextDirectory(QString::fromStdString(box.path() + "/"));
    QCOMPARE(hn::ui::PathFromQt(hn::ui::BrowseForFolder(nullptr)), box.path());
    // An empty queued directory gives an empty result, as a cancel does.
    testing::setNextDirectory(QString());
    QCOMPARE(hn::ui::BrowseForFolder(nullptr), QString());
}

void ShellTest::pickerStartsOnTheDesktop() {
    testing::Enable();
    UiSandbox box;
    // The desktop folder as the user's folder list names it (XDG_CONFIG_HOME is the sandbox's).
    const std::string desktop = box.path("My Desktop");
    std::filesystem::create_directories(box.path("config"));
    hn::test::WriteFile(box.path("config/user-dirs.dirs"), "XDG_DESKTOP_DIR=\"" + desktop + "\"\n");
    const QString named = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    // Where user-dirs.dirs is not what names the desktop, the desktop Qt reports must already
    // exist.
    const bool ownDesktop = named == hn::test::Q(desktop);
    if (ownDesktop) {
        std::filesystem::create_directory(desktop);
    } else {
        QVERIFY2(QFileInfo(named).isDir(), qPrintable(named));  // Windows: the user's own
    }

    // Nothing is queued, so the call gives empty, and pickerStarts records the folder it would
    // have opened at.
    QCOMPARE(hn::ui::BrowseForFolder(nullptr), QString());  // cancelled
    QCOMPARE(testing::pickerStarts(), QStringList{named});
    if (!hn::test::OnWindows()) {
        // Qt's own picker opens there.
        testing::Disable();
        QString shown;
        WhenShown<QFileDialog>([&shown](QFileDialog* dialog) {
            shown = dialog->directory().absolutePath();
            dialog->reject();
        });
        (void)hn::ui::BrowseForFolder(nullptr);
        testing::Enable();
        QCOMPARE(shown, named);
    }
    // The desktop is removed only when it is the sandbox's own folder.
    if (!ownDesktop) return;

    // Without a desktop folder: home.
    std::filesystem::remove(desktop);
    (void)hn::ui::BrowseForFolder(nullptr);
    // pickerStarts keeps every start since the sandbox was made: the desktop first, then the home
    // folder once the desktop is gone.
    QCOMPARE(testing::pickerStarts(), QStringList({named, QDir::homePath()}));
}

void ShellTest::confirmationText() {
    // The prompt and the path are joined by two CR LF pairs.
    QCOMPARE(hn::ui::Confirmation(QStringLiteral("Create Secret Folder at :-"), "/d/Private"),
             QStringLiteral("Create Secret Folder at :-\r\n\r\n/d/Private"));
}

QTEST_MAIN(ShellTest)
#include "shell_test.moc"
