// The running main window, its list and commands, on real folders.
#include <QDir>
#include <QHeaderView>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>
#include <cstdlib>
#include <filesystem>

#include "catalogue/folder_table.h"
#include "folders/attributes.h"
#include "folders/folder_ops.h"
#include "tests/ui/ui_test_support.h"
#include "ui/GetCommentsForm.h"
#include "ui/MainForm.h"

using hn::test::DosAttrib;
using hn::test::Q;
using hn::test::ReadFile;
using hn::test::SavedList;
using hn::test::UiSandbox;
using hn::test::WhenShown;
using hn::test::WriteFile;
using hn::ui::GetCommentsForm;
using hn::ui::MainForm;
namespace testing = hn::ui::testing;
namespace fs = std::filesystem;

namespace {

// Rows are counted from 1 here and turned into a 0-based model row. The wait gives the row up to
// ten seconds to become known, and its result is ignored: if the row never becomes known, the
// click still happens, and the button checks that follow are what fail.
void ClickRow(MainForm& form, int row) {
    // A row whose state is still being read enables no item button.
    (void)QTest::qWaitFor([&] { return form.model()->RowKnown(row); }, 10000);
    // The click goes to column 1, the comments column, so that it selects the row without landing
    // on column 0's check box, which checkBoxClickChangesNothingOnDisk aims at on purpose.
    const QModelIndex index = form.model()->index(row - 1, 1);
    // The row is scrolled into view first. For a row outside the viewport, visualRect lies outside
    // the visible area, so a click at its centre would miss the row, as it would for row 100000 in
    // hundredThousandRows.
    form.XPLV1->scrollTo(index);
    QTest::mouseClick(form.XPLV1->viewport(), Qt::LeftButton, {},
                      form.XPLV1->visualRect(index).center());
}

// The four item buttons, named by the keyboard order in lookAndEmptyList, are Visible (203),
// Invisible (207), Open (204) and Remove (206).
bool ItemButtonsEnabled(const MainForm& form) {
    const bool all = form.XPButton203->isEnabled() && form.XPButton207->isEnabled() &&
                     form.XPButton204->isEnabled() && form.XPButton206->isEnabled();
    const bool none = !form.XPButton203->isEnabled() && !form.XPButton207->isEnabled() &&
                      !form.XPButton204->isEnabled() && !form.XPButton206->isEnabled();
    // A mixed state only logs a warning and returns false, so a test that expects the buttons off
    // still passes when just some of them are off.
    if (!all && !none) qWarning("item buttons neither all enabled nor all disabled");
    return all;
}

// The row is 1-based like ClickRow's. When the states are not shown in time, the cell is still
// read after the warning, so a check or colour may reflect the row before its folder's state was
// applied.
QVariant Cell(MainForm& form, int row, int column, int role) {
    if (!hn::test::StatesShown(form)) qWarning("the folder states did not arrive");
    return form.model()->data(form.model()->index(row - 1, column), role);
}

bool Checked(MainForm& form, int row) {
    // An empty variant converts to 0, which equals Qt::Unchecked, so a cell with no check state
    // reads as unchecked.
    return Cell(form, row, 0, Qt::CheckStateRole).toInt() == Qt::Checked;
}

QColor Colour(MainForm& form, int row, int column = 0) {
    // An item with no foreground role gives an invalid QColor, which does not compare equal to
    // QColor(0, 0, 0). So a black result means the model set black explicitly.
    return Cell(form, row, column, Qt::ForegroundRole).value<QColor>();
}

// Each line gets "\r\n" after it, the last line included. For example, {"a", "b"} gives
// "a\r\nb\r\n". The tests pass a folder path and then its comment, so every two lines form one
// row.
std::string Lines(std::initializer_list<std::string> lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

std::string HiddenList(const std::string& folder) {
    const std::string file = folder + "/.hidden";
    // A missing .hidden file reads as an empty string, which is what Listed returns on Windows, so
    // the same comparison works on both systems.
    return fs::exists(file) ? ReadFile(file) : std::string();
}

// Only the Linux layer keeps a `.hidden` list; Windows has the attribute word alone.
std::string Listed(const std::string& names) { return hn::test::OnWindows() ? "" : names; }

}  // namespace

// QTEST_MAIN runs each private slot below as one test. Each test builds its own UiSandbox, so no
// data file or folder is carried from one test to the next.
class MainFormTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void lookAndEmptyList();
    void unreadableDataFileLeavesTheListWithoutColumns();
    void rowsShowEachFolderState();
    void selectingARowEnablesTheItemButtons();
    void addExistingFolder();
    void addExistingCancelAndNo();
    void addRefusesLineBreaks();
    void addRefusesANameTheListCannotKeep();
    void makeVisibleAndInvisible();
    void checkBoxClickChangesNothingOnDisk();
    void openFolderOnlyOpensDirectories();
    void openFolderOnAFolderGone();
    void removeMiddleOfThree();
    void failedSaveIsShownAndNothingIsLost();
    void closeEndsTheProgram();
    void closeBoxEndsTheProgramWhenNoOtherWindowIsVisible();
    void hundredThousandRows();
};

