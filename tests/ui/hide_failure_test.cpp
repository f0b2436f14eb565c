// Hiding from the windows acts on the exact folder listed, and a change that falls short is shown
// with its reason once the command has run, while the list shows the folder's true state.
#include <QTest>
#include <filesystem>

#include "folders/folder_ops.h"
#include "tests/ui/ui_test_support.h"
#include "ui/FolderSelect.h"
#include "ui/GetCommentsForm.h"
#include "ui/MainForm.h"

using hn::test::DosAttrib;
using hn::test::Q;
using hn::test::ReadFile;
using hn::test::SavedList;
using hn::test::UiSandbox;
using hn::test::WhenShown;
using hn::test::WriteFile;
using hn::ui::FolderSelect;
using hn::ui::GetCommentsForm;
using hn::ui::MainForm;
namespace testing = hn::ui::testing;
namespace fs = std::filesystem;

namespace {

// Reads the tick of a 1-based row, so row 1 is model index 0. If the folder states have not
// arrived, it only warns and still reads. A late state then fails the caller's comparison instead
// of stopping here.
bool Checked(MainForm& form, int row) {
    if (!hn::test::StatesShown(form)) qWarning("the folder states did not arrive");
    const QModelIndex index = form.model()->index(row - 1, 0);
    return form.model()->data(index, Qt::CheckStateRole).toInt() == Qt::Checked;
}

// Waits up to ten seconds for the row's state, ignoring a timeout, because a row still being read
// enables no item button. It then clicks the centre of the row's second column, so row 2 clicks
// model index (1, 1).
void ClickRow(MainForm& form, int row) {
    // A row whose state is still being read enables no item button.
    (void)QTest::qWaitFor([&] { return form.model()->RowKnown(row); }, 10000);
    const QModelIndex index = form.model()->index(row - 1, 1);
    QTest::mouseClick(form.XPLV1->viewport(), Qt::LeftButton, {},
                      form.XPLV1->visualRect(index).center());
}

// A folder in which no `.hidden` can be written: a folder stands in its place.
void BlockHiddenList(const std::string& folder) { fs::create_directories(folder + "/.hidden"); }

// Arms a one-shot answer for the next comment dialog: it types "c" and presses XPButton201. That
// is why an added folder is saved with the comment line "c".
void AnswerComments() {
    WhenShown<GetCommentsForm>([](GetCommentsForm* dialog) {
        QTest::keyClicks(dialog->XPText201, QStringLiteral("c"));
        QTest::mouseClick(dialog->XPButton201, Qt::LeftButton);
    });
}

}  // namespace

class HideFailureTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void invisibleAndVisibleShowTheReason();
    void addExistingShowsTheReasonAfterTheReload();
    void createShowsTheReason();
    void commandsActOnTheExactPath();
};

// Kept is made invisible while Box's `.hidden` can still be written. Box is then blocked, so
// hiding Nook and revealing Kept must both fail and be undone.
void HideFailureTest::invisibleAndVisibleShowTheReason() {
    UiSandbox box;
    const std::string nook = box.path("Box/Nook");
    const std::string kept = box.path("Box/Kept");
    fs::create_directories(nook);
    fs::create_directories(kept);
    QVERIFY(hn::MakeFolderInvisible(kept).ok());
    // The `.hidden` file left by the hiding must go first, or no folder could be made at its path.
    fs::remove(box.path("Box/.hidden"));
    BlockHiddenList(box.path("Box"));
    WriteFile(box.list.DataFile(), nook + "\r\nn\r\n" + kept + "\r\nk\r\n");
    MainForm form(box.list);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    struct Step {
        int row;
        QPushButton* button;
        const char* verb;
        bool checkedAfter;  // the state the folder really has: the change was undone
    };
    // Row 1 (Nook) starts visible and should stay unticked; row 2 (Kept) starts invisible and
    // should stay ticked.
    for (const Step& step : {Step{1, form.XPButton207, "Cannot hide", false},
                             Step{2, form.XPButton203, "Cannot reveal", true}}) {
        ClickRow(form, step.row);
        testing::setNextAnswer(true);
        QTest::mouseClick(step.button, Qt::LeftButton);
        // The last two messages must be the confirmation question and then the failure, which
        // names `.hidden` as its reason.
        const QStringList shown = testing::messages();
        QVERIFY(shown.size() >= 2);
        QVERIFY2(shown.last().startsWith(QLatin1String(step.verb)), qPrintable(shown.last()));
        QVERIFY2(shown.last().contains(QLatin1String(".hidden")), qPrintable(shown.last()));
        QVERIFY(shown[shown.size() - 2].startsWith(QStringLiteral("Are you sure")));
        QCOMPARE(Checked(form, step.row), step.checkedAfter);
    }
    // Both folders keep the DOS attributes they had before the commands, so each undo reached the
    // disk as well as the list.
    QCOMPARE(DosAttrib(nook), std::string());
    QCOMPARE(DosAttrib(kept), std::string("0x6"));
    QVERIFY(testing::unexpected().isEmpty());
}

