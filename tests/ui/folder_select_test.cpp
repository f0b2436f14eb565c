// The new-folder dialog, and Create New Folder from the main window.
#include <QCoreApplication>
#include <QDir>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QTest>
#include <filesystem>

#include "folders/attributes.h"
#include "folders/folder_ops.h"
#include "tests/ui/ui_test_support.h"
#include "ui/FolderSelect.h"
#include "ui/MainForm.h"

using hn::test::DosAttrib;
using hn::test::Listed;
using hn::test::ListFolder;
using hn::test::Q;
using hn::test::ReadFile;
using hn::test::SavedList;
using hn::test::UiSandbox;
using hn::test::WhenShown;
using hn::test::WriteFile;
using hn::ui::FolderSelect;
using hn::ui::MainForm;
namespace testing = hn::ui::testing;
namespace fs = std::filesystem;

class FolderSelectTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void look();
    void dirListShowsAncestorsThenSubfolders();
    void drivesListRootFirst();
    void startsWhereTheUserCanMakeFolders();
    void createNestedLevelsHiddenWithComment();
    void targetRules();
    void emptyNameAndNo();
    void refusedNameShowsFailedAndIsListedRed();
    void nameTheListCannotKeepIsRefused();
    void failedSaveIsShown();
    void createNewFolderFromMainForm();
};

// Checks the dialog's title, sizes and button faces. XPButton203 shows an icon and no text.
void FolderSelectTest::look() {
    UiSandbox box;
    FolderSelect dialog(box.list);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Select Folder"));
    QCOMPARE(dialog.size(), QSize(488, 408));  // 7320 x 6120 twips
    QVERIFY(dialog.windowFlags() & Qt::WindowCloseButtonHint);
    QCOMPARE(dialog.Dir1->parentWidget(), &dialog);  // on the window, over the frame
    QCOMPARE(dialog.Dir1->geometry(), QRect(24, 56, 441, 250));
    QCOMPARE(dialog.XPButton203->size(), QSize(19, 19));
    QVERIFY(!dialog.XPButton203->icon().isNull());
    QVERIFY(dialog.XPButton203->text().isEmpty());
    QCOMPARE(dialog.XPButton205->text(), QStringLiteral("Create"));
    QCOMPARE(dialog.XPButton202->text(), QStringLiteral("Close"));
    QWidget* order[] = {dialog.XPText201, dialog.XPButton205, dialog.XPButton202, dialog.Drive1,
                        dialog.Dir1,      dialog.XPButton203, dialog.XPText202};
    // The seven widgets are checked in six pairs: each one's next tab stop must be the one listed
    // after it.
    for (std::size_t i = 0; i + 1 < std::size(order); ++i) {
        QCOMPARE(hn::test::NextTabStop(order[i]), order[i + 1]);
    }
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTest::keyClick(&dialog, Qt::Key_Escape);  // Esc does nothing
    QVERIFY(dialog.isVisible());
    // Esc leaves the dialog open, while Close hides it.
    QTest::mouseClick(dialog.XPButton202, Qt::LeftButton);
    QVERIFY(!dialog.isVisible());
}