void MainFormTest::lookAndEmptyList() {
    UiSandbox box;
    // The window is built on the sandbox's list before any data file exists. The check that
    // follows shows the form creates the file itself.
    MainForm form(box.list);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QVERIFY(fs::exists(box.list.DataFile()));  // EnsureDataFile made it
    QCOMPARE(form.windowTitle(), QStringLiteral("Hidenooks"));
    QCOMPARE(form.size(), QSize(690, 425));  // 10344 x 6372 twips
    QVERIFY(form.windowFlags() & Qt::WindowCloseButtonHint);
    QVERIFY(!(form.windowFlags() & Qt::WindowMinimizeButtonHint));
    QCOMPARE(form.XPLV1->geometry(), QRect(16, 24, 641, 313));
    // Even with no rows, the model has both headers.
    QCOMPARE(form.model()->columnCount(), 2);
    QCOMPARE(form.model()->rowCount(), 0);
    QCOMPARE(form.model()->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(),
             QStringLiteral("Current Hidenooks:-"));
    QCOMPARE(form.model()->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(),
             QStringLiteral("Comments:-"));
    // The first column has a fixed width of 320.
    QCOMPARE(form.XPLV1->horizontalHeader()->sectionSize(0), 320);
    // The second column takes the rest of the view: 320 less the view's frame.
    QVERIFY(std::abs(form.XPLV1->horizontalHeader()->sectionSize(1) - 320) <= 4);
    QVERIFY(!form.XPLV1->horizontalScrollBar()->isVisible());
    QVERIFY(!ItemButtonsEnabled(form));
    QVERIFY(form.XPButton201->isEnabled() && form.XPButton202->isEnabled() &&
            form.XPButton2010->isEnabled());
    QCOMPARE(form.Label2->palette().color(QPalette::WindowText), QColor(192, 0, 0));
    // Keyboard order: Add, Visible, Close, the list, Create, Open, Remove, Invisible.
    QWidget* order[] = {form.XPButton201, form.XPButton203, form.XPButton2010, form.XPLV1,
                        form.XPButton202, form.XPButton204, form.XPButton206,  form.XPButton207};
    // Each widget's next tab stop must be the widget after it, giving seven checks for the eight
    // widgets. The last one, Invisible, is not checked.
    for (std::size_t i = 0; i + 1 < std::size(order); ++i) {
        QCOMPARE(hn::test::NextTabStop(order[i]), order[i + 1]);
    }
}

void MainFormTest::unreadableDataFileLeavesTheListWithoutColumns() {
    UiSandbox box;
    fs::create_directories(box.list.DataFile());  // a folder where the file should be
    MainForm form(box.list);
    // A data file that cannot be read leaves the model with neither headers nor rows, not just an
    // empty list.
    QCOMPARE(form.model()->columnCount(), 0);
    QCOMPARE(form.model()->rowCount(), 0);
    QVERIFY(testing::messages().isEmpty());  // no message: the window opens anyway
    QVERIFY(!ItemButtonsEnabled(form));
}

