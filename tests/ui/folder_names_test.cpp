// Select Folder's folder list: names as the file system stores them, and levels drawn, not typed.
#include <QListWidget>
#include <QTest>
#include <filesystem>

#include "folders/folder_ops.h"
#include "tests/ui/ui_test_support.h"
#include "ui/FolderSelect.h"
#include "ui/MainForm.h"

using hn::test::Q;
using hn::test::SavedList;
using hn::test::UiSandbox;
using hn::ui::FolderSelect;
using hn::ui::MainForm;
namespace testing = hn::ui::testing;
namespace fs = std::filesystem;

class FolderNamesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void namesThatAreNotUtf8_data();
    void namesThatAreNotUtf8();
    void typingANameSelectsIt();
};

// Each row pairs raw name bytes with the text Dir1 must show. Bytes that are not valid UTF-8
// become \x and two uppercase hex digits, and the other bytes stay as they are. For example,
// "a\xff" shows as "a\xFF".
void FolderNamesTest::namesThatAreNotUtf8_data() {
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("shown");
    QTest::addRow("byte 0xFF") << QByteArray("a\xff") << QStringLiteral("a\\xFF");
    QTest::addRow("lone continuation byte") << QByteArray("\x80z") << QStringLiteral("\\x80z");
    QTest::addRow("overlong slash") << QByteArray("p\xc0\xafq") << QStringLiteral("p\\xC0\\xAFq");
}

// Listed, shown escaped, entered, created in, listed in the main window and opened, all by the
// folder's own bytes.
void FolderNamesTest::namesThatAreNotUtf8() {
    if (hn::test::OnWindows()) QSKIP("file names are text on Windows");
    QFETCH(QByteArray, name);
    QFETCH(QString, shown);
    UiSandbox box;
    // The path is built from the name's own bytes, so the folder on disk carries them unchanged.
    const std::string folder = box.path("top/") + name.toStdString();
    fs::create_directories(folder);
    FolderSelect dialog(box.list);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QVERIFY(hn::test::ListFolder(dialog.Dir1, Q(box.path("top"))));
    const QList<QListWidgetItem*> found = dialog.Dir1->findItems(shown, Qt::MatchExactly);
    QCOMPARE(found.size(), 1);
    // The item's text is escaped, but kFolderRole keeps the exact bytes of the path.
    QCOMPARE(found[0]->data(hn::ui::DirList::kFolderRole).toByteArray().toStdString(), folder);
    dialog.Dir1->setCurrentItem(found[0]);
    // Return enters the selected folder. Dir1's folder() then holds the byte path, not the shown
    // text.
    QTest::keyClick(dialog.Dir1, Qt::Key_Return);
    QCOMPARE(dialog.Dir1->folder(), folder);
    QVERIFY(hn::test::Listed(dialog.Dir1));
    dialog.XPText201->setText(QStringLiteral("Nook"));
    // The next question is answered yes. Its text shows the escaped path, while the folder is made
    // and saved under the raw bytes.
    testing::setNextAnswer(true);
    QTest::mouseClick(dialog.XPButton205, Qt::LeftButton);
    QTRY_COMPARE(box.list.Table().FolderCount(), std::size_t{1});
    QCOMPARE(testing::messages(),
             QStringList({QStringLiteral("Create Secret Folder at :-\r\n\r\n") +
                          Q(box.path("top/")) + shown + QStringLiteral("/Nook/")}));
    QVERIFY(hn::IsFolderHidden(folder + "/Nook"));
    // The saved list holds the raw path with a trailing separator, then an empty comment line.
    QCOMPARE(SavedList(box.list), folder + "/Nook/\r\n\r\n");

    MainForm form(box.list);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QVERIFY(hn::test::StatesShown(form));
    const QModelIndex row = form.model()->index(0, 0);
    QCOMPARE(row.data().toString(), Q(box.path("top/")) + shown + QStringLiteral("/Nook/"));
    QCOMPARE(row.data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    QTest::mouseClick(form.XPLV1->viewport(), Qt::LeftButton, {},
                      form.XPLV1->visualRect(row).center());
    QTest::mouseClick(form.XPButton204, Qt::LeftButton);
    // Selecting the row and pressing XPButton204 opens the folder by its bytes, as recorded by
    // opened().
    QTRY_COMPARE(testing::opened(), std::vector<std::string>{folder + "/Nook/"});
}

void FolderNamesTest::typingANameSelectsIt() {
    UiSandbox box;
    for (const char* name : {"able", "baker", "charlie", "delta"}) {
        fs::create_directories(box.path("top/") + name);
    }
    FolderSelect dialog(box.list);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QVERIFY(hn::test::ListFolder(dialog.Dir1, Q(box.path("top"))));
    // The item is the name alone; the level is drawn as an indent.
    const QList<QListWidgetItem*> found =
        dialog.Dir1->findItems(QStringLiteral("charlie"), Qt::MatchExactly);
    QCOMPARE(found.size(), 1);
    // kDepthRole carries the level, so the item text stays the bare name and typing can match it.
    QVERIFY(found[0]->data(hn::ui::DirList::kDepthRole).toInt() > 0);
    // charlie follows top, able and baker, so the row three places before it is top.
    const int top = dialog.Dir1->row(found[0]) - 3;  // top, then able, baker, charlie
    QCOMPARE(dialog.Dir1->item(top)->text(), QStringLiteral("top"));
    dialog.Dir1->setFocus();
    // Typing "ch" selects charlie, the only name that begins with it.
    QTest::keyClicks(dialog.Dir1, QStringLiteral("ch"));
    QCOMPARE(dialog.Dir1->currentItem(), found[0]);
}

QTEST_MAIN(FolderNamesTest)
#include "folder_names_test.moc"