void FolderSelectTest::dirListShowsAncestorsThenSubfolders() {
    UiSandbox box;
    fs::create_directories(box.path("top/zeta"));
    fs::create_directories(box.path("top/Alpha"));
    WriteFile(box.path("top/file.txt"), "not a folder");
    const QString previous = QDir::currentPath();
    // Dir1 starts at the current directory, so the directory is changed only while the dialog is
    // built and then restored, leaving later tests unaffected.
    QDir::setCurrent(Q(box.path("top")));
    FolderSelect dialog(box.list);
    QDir::setCurrent(previous);
    QVERIFY(Listed(dialog.Dir1));
    QCOMPARE(QDir::toNativeSeparators(dialog.Dir1->path()),
             Q(box.path("top")));  // starts at the current folder
    const int count = dialog.Dir1->count();
    // At least the root, top, Alpha and zeta are listed. file.txt is left out because only folders
    // are listed.
    QVERIFY(count >= 4);
    // Each item's path sits in Qt::UserRole. Its text carries the level as indentation, which is
    // why the text is trimmed before comparing.
    QCOMPARE(dialog.Dir1->item(0)->data(Qt::UserRole).toString(), QDir::rootPath());
    // Shown the platform's way: Z:\ on Windows.
    QCOMPARE(dialog.Dir1->item(0)->text().trimmed(), QDir::toNativeSeparators(QDir::rootPath()));
    // top is the last of the ancestors, third from the end, because it has two subfolders.
    QCOMPARE(QDir::toNativeSeparators(dialog.Dir1->item(count - 3)->data(Qt::UserRole).toString()),
             Q(box.path("top")));
    QCOMPARE(dialog.Dir1->item(count - 2)->text().trimmed(), QStringLiteral("Alpha"));
    QCOMPARE(dialog.Dir1->item(count - 1)->text().trimmed(), QStringLiteral("zeta"));
    // A double-click enters a folder; one on an ancestor goes up.
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QListWidgetItem* alpha = dialog.Dir1->item(count - 2);
    dialog.Dir1->scrollToItem(alpha);
    // A single click comes before each double-click, so the item is current before it is entered.
    QTest::mouseClick(dialog.Dir1->viewport(), Qt::LeftButton, {},
                      dialog.Dir1->visualItemRect(alpha).center());
    QTest::mouseDClick(dialog.Dir1->viewport(), Qt::LeftButton, {},
                       dialog.Dir1->visualItemRect(alpha).center());
    QTRY_COMPARE(QDir::toNativeSeparators(dialog.Dir1->path()), Q(box.path("top/Alpha")));
    QVERIFY(Listed(dialog.Dir1));
    QListWidgetItem* root = dialog.Dir1->item(0);
    QTest::mouseClick(dialog.Dir1->viewport(), Qt::LeftButton, {},
                      dialog.Dir1->visualItemRect(root).center());
    QTest::mouseDClick(dialog.Dir1->viewport(), Qt::LeftButton, {},
                       dialog.Dir1->visualItemRect(root).center());
    QTRY_COMPARE(dialog.Dir1->path(), QDir::rootPath());
}

void FolderSelectTest::drivesListRootFirst() {
    UiSandbox box;
    FolderSelect dialog(box.list);
    // Each volume shows once it has answered.
    QTRY_COMPARE(dialog.Drive1->itemData(0).toString(), QDir::rootPath());
    // Every drive's text is its path with native separators.
    for (int i = 0; i < dialog.Drive1->count(); ++i) {
        QCOMPARE(dialog.Drive1->itemText(i),
                 QDir::toNativeSeparators(dialog.Drive1->itemData(i).toString()));
    }
    QVERIFY(ListFolder(dialog.Dir1, Q(box.path())));
    dialog.ChooseDrive(0);
    QVERIFY(Listed(dialog.Dir1));
    QVERIFY(dialog.Dir1->path().startsWith(QDir::rootPath()));
    QVERIFY(testing::messages().isEmpty());
    // A volume that cannot be read keeps the previous choice.
    dialog.Drive1->addItem(Q(box.path("no-such-volume")), Q(box.path("no-such-volume")));
    const QString before = dialog.Dir1->path();
    const int previous = dialog.Drive1->currentIndex();
    dialog.ChooseDrive(dialog.Drive1->count() - 1);
    QTRY_COMPARE(testing::messages().size(), 1);
    QVERIFY(testing::messages()[0].contains(QStringLiteral("cannot be read")));
    QCOMPARE(dialog.Drive1->currentIndex(), previous);
    QCOMPARE(dialog.Dir1->path(), before);
    QVERIFY(Listed(dialog.Dir1));
    QVERIFY(dialog.Dir1->count() > 0);  // its entries again
}