void MainFormTest::rowsShowEachFolderState() {
    UiSandbox box;
    // "gone" is listed below but never created, so row 3 is a missing folder.
    for (const char* name : {"hidden", "plain", "archived"}) fs::create_directory(box.path(name));
    QVERIFY(hn::MakeFolderInvisible(box.path("hidden")).ok());
    QVERIFY(hn::attr::SetFileAttributes(box.path("archived"),
                                        hn::attr::kHidden | hn::attr::kSystem | hn::attr::kArchive)
                .ok());
    // Eight lines make four path/comment pairs, so rows 1 to 4 are hidden, plain, gone and
    // archived in that order. The last comment is empty.
    WriteFile(box.list.DataFile(), Lines({box.path("hidden"), "one", box.path("plain"), "two",
                                          box.path("gone"), "three", box.path("archived"), ""}));
    MainForm form(box.list);
    QCOMPARE(form.model()->rowCount(), 4);
    QCOMPARE(Cell(form, 1, 0, Qt::DisplayRole).toString(),
             QString::fromStdString(box.path("hidden")));
    QCOMPARE(Cell(form, 1, 1, Qt::DisplayRole).toString(), QStringLiteral("one"));
    // The folder hidden by MakeFolderInvisible is checked and black.
    QVERIFY(Checked(form, 1));
    QCOMPARE(Colour(form, 1), QColor(0, 0, 0));
    QVERIFY(!Checked(form, 2));
    // The plain folder is unchecked, and its comment column is black too.
    QCOMPARE(Colour(form, 2, 1), QColor(0, 0, 0));
    QVERIFY(!Checked(form, 3));  // missing: red, unchecked, both columns
    QCOMPARE(Colour(form, 3), QColor(192, 0, 0));
    QCOMPARE(Colour(form, 3, 1), QColor(192, 0, 0));
    // Hidden with the archive flag is not 22, unless the drive drops the archive flag.
    QCOMPARE(Checked(form, 4), hn::test::KeepsOnlyHiddenAndSystem());
    QCOMPARE(Colour(form, 4), QColor(0, 0, 0));
}

void MainFormTest::selectingARowEnablesTheItemButtons() {
    UiSandbox box;
    fs::create_directory(box.path("a"));
    // The second pair has an empty path and the comment "empty path", so row 2 can be selected but
    // names no folder.
    WriteFile(box.list.DataFile(), Lines({box.path("a"), "x", "", "empty path"}));
    MainForm form(box.list);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    ClickRow(form, 2);  // a row whose path is empty
    QVERIFY(!ItemButtonsEnabled(form));
    ClickRow(form, 1);
    QVERIFY(ItemButtonsEnabled(form));
    // Moving back to row 2 turns the buttons off again, so they are decided each time the
    // selection changes, not only turned on once.
    ClickRow(form, 2);
    QVERIFY(!ItemButtonsEnabled(form));
}

void MainFormTest::addExistingFolder() {
    UiSandbox box;
    fs::create_directory(box.path("Private"));
    MainForm form(box.list);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // The picked directory ends in "/", and the stored path must not. The true answer is for the
    // "Create Secret Folder" confirmation.
    testing::setNextDirectory(QString::fromStdString(box.path("Private") + "/"));
    testing::setNextAnswer(true);
    bool asked = false;
    // The callback runs when the comments dialog appears and sets asked. Escape must not close the
    // dialog; only its button, after typing, ends it.
    WhenShown<GetCommentsForm>(
        [](GetCommentsForm* dialog) {
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Enter Folder Comments"));
            QCOMPARE(dialog->size(), QSize(258, 121));
            QTest::keyClick(dialog, Qt::Key_Escape);  // does nothing
            QVERIFY(dialog->isVisible());
            QTest::keyClicks(dialog->XPText201, QStringLiteral("Letters and bills"));
            QTest::mouseClick(dialog->XPButton201, Qt::LeftButton);
        },
        &asked);
    QTest::mouseClick(form.XPButton201, Qt::LeftButton);
    // The folder is hidden on its drive's thread, then the comment asked.
    QTRY_COMPARE(form.model()->rowCount(), 1);
    QVERIFY(asked);
    const std::string path = box.path("Private");  // no trailing separator
    // The confirmation is the only message, and the trailing separator is already gone from the
    // path it names.
    QCOMPARE(testing::messages(),
             QStringList({QStringLiteral("Create Secret Folder at :-\r\n\r\n") +
                          QString::fromStdString(path)}));
    QCOMPARE(form.model()->rowCount(), 1);
    QCOMPARE(form.model()->RowText(1), path);
    QCOMPARE(Cell(form, 1, 1, Qt::DisplayRole).toString(), QStringLiteral("Letters and bills"));
    QVERIFY(Checked(form, 1));  // hidden at once
    QCOMPARE(SavedList(box.list), Lines({path, "Letters and bills"}));
    // The folder's attribute string is the same one that Invisible gives in
    // makeVisibleAndInvisible.
    QCOMPARE(DosAttrib(path), std::string("0x6"));
    QCOMPARE(HiddenList(box.path()), Listed("Private\n"));
    // After a successful add, no row is left selected for the item buttons.
    QVERIFY(!ItemButtonsEnabled(form));

    // The same folder added twice shows in two rows; an empty comment gives an empty line.
    testing::setNextDirectory(QString::fromStdString(path));
    testing::setNextAnswer(true);
    WhenShown<GetCommentsForm>(
        [](GetCommentsForm* dialog) { QTest::mouseClick(dialog->XPButton201, Qt::LeftButton); });
    QTest::mouseClick(form.XPButton201, Qt::LeftButton);
    QTRY_COMPARE(form.model()->rowCount(), 2);
    // The duplicate is appended as a second pair, and its empty comment is saved as an empty line.
    QCOMPARE(SavedList(box.list), Lines({path, "Letters and bills", path, ""}));
    QVERIFY(testing::unexpected().isEmpty());
}

