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
    void failedReloadKeepsTheListShown();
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

void FolderListModelTest::failedReloadKeepsTheListShown() {
    UiSandbox box;
    WriteFile(box.list.DataFile(), "/srv/one\r\nfirst\r\n");
    MainForm form(box.list);
    QCOMPARE(form.model()->rowCount(), 1);
    fs::remove(box.list.DataFile());
    fs::create_directory(box.list.DataFile());  // the file can no longer be read
    form.Reload();
    QCOMPARE(box.list.Table().FolderCount(), std::size_t{1});
    QCOMPARE(form.model()->RowText(1), std::string("/srv/one"));
    QCOMPARE(Text(*form.model(), 1, 1), QStringLiteral("first"));
}

QTEST_MAIN(FolderListModelTest)
#include "folder_list_model_test.moc"