void HideFailureTest::addExistingShowsTheReasonAfterTheReload() {
    UiSandbox box;
    const std::string folder = box.path("Box/Private");
    fs::create_directories(folder);
    BlockHiddenList(box.path("Box"));
    MainForm form(box.list);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // Stands in for the folder picker and the yes/no question, so the click on XPButton201 runs
    // without a person.
    testing::setNextDirectory(Q(folder));
    testing::setNextAnswer(true);
    AnswerComments();
    QTest::mouseClick(form.XPButton201, Qt::LeftButton);
    // The add ends with a reload of the list, so the row count is polled rather than read once.
    QTRY_COMPARE(form.model()->rowCount(), 1);
    const QStringList shown = testing::messages();
    // Exactly two messages, the question and "Cannot hide", because the folder is still listed.
    QCOMPARE(shown.size(), 2);
    QVERIFY2(shown[1].startsWith(QStringLiteral("Cannot hide \"") + Q(folder)),
             qPrintable(shown[1]));
    // Listed, with its comment, and shown as it really is: not hidden.
    QCOMPARE(SavedList(box.list), folder + "\r\nc\r\n");
    QCOMPARE(form.model()->rowCount(), 1);
    QVERIFY(!Checked(form, 1));
    QVERIFY(!hn::IsFolderHidden(folder));
}

void HideFailureTest::createShowsTheReason() {
    UiSandbox box;
    fs::create_directories(box.path("Box"));
    BlockHiddenList(box.path("Box"));
    FolderSelect dialog(box.list);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QVERIFY(hn::test::ListFolder(dialog.Dir1, Q(box.path("Box"))));
    QTest::keyClicks(dialog.XPText201, QStringLiteral("New"));
    testing::setNextAnswer(true);
    QTest::mouseClick(dialog.XPButton205, Qt::LeftButton);
    // Creation finishes off the clicking call, so the test polls the table until it holds one
    // folder.
    QTRY_COMPARE(box.list.Table().FolderCount(), std::size_t{1});
    const QStringList shown = testing::messages();
    QCOMPARE(shown.size(), 2);  // no "Failed": the folder was made
    // The created path carries a trailing slash, so the message and the saved entry both use
    // "Box/New/".
    QVERIFY2(shown[1].startsWith(QStringLiteral("Cannot hide \"") + Q(box.path("Box/New/"))),
             qPrintable(shown[1]));
    QVERIFY(fs::is_directory(box.path("Box/New")));
    QVERIFY(!hn::IsFolderHidden(box.path("Box/New")));
    // The new folder is saved with an empty comment line.
    QCOMPARE(SavedList(box.list), box.path("Box/New/") + "\r\n\r\n");
}

// `Photos ` and `Photos` are two folders on Linux: each command acts on the one it was given.
void HideFailureTest::commandsActOnTheExactPath() {
    UiSandbox box;
    for (const char* name : {"Photos", "Photos ", "Docs", "Docs "})
        fs::create_directory(box.path(name));
    // The listed folder is "Docs " with its trailing space, while "Docs" also exists beside it.
    const std::string docs = box.path("Docs") + " ";
    WriteFile(box.list.DataFile(), docs + "\r\nd\r\n");
    MainForm form(box.list);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    testing::setNextDirectory(Q(box.path("Photos") + " "));
    testing::setNextAnswer(true);
    AnswerComments();
    QTest::mouseClick(form.XPButton201, Qt::LeftButton);
    QTRY_COMPARE(form.model()->rowCount(), 2);
    // Only the spaced name may be hidden. Trimming the path would hide "Photos" instead.
    QVERIFY(hn::IsFolderHidden(box.path("Photos") + " "));
    QVERIFY(!hn::IsFolderHidden(box.path("Photos")));
    QCOMPARE(form.model()->rowCount(), 2);
    // The added folder lands in row 2, after the listed "Docs ".
    QVERIFY(Checked(form, 2));

    ClickRow(form, 1);
    testing::setNextAnswer(true);
    QTest::mouseClick(form.XPButton207, Qt::LeftButton);
    QVERIFY(hn::IsFolderHidden(docs));
    QVERIFY(!hn::IsFolderHidden(box.path("Docs")));
    QVERIFY(Checked(form, 1));
    // Both names are recorded in `.hidden` with their trailing spaces, one per line, in the order
    // they were hidden.
    QCOMPARE(ReadFile(box.path(".hidden")), std::string("Photos \nDocs \n"));
    // Only the two confirmation questions may appear; a third message would be a failure.
    QCOMPARE(testing::messages().size(), 2);  // the two questions, no failure
    QVERIFY(testing::unexpected().isEmpty());
}

QTEST_MAIN(HideFailureTest)
#include "hide_failure_test.moc"