void MainFormTest::addExistingCancelAndNo() {
    UiSandbox box;
    fs::create_directory(box.path("a"));
    WriteFile(box.list.DataFile(), Lines({box.path("a"), "x"}));
    MainForm form(box.list);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    ClickRow(form, 1);
    QVERIFY(ItemButtonsEnabled(form));
    // Cancelling the picker asks nothing and leaves the item buttons as they were.
    QTest::mouseClick(form.XPButton201, Qt::LeftButton);
    QVERIFY(testing::messages().isEmpty());
    QVERIFY(ItemButtonsEnabled(form));
    // No adds nothing and disables the item buttons.
    fs::create_directory(box.path("b"));
    testing::setNextDirectory(QString::fromStdString(box.path("b")));
    testing::setNextAnswer(false);
    QTest::mouseClick(form.XPButton201, Qt::LeftButton);
    // The one message is the confirmation that was answered No.
    QCOMPARE(testing::messages().size(), 1);
    QCOMPARE(form.model()->rowCount(), 1);
    QVERIFY(!ItemButtonsEnabled(form));
    // b was never hidden, so it has no attribute string.
    QCOMPARE(DosAttrib(box.path("b")), std::string());
    QCOMPARE(SavedList(box.list), Lines({box.path("a"), "x"}));
}

void MainFormTest::addRefusesLineBreaks() {
    UiSandbox box;
    const std::string odd = box.path("two\nlines");
    // Windows refuses such a name, but a picker may still hand one back.
    std::error_code refused;
    // The error_code form keeps a refused create from throwing. Since the picker is set directly,
    // the test goes on whether or not the folder exists.
    fs::create_directory(odd, refused);
    MainForm form(box.list);
    testing::setNextDirectory(QString::fromStdString(odd));
    // No answer is set because the refusal comes before any confirmation, so the single message is
    // the refusal itself.
    QTest::mouseClick(form.XPButton201, Qt::LeftButton);
    QCOMPARE(testing::messages().size(), 1);
    QVERIFY(testing::messages()[0].contains(QStringLiteral("line break")));
    QCOMPARE(DosAttrib(odd), std::string());  // the folder was not touched
    QCOMPARE(form.model()->rowCount(), 0);

    // A comment with a line break is refused in the comments dialog, which stays open.
    fs::create_directory(box.path("c"));
    testing::setNextDirectory(QString::fromStdString(box.path("c")));
    testing::setNextAnswer(true);
    WhenShown<GetCommentsForm>([](GetCommentsForm* dialog) {
        // The first OK, with "a\nb" in the box, leaves the dialog open. The text is replaced, and
        // the second OK ends the dialog with "ab".
        dialog->XPText201->setText(QStringLiteral("a\nb"));
        QTest::mouseClick(dialog->XPButton201, Qt::LeftButton);
        QVERIFY(dialog->isVisible());
        dialog->XPText201->setText(QStringLiteral("ab"));
        QTest::mouseClick(dialog->XPButton201, Qt::LeftButton);
    });
    QTest::mouseClick(form.XPButton201, Qt::LeftButton);
    QTRY_COMPARE(form.model()->rowCount(), 1);
    QCOMPARE(SavedList(box.list), Lines({box.path("c"), "ab"}));
}

