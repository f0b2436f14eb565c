// The list model reads the folder table in place: its rows must follow the table's texts wherever
// they move, and the table shown must never be lost to a failed read.
#include <QTest>
#include <filesystem>

#include "catalogue/folder_table.h"
#include "tests/ui/ui_test_support.h"
#include "ui/MainForm.h"
#include "ui/folder_list_model.h"

using hn::test::ReadFile;
using hn::test::UiSandbox;
using hn::test::WriteFile;
using hn::ui::FolderListModel;
using hn::ui::MainForm;
namespace testing = hn::ui::testing;
namespace fs = std::filesystem;

namespace {

QString Text(const FolderListModel& model, int row, int column) {
    return model.data(model.index(row - 1, column), Qt::DisplayRole).toString();
}

}  // namespace

class FolderListModelTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void rowsFollowTheTableWhenItsTextsMove();
    void removeAndCopyBackIntoTheSameTable();
    void failedReloadKeepsTheListShown();
    void listNeverReadIsNotReplaced();
};

void FolderListModelTest::rowsFollowTheTableWhenItsTextsMove() {
    hn::FolderTable table;
    QVERIFY(table.Append("/srv/one", "first").ok());
    QVERIFY(table.Append("/srv/two", "").ok());
    FolderListModel model;
    model.Rebuild(table);
    // Appending grows the table's one buffer, which moves every text the rows refer to.
    for (int i = 0; i < 2000; ++i)
        QVERIFY(table.Append("/srv/more/" + std::to_string(i), "x").ok());
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(Text(model, 1, 0), QStringLiteral("/srv/one"));
    QCOMPARE(Text(model, 1, 1), QStringLiteral("first"));
    QCOMPARE(Text(model, 2, 0), QStringLiteral("/srv/two"));
    QCOMPARE(Text(model, 2, 1), QString());
    QCOMPARE(model.RowText(2), std::string("/srv/two"));
    // A table that lost the rows' slots shows empty texts, never another slot's.
    table.Clear();
    QCOMPARE(Text(model, 1, 0), QString());
    QCOMPARE(model.RowText(2), std::string());
}

void FolderListModelTest::removeAndCopyBackIntoTheSameTable() {
    hn::FolderTable table;
    for (const char* name : {"one", "two", "three", "four", "five"}) {
        QVERIFY(table.Append(std::string("/srv/") + name, name).ok());
    }
    FolderListModel model;
    model.Rebuild(table);
    // Rows removed one after the other, the second counted in the view's new numbering.
    QVERIFY(model.removeRow(3));  // four
    QVERIFY(model.removeRow(1));  // two
    QCOMPARE(model.rowCount(), 3);
    QCOMPARE(model.RowText(2), std::string("/srv/three"));
    QCOMPARE(model.RowText(3), std::string("/srv/five"));
    model.CopyTo(table);
    QCOMPARE(table.FolderCount(), std::size_t{3});
    QCOMPARE(table.FolderPath(3), std::string_view("/srv/five"));
    QCOMPARE(table.FolderComment(2), std::string_view("three"));
    // Until the next rebuild the rows still show the remaining entries.
    QCOMPARE(Text(model, 1, 0), QStringLiteral("/srv/one"));
    QCOMPARE(Text(model, 2, 0), QStringLiteral("/srv/three"));
    QCOMPARE(Text(model, 3, 1), QStringLiteral("five"));
}

void FolderListModelTest::failedReloadKeepsTheListShown() {
    UiSandbox box;
    WriteFile(box.state.dataFile, "/srv/one\r\nfirst\r\n");
    MainForm form(box.state);
    QCOMPARE(form.model()->rowCount(), 1);
    fs::remove(box.state.dataFile);
    fs::create_directory(box.state.dataFile);  // the file can no longer be read
    form.Reload();
    QCOMPARE(box.state.table.FolderCount(), std::size_t{1});
    QCOMPARE(form.model()->RowText(1), std::string("/srv/one"));
    QCOMPARE(Text(*form.model(), 1, 1), QStringLiteral("first"));
}

void FolderListModelTest::listNeverReadIsNotReplaced() {
    UiSandbox box;
    fs::create_directory(box.state.dataFile);  // there, but not readable as a list
    MainForm form(box.state);
    QCOMPARE(form.model()->rowCount(), 0);
    QVERIFY(box.state.table.Append("/srv/new", "").ok());
    QVERIFY(!box.state.SaveTable(&form));
    QCOMPARE(testing::messages().size(), 1);
    QVERIFY2(testing::messages()[0].contains(QStringLiteral("could not be read")),
             qPrintable(testing::messages()[0]));
    QVERIFY(fs::is_directory(box.state.dataFile));
    QCOMPARE(box.state.table.FolderCount(), std::size_t{1});  // the change is kept
}

QTEST_MAIN(FolderListModelTest)
#include "folder_list_model_test.moc"