// Started from a menu, the program's folder is its install folder, or "/": no place to make a
// folder in. Then Documents, or home where there is none.
void FolderSelectTest::startsWhereTheUserCanMakeFolders() {
    UiSandbox box;
    fs::create_directories(box.path("home/work"));
    fs::create_directories(box.path("locked"));
    // The write bits are removed, so the user should not be able to make a folder in locked.
    fs::permissions(box.path("locked"),
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    // POSIX only: Windows takes its Documents and home from the user's profile.
    const QByteArray home = qgetenv("HOME");
    qputenv("HOME", QByteArray::fromStdString(box.path("home")));
    const QString previous = QDir::currentPath();
    // The guard restores the directory, HOME and locked's permissions even when a failed QVERIFY
    // or QCOMPARE returns early.
    const auto restore = qScopeGuard([&] {
        QDir::setCurrent(previous);
        qputenv("HOME", home);
        fs::permissions(box.path("locked"), fs::perms::owner_all, fs::perm_options::add);
    });
    struct Case {
        QString current;
        bool documents;  // the user has a Documents folder
        QString start;   // empty: Documents, or home where there is none
    };
    // Starting from the test program's own folder stands for a start from an install folder, which
    // is expected to be passed over.
    const QString program = QCoreApplication::applicationDirPath();
    const QString work = Q(box.path("home/work"));
    const Case cases[] = {
        {work, true, work},
        {program, true, {}},
        {program, false, {}},
        {Q(box.path("locked")), true, {}},
    };
    for (const Case& c : cases) {
        // The locked case is skipped when CanMakeFolderIn still allows making folders there.
        const bool lockedOpen = c.current.endsWith(QLatin1String("locked")) &&
                                hn::attr::CanMakeFolderIn(box.path("locked"));
        if (lockedOpen) continue;  // root, or Wine, may make folders anywhere
        const QString documents =
            QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        if (!hn::test::OnWindows()) {
            // Documents must resolve inside the sandboxed home. Otherwise the next lines would
            // create or delete the real one.
            QVERIFY2(documents.startsWith(Q(box.path("home/"))), qPrintable(documents));
            if (c.documents) fs::create_directories(documents.toStdString());
            if (!c.documents) fs::remove_all(documents.toStdString());
        }
        const bool hasDocuments = QDir(documents).exists();
        QDir::setCurrent(c.current);
        FolderSelect dialog(box.list);
        QDir::setCurrent(previous);
        QVERIFY(hn::test::Listed(dialog.Dir1));
        // An empty start means Documents if it exists, and the home folder if not.
        const QString expected = !c.start.isEmpty() ? c.start
                                 : hasDocuments     ? documents
                                                    : QDir::homePath();
        QCOMPARE(QDir::cleanPath(dialog.Dir1->path()), QDir::cleanPath(expected));
        // The drive box follows the start folder's volume, which may be set after the list is
        // filled, so the check polls.
        QTRY_COMPARE(dialog.Drive1->currentData().toString(), QStorageInfo(expected).rootPath());
    }
}

void FolderSelectTest::createNestedLevelsHiddenWithComment() {
    UiSandbox box;
    fs::create_directory(box.path("Private"));
    FolderSelect dialog(box.list);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QVERIFY(ListFolder(dialog.Dir1, Q(box.path("Private"))));
    // "Letters/2024/" makes two levels at once. The trailing separator is dropped before the
    // target is built.
    QTest::keyClicks(dialog.XPText201, QStringLiteral("Letters/2024/"));  // trailing separator
    QTest::keyClicks(dialog.XPText202, QStringLiteral("Old letters"));
    testing::setNextAnswer(true);
    QTest::mouseClick(dialog.XPButton205, Qt::LeftButton);
    const std::string target = box.path("Private/Letters/2024/");
    QTRY_COMPARE(box.list.Table().FolderCount(), std::size_t{1});
    QCOMPARE(testing::messages(),
             QStringList({QStringLiteral("Create Secret Folder at :-\r\n\r\n") + Q(target)}));
    QVERIFY(fs::is_directory(box.path("Private/Letters/2024")));
    QVERIFY(hn::IsFolderHidden(box.path("Private/Letters/2024")));
    // Only 2024 is hidden. Letters, created on the way, keeps no hidden attribute.
    QCOMPARE(DosAttrib(box.path("Private/Letters")), std::string());  // only the last level
    if (!hn::test::OnWindows()) {
        // Off Windows, hiding is recorded by the name "2024" in a .hidden file in its parent
        // folder.
        QCOMPARE(ReadFile(box.path("Private/Letters/.hidden")), std::string("2024\n"));
    }
    // The list stores the target with a trailing separator, then the comment, each line ending in
    // CRLF.
    QCOMPARE(SavedList(box.list), target + "\r\nOld letters\r\n");
    QCOMPARE(box.list.Table().FolderCount(), std::size_t{1});
    QVERIFY(dialog.XPText201->text().isEmpty() && dialog.XPText202->text().isEmpty());
    // After a create, both fields are cleared and focus returns to the name field, ready for the
    // next folder.
    QCOMPARE(dialog.focusWidget(), dialog.XPText201);
    // Dir1 was refreshed: Letters shows among the subfolders.
    QTRY_VERIFY(!dialog.Dir1->findItems(QStringLiteral("Letters"), Qt::MatchEndsWith).isEmpty());
    // The small new-folder button runs the same action, and the dialog may create again.
    QTest::keyClicks(dialog.XPText201, QStringLiteral("Bills"));
    testing::setNextAnswer(true);
    QTest::mouseClick(dialog.XPButton203, Qt::LeftButton);
    // The second create appends a second entry after the first and saves both.
    QTRY_COMPARE(box.list.Table().FolderCount(), std::size_t{2});
    QVERIFY(hn::IsFolderHidden(box.path("Private/Bills")));
    QCOMPARE(SavedList(box.list),
             target + "\r\nOld letters\r\n" + box.path("Private/Bills/") + "\r\n\r\n");
    QVERIFY(testing::unexpected().isEmpty());
}

void FolderSelectTest::targetRules() {
    UiSandbox box;
    FolderSelect dialog(box.list);
    // The root: one separator between base and name, one at the end, none doubled.
    QVERIFY(ListFolder(dialog.Dir1, QDir::rootPath()));
    dialog.XPText201->setText(QStringLiteral("Nook"));
    // Both targets are answered no, so neither the folder nor the data file may exist afterwards.
    testing::setNextAnswer(false);
    QTest::mouseClick(dialog.XPButton205, Qt::LeftButton);
    QCOMPARE(testing::messages().last(),
             QStringLiteral("Create Secret Folder at :-\r\n\r\n") +
                 QDir::toNativeSeparators(QDir::rootPath() + QStringLiteral("Nook/")));
    // A name with a trailing separator gives the same target as without.
    QVERIFY(ListFolder(dialog.Dir1, Q(box.path())));
    dialog.XPText201->setText(QStringLiteral("Nook/"));
    testing::setNextAnswer(false);
    QTest::mouseClick(dialog.XPButton205, Qt::LeftButton);
    QCOMPARE(testing::messages().last(),
             QStringLiteral("Create Secret Folder at :-\r\n\r\n") + Q(box.path("Nook/")));
    QVERIFY(!fs::exists(box.path("Nook")));
    QVERIFY(!fs::exists(box.list.DataFile()));
}

void FolderSelectTest::emptyNameAndNo() {
    UiSandbox box;
    FolderSelect dialog(box.list);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QVERIFY(ListFolder(dialog.Dir1, Q(box.path())));
    QTest::keyClicks(dialog.XPText202, QStringLiteral("comment kept"));
    // With an empty name, only the prompt message is shown. The comment stays, and focus goes to
    // the name field.
    QTest::mouseClick(dialog.XPButton205, Qt::LeftButton);
    QCOMPARE(testing::messages(),
             QStringList({QStringLiteral("Please enter a folder name to create!")}));
    QCOMPARE(dialog.XPText202->text(), QStringLiteral("comment kept"));  // clears nothing
    QCOMPARE(dialog.focusWidget(), dialog.XPText201);
    // No: both fields cleared, nothing created.
    QTest::keyClicks(dialog.XPText201, QStringLiteral("Never"));
    // Answering no clears both fields and creates nothing.
    testing::setNextAnswer(false);
    QTest::mouseClick(dialog.XPButton205, Qt::LeftButton);
    QVERIFY(dialog.XPText201->text().isEmpty() && dialog.XPText202->text().isEmpty());
    QVERIFY(!fs::exists(box.path("Never")));
    QCOMPARE(box.list.Table().FolderCount(), std::size_t{0});
}

void FolderSelectTest::refusedNameShowsFailedAndIsListedRed() {
    UiSandbox box;
    // A file named blocker stands where a folder level is needed, so blocker/inner cannot be made.
    WriteFile(box.path("blocker"), "a file where a folder level should be");
    FolderSelect dialog(box.list);
    QVERIFY(ListFolder(dialog.Dir1, Q(box.path())));
    dialog.XPText201->setText(QStringLiteral("blocker/inner"));
    testing::setNextAnswer(true);
    QTest::mouseClick(dialog.XPButton205, Qt::LeftButton);
    // The entry is still added to the list even though the folder could not be made.
    QTRY_COMPARE(box.list.Table().FolderCount(), std::size_t{1});
    // "Failed", then why.
    const QString failed = testing::messages().last();
    QVERIFY2(failed.startsWith(QStringLiteral("Failed\r\n\r\n")) &&
                 failed.size() > QStringLiteral("Failed\r\n\r\n").size(),
             qPrintable(failed));
    QCOMPARE(SavedList(box.list), box.path("blocker/inner/") + "\r\n\r\n");
    MainForm form(box.list);
    QCOMPARE(form.model()->rowCount(), 1);
    QVERIFY(hn::test::StatesShown(form));
    // The main window shows that entry in (192, 0, 0), the same colour the list model gives a
    // folder that no longer exists.
    QCOMPARE(form.model()->data(form.model()->index(0, 0), Qt::ForegroundRole).value<QColor>(),
             QColor(192, 0, 0));
}

// On Windows the list is written in the ANSI code page, which has no Cyrillic under code page
// 1252: the name is refused before anything is made, and stays in its field to be mended.
void FolderSelectTest::nameTheListCannotKeepIsRefused() {
    // This needs code page 1252 on Windows. On other platforms only the shared refusal check runs,
    // and the test returns after it.
    const unsigned page = hn::test::AnsiCodePage();
    if (hn::test::OnWindows() && page != 1252) QSKIP("needs code page 1252");
    UiSandbox box;
    FolderSelect dialog(box.list);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QVERIFY(hn::test::ListFolder(dialog.Dir1, Q(box.path())));
    const QString name = hn::test::NameOutsideTheCodePage();
    dialog.XPText201->setText(name);
    testing::setNextAnswer(false);
    QTest::mouseClick(dialog.XPButton205, Qt::LeftButton);
    const QString problem =
        hn::test::CodePageRefusalProblem(Q(box.path()) + QLatin1Char('/') + name);
    // CodePageRefusalProblem returns an empty text when the behaviour matches, and otherwise a
    // text that is printed.
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    if (!hn::test::OnWindows()) return;
    QVERIFY(!fs::exists(fs::path(box.path()) / name.toStdU16String()));
    QCOMPARE(box.list.Table().FolderCount(), std::size_t{0});
    QCOMPARE(dialog.XPText201->text(), name);
    QCOMPARE(dialog.focusWidget(), dialog.XPText201);
}

void FolderSelectTest::failedSaveIsShown() {
    UiSandbox box;
    WriteFile(box.list.DataFile(), "");
    // Loading first gives the list the state the main window would have before a create.
    QVERIFY(box.list.Load().ok());  // as the main window has it
    // A folder in the way of the data file makes the save fail (even for root).
    fs::remove(box.list.DataFile());
    // A folder with content now stands at the data file's path, so the save cannot replace it.
    fs::create_directories(box.list.DataFile() + "/inside");
    FolderSelect dialog(box.list);
    QVERIFY(ListFolder(dialog.Dir1, Q(box.path())));
    dialog.XPText201->setText(QStringLiteral("Nook"));
    testing::setNextAnswer(true);
    QTest::mouseClick(dialog.XPButton205, Qt::LeftButton);
    // Two messages appear: the confirmation question, then the report that saving failed.
    QTRY_COMPARE(testing::messages().size(), 2);
    QVERIFY2(
        testing::messages()[1].startsWith(QStringLiteral("The folder list could not be saved")),
        qPrintable(testing::messages()[1]));
    // The folder is still made and hidden, and its entry stays in the table, marked unsaved, for a
    // later save.
    QVERIFY(hn::IsFolderHidden(box.path("Nook")));
    QCOMPARE(box.list.Table().FolderCount(), std::size_t{1});  // kept for the next save
    QVERIFY(box.list.Unsaved());
}

void FolderSelectTest::createNewFolderFromMainForm() {
    UiSandbox box;
    fs::create_directory(box.path("a"));
    WriteFile(box.list.DataFile(), box.path("a") + "\r\nfirst\r\n");
    MainForm form(box.list);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QVERIFY(hn::test::StatesShown(form));
    const QModelIndex index = form.model()->index(0, 0);
    QTest::mouseClick(form.XPLV1->viewport(), Qt::LeftButton, {},
                      form.XPLV1->visualRect(index).center());
    // Selecting a row enables XPButton206, so the later check shows that the command disabled it.
    QVERIFY(form.XPButton206->isEnabled());
    const std::string parent = box.path();
    // The callback runs once the dialog is shown. It creates "New" with a comment, then closes at
    // once, before the folder may have been made.
    WhenShown<FolderSelect>([parent](FolderSelect* dialog) {
        QVERIFY(ListFolder(dialog->Dir1, Q(parent)));
        QTest::keyClicks(dialog->XPText201, QStringLiteral("New"));
        QTest::keyClicks(dialog->XPText202, QStringLiteral("made here"));
        testing::setNextAnswer(true);
        QTest::mouseClick(dialog->XPButton205, Qt::LeftButton);
        QTest::mouseClick(dialog->XPButton202, Qt::LeftButton);
    });
    // Clicking XPButton202 on the main window opens the dialog that the callback drives.
    QTest::mouseClick(form.XPButton202, Qt::LeftButton);
    // The dialog was closed at once; the folder is added when its drive has made it.
    QTRY_COMPARE(form.model()->rowCount(), 2);
    QCOMPARE(form.model()->RowText(2), box.path("New/"));
    QVERIFY(hn::test::StatesShown(form));
    // The new row's state is read after it appears, and it shows checked, meaning hidden.
    QVERIFY(form.model()->RowChecked(2));
    QVERIFY(!form.XPButton206->isEnabled());  // the command disabled the item buttons
}

QTEST_MAIN(FolderSelectTest)
#include "folder_select_test.moc"