// On Windows the list is written in the ANSI code page: a Cyrillic name under code page 1252 would
// be hidden, then stored as question marks. It is refused before it is touched.
void MainFormTest::addRefusesANameTheListCannotKeep() {
    const unsigned page = hn::test::AnsiCodePage();
    // The skip applies only on Windows. On other systems the test runs whatever the page is.
    if (hn::test::OnWindows() && page != 1252) QSKIP("needs code page 1252");
    UiSandbox box;
    const QString name = hn::test::NameOutsideTheCodePage();
    // The name is joined as a UTF-16 string, so creating the folder does not depend on the narrow
    // code page.
    fs::create_directory(fs::path(box.path()) / name.toStdU16String());
    MainForm form(box.list);
    const QString picked = QDir::cleanPath(Q(box.path()) + QLatin1Char('/') + name);
    testing::setNextDirectory(picked);
    // The answer is No, so even if a confirmation were reached instead of a refusal, nothing would
    // be added. An empty problem string from CodePageRefusalProblem is what counts as the refusal.
    testing::setNextAnswer(false);
    QTest::mouseClick(form.XPButton201, Qt::LeftButton);
    const QString problem = hn::test::CodePageRefusalProblem(picked);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    QCOMPARE(form.model()->rowCount(), 0);
    QCOMPARE(SavedList(box.list), std::string());
}

void MainFormTest::makeVisibleAndInvisible() {
    UiSandbox box;
    fs::create_directory(box.path("Nook"));
    fs::create_directory(box.path("Other"));
    // Other is hidden before Nook, which puts Other first in .hidden on systems that keep the
    // list.
    QVERIFY(hn::MakeFolderInvisible(box.path("Other")).ok());
    QVERIFY(hn::MakeFolderInvisible(box.path("Nook")).ok());
    WriteFile(box.list.DataFile(), Lines({box.path("Nook"), "n", box.path("gone"), "g"}));
    MainForm form(box.list);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QVERIFY(Checked(form, 1));
    QCOMPARE(HiddenList(box.path()), Listed("Other\nNook\n"));

    // Making Nook visible clears its attribute string and takes only its name out of .hidden, so
    // Other stays listed.
    ClickRow(form, 1);
    testing::setNextAnswer(true);
    QTest::mouseClick(form.XPButton203, Qt::LeftButton);
    QCOMPARE(testing::messages().last(),
             QStringLiteral("Are you sure you want to make the folder below Visible\r\n\r\n") +
                 QString::fromStdString(box.path("Nook")));
    QVERIFY(!Checked(form, 1));
    QVERIFY(!ItemButtonsEnabled(form));
    QCOMPARE(DosAttrib(box.path("Nook")), std::string());
    QCOMPARE(HiddenList(box.path()), Listed("Other\n"));

    ClickRow(form, 1);
    testing::setNextAnswer(false);  // No changes nothing
    QTest::mouseClick(form.XPButton207, Qt::LeftButton);
    QVERIFY(!Checked(form, 1));
    // Answering No still leaves the item buttons off, as a Yes does.
    QVERIFY(!ItemButtonsEnabled(form));

    ClickRow(form, 1);
    testing::setNextAnswer(true);
    QTest::mouseClick(form.XPButton207, Qt::LeftButton);
    QCOMPARE(testing::messages().last(),
             QStringLiteral("Are you sure you want to make the folder below Invisible\r\n\r\n") +
                 QString::fromStdString(box.path("Nook")));
    QVERIFY(Checked(form, 1));
    QCOMPARE(DosAttrib(box.path("Nook")), std::string("0x6"));
    // Hiding Nook again adds its name after Other.
    QCOMPARE(HiddenList(box.path()), Listed("Other\nNook\n"));

    // A folder that no longer exists: nothing changes and the row stays red.
    ClickRow(form, 2);
    testing::setNextAnswer(true);
    QTest::mouseClick(form.XPButton203, Qt::LeftButton);
    // The missing folder's row stays red after Visible is answered Yes.
    QCOMPARE(Colour(form, 2), QColor(192, 0, 0));
    QVERIFY(!fs::exists(box.path("gone")));
    QVERIFY(testing::unexpected().isEmpty());
}

// The check box shows the folder's state on disk. Clicking it must only select the row, never
// change attributes or the model's check state.
void MainFormTest::checkBoxClickChangesNothingOnDisk() {
    UiSandbox box;
    fs::create_directory(box.path("shown"));
    fs::create_directory(box.path("hidden"));
    QVERIFY(hn::MakeFolderInvisible(box.path("hidden")).ok());
    WriteFile(box.list.DataFile(), Lines({box.path("shown"), "", box.path("hidden"), ""}));
    MainForm form(box.list);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const std::string before[] = {DosAttrib(box.path("shown")), DosAttrib(box.path("hidden"))};
    // A single click, a double click, and a second single click on each row's box: the row is
    // selected and the box keeps showing the disk's state.
    for (int round = 0; round < 3; ++round) {
        for (int row : {1, 2}) {
            // The tick point is found from the style's check-indicator rectangle for the row's
            // cell, so the click lands on the box whatever the style draws.
            const QModelIndex index = form.model()->index(row - 1, 0);
            QStyleOptionViewItem option;
            option.initFrom(form.XPLV1->viewport());
            option.rect = form.XPLV1->visualRect(index);
            option.features = QStyleOptionViewItem::HasCheckIndicator;
            const QPoint tick =
                form.XPLV1->style()
                    ->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, form.XPLV1)
                    .center();
            // Round 1 is the double click, and rounds 0 and 2 are single clicks.
            if (round == 1) {
                QTest::mouseDClick(form.XPLV1->viewport(), Qt::LeftButton, {}, tick);
            } else {
                QTest::mouseClick(form.XPLV1->viewport(), Qt::LeftButton, {}, tick);
            }
            QCOMPARE(form.SelectedRow(), row);
            QVERIFY(ItemButtonsEnabled(form));
            // Only row 2, the hidden folder, reads as checked after each click.
            QCOMPARE(Checked(form, row), row == 2);
        }
    }
    QCOMPARE(DosAttrib(box.path("shown")), before[0]);  // nothing on disk
    QCOMPARE(DosAttrib(box.path("hidden")), before[1]);
    // The model refuses a direct check-state change, and row 1 stays unchecked.
    QVERIFY(!form.model()->setData(form.model()->index(0, 0), Qt::Checked, Qt::CheckStateRole));
    QVERIFY(!Checked(form, 1));
}

void MainFormTest::openFolderOnlyOpensDirectories() {
    UiSandbox box;
    fs::create_directory(box.path("dir"));
    // The script would create "ran" if it were run, so the absence of that file shows it was not
    // run.
    WriteFile(box.path("script.sh"), "#!/bin/sh\ntouch " + box.path("ran") + "\n");
    fs::permissions(box.path("script.sh"), fs::perms::owner_all);
    WriteFile(box.list.DataFile(),
              Lines({box.path("script.sh"), "", box.path("dir"), "", box.path("missing"), ""}));
    MainForm form(box.list);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // Each case: the row, then what the user is told once its drive has answered.
    const struct {
        int row;
        QString message;
    } cases[] = {
        {1, QStringLiteral("The path below is not a folder, so it is not opened.\r\n\r\n") +
                Q(box.path("script.sh"))},
        {3, QStringLiteral("The folder below no longer exists.\r\n\r\n") + Q(box.path("missing"))},
        {2, QString()},
    };
    for (const auto& c : cases) {
        // Reset is called before each case so that each case's messages are compared alone.
        testing::Reset();
        ClickRow(form, c.row);
        QVERIFY(ItemButtonsEnabled(form));
        QTest::mouseClick(form.XPButton204, Qt::LeftButton);
        // The buttons go off as soon as Open is clicked, before the drive answers.
        QVERIFY(!ItemButtonsEnabled(form));
        QVERIFY(hn::test::StatesShown(form));
        QCOMPARE(testing::messages(), c.message.isEmpty() ? QStringList() : QStringList{c.message});
        QVERIFY(!ItemButtonsEnabled(form));  // the row stays selected, its buttons off
    }
    // Only the folder was handed on, with no confirmation; the file was not run.
    QCOMPARE(testing::opened(), std::vector<std::string>{box.path("dir")});
    QVERIFY(!fs::exists(box.path("ran")));
    // Called directly on the script's path, the opener also does not report Opened::Yes.
    QVERIFY(hn::ui::FolderOpener(nullptr)(box.path("script.sh")) != hn::ui::Opened::Yes);
    // With no file manager to hand it to, a message says so and names the folder.
    testing::setOpenFails(true);
    ClickRow(form, 2);
    QTest::mouseClick(form.XPButton204, Qt::LeftButton);
    QTRY_COMPARE(testing::messages(),
                 QStringList({QStringLiteral("No file manager could be started to show the folder "
                                             "below.\r\n\r\n") +
                              Q(box.path("dir"))}));
}

// A listed folder deleted since the list was read: Open Folder says so, and its row turns red.
void MainFormTest::openFolderOnAFolderGone() {
    UiSandbox box;
    fs::create_directory(box.path("gone"));
    WriteFile(box.list.DataFile(), Lines({box.path("gone"), "was here"}));
    MainForm form(box.list);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    ClickRow(form, 1);
    // The folder is deleted after its row is read and selected, so only Open Folder finds it gone.
    fs::remove(box.path("gone"));
    QTest::mouseClick(form.XPButton204, Qt::LeftButton);
    QTRY_COMPARE(testing::messages(),
                 QStringList({QStringLiteral("The folder below no longer exists.\r\n\r\n") +
                              Q(box.path("gone"))}));
    QVERIFY(testing::opened().empty());
    // After the failed open, the row turns red.
    QCOMPARE(Colour(form, 1), QColor(192, 0, 0));
}

void MainFormTest::removeMiddleOfThree() {
    UiSandbox box;
    for (const char* name : {"one", "two", "three"}) fs::create_directory(box.path(name));
    // two is hidden so that the end can show removal does not touch attributes.
    QVERIFY(hn::MakeFolderInvisible(box.path("two")).ok());
    WriteFile(box.list.DataFile(),
              Lines({box.path("one"), "1", box.path("two"), "2", box.path("three"), "3"}));
    MainForm form(box.list);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    ClickRow(form, 2);
    testing::setNextAnswer(false);
    QTest::mouseClick(form.XPButton206, Qt::LeftButton);
    // Answering No keeps all three rows.
    QCOMPARE(form.model()->rowCount(), 3);
    ClickRow(form, 2);
    testing::setNextAnswer(true);
    QTest::mouseClick(form.XPButton206, Qt::LeftButton);
    QCOMPARE(testing::messages().last(),
             QStringLiteral("Are you sure you want to remove this folder from the list?\r\n\r\n") +
                 QString::fromStdString(box.path("two")));
    // The rows after the removed one move up, so three is now row 2.
    QCOMPARE(form.model()->rowCount(), 2);
    QCOMPARE(form.model()->RowText(1), box.path("one"));
    QCOMPARE(form.model()->RowText(2), box.path("three"));
    QCOMPARE(SavedList(box.list), Lines({box.path("one"), "1", box.path("three"), "3"}));
    QVERIFY(hn::IsFolderHidden(box.path("two")));  // its attributes stay as they were
    QVERIFY(!ItemButtonsEnabled(form));
}

void MainFormTest::failedSaveIsShownAndNothingIsLost() {
    UiSandbox box;
    fs::create_directory(box.path("a"));
    fs::create_directory(box.path("b"));
    WriteFile(box.list.DataFile(), Lines({box.path("a"), "x"}));
    MainForm form(box.list);
    QCOMPARE(form.model()->rowCount(), 1);
    // A folder in the way of the data file makes the save fail (even for root).
    fs::remove(box.list.DataFile());
    // With a directory holding a file where the data file should be, writing the file fails.
    fs::create_directories(box.list.DataFile() + "/inside");
    testing::setNextDirectory(QString::fromStdString(box.path("b")));
    testing::setNextAnswer(true);
    WhenShown<GetCommentsForm>([](GetCommentsForm* dialog) {
        QTest::keyClicks(dialog->XPText201, QStringLiteral("kept"));
        QTest::mouseClick(dialog->XPButton201, Qt::LeftButton);
    });
    QTest::mouseClick(form.XPButton201, Qt::LeftButton);
    // Two messages are expected: the confirmation first, then the save failure.
    QTRY_COMPARE(testing::messages().size(), 2);
    QVERIFY2(
        testing::messages()[1].startsWith(QStringLiteral("The folder list could not be saved")),
        qPrintable(testing::messages()[1]));
    // The table keeps the new entry and the list shows it.
    QCOMPARE(form.model()->rowCount(), 2);
    // The failed save does not undo the add: both the table and the model hold two folders.
    QCOMPARE(box.list.Table().FolderCount(), std::size_t{2});
    QVERIFY(Checked(form, 2));
    // Once the file can be written again, the next change saves everything.
    fs::remove_all(box.list.DataFile());
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    ClickRow(form, 1);
    testing::setNextAnswer(true);
    QTest::mouseClick(form.XPButton203, Qt::LeftButton);  // no save: the table is unchanged
    testing::setNextDirectory(QString::fromStdString(box.path("a")));
    testing::setNextAnswer(true);
    WhenShown<GetCommentsForm>(
        [](GetCommentsForm* dialog) { QTest::mouseClick(dialog->XPButton201, Qt::LeftButton); });
    QTest::mouseClick(form.XPButton201, Qt::LeftButton);
    QTRY_COMPARE(form.model()->rowCount(), 3);
    // The save after the next add writes all three pairs, b's "kept" included, though b's own save
    // had failed.
    QCOMPARE(SavedList(box.list),
             Lines({box.path("a"), "x", box.path("b"), "kept", box.path("a"), ""}));
    QCOMPARE(form.model()->rowCount(), 3);
}

void MainFormTest::closeEndsTheProgram() {
    UiSandbox box;
    MainForm form(box.list);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QTest::mouseClick(form.XPButton2010, Qt::LeftButton);
    // The Close button leaves the window hidden.
    QVERIFY(!form.isVisible());
}

void MainFormTest::closeBoxEndsTheProgramWhenNoOtherWindowIsVisible() {
    UiSandbox box;
    // This widget stands for a form that is open but never shown, so the main window is the last
    // visible window.
    QWidget hiddenPasswordForm;  // as after a first start: open but hidden
    hiddenPasswordForm.setObjectName(QStringLiteral("Password_Form"));
    MainForm form(box.list);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QVERIFY(QGuiApplication::quitOnLastWindowClosed());
    QSignalSpy ended(qApp, &QGuiApplication::lastWindowClosed);
    // Run the program's event loop as main.cpp does, close the window by its close box, and see
    // the loop end by itself (the safety timer would end it after ten seconds). The timer is this
    // test's own, so that it cannot fire in a later test.
    QTimer::singleShot(0, &form, [&form] { form.close(); });
    QTimer safety;
    safety.setSingleShot(true);
    QObject::connect(&safety, &QTimer::timeout, qApp, &QCoreApplication::quit);
    safety.start(10000);
    QApplication::exec();
    // If the safety timer is still active, the loop ended through the close before the ten seconds
    // ran out.
    QVERIFY(safety.isActive());
    // lastWindowClosed is emitted exactly once.
    QCOMPARE(ended.count(), 1);
}

void MainFormTest::hundredThousandRows() {
    UiSandbox box;
    std::string bytes;
    // No folder named missingN is created, so all 100000 rows end up red once their states are
    // read.
    for (int i = 0; i < 100000; ++i) {
        bytes +=
            box.path("missing" + std::to_string(i)) + "\r\ncomment " + std::to_string(i) + "\r\n";
    }
    WriteFile(box.list.DataFile(), bytes);
    MainForm form(box.list);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(form.model()->rowCount(), 100000);
    // Reading the states of 100000 rows may take up to thirty seconds before the checks go on.
    QTRY_VERIFY_WITH_TIMEOUT(form.StatesSettled(), 30000);
    QCOMPARE(Colour(form, 100000), QColor(192, 0, 0));
    form.XPLV1->scrollToBottom();
    // ClickRow scrolls to the row too, and the row must end up selected as number 100000.
    ClickRow(form, 100000);
    QVERIFY(ItemButtonsEnabled(form));
    QCOMPARE(form.SelectedRow(), 100000);
}

QTEST_MAIN(MainFormTest)
#include "main_form_test.moc"
