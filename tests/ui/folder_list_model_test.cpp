// The list model reads the folder table in place: its rows must follow the table's texts wherever
// they move, and the table shown must never be lost to a failed read.
#include <QFont>
#include <QTest>
#include <filesystem>

#include "app/folder_list.h"
#include "tests/ui/ui_test_support.h"
#include "ui/MainForm.h"
#include "ui/folder_list_model.h"
#include "ui/look.h"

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
    void eachStateHasItsOwnLook();
    void rowsKeepTheirStatesThroughRebuilds();
};

void FolderListModelTest::rowsFollowTheTableWhenItsTextsMove() {
    hn::FolderList list;
    QVERIFY(list.Edit().Append("/srv/one", "first").ok());
    QVERIFY(list.Edit().Append("/srv/two", "").ok());
    FolderListModel model;
    model.Rebuild(list);
    // Appending grows the table's one buffer, which moves every text the rows refer to; while a
    // reader holds the table, the list changes a copy instead.
    const std::shared_ptr<const hn::FolderTable> held = list.Shared();
    for (int i = 0; i < 2000; ++i)
        QVERIFY(list.Edit().Append("/srv/more/" + std::to_string(i), "x").ok());
    QVERIFY(&list.Table() != held.get());
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(Text(model, 1, 0), QStringLiteral("/srv/one"));
    QCOMPARE(Text(model, 1, 1), QStringLiteral("first"));
    QCOMPARE(Text(model, 2, 0), QStringLiteral("/srv/two"));
    QCOMPARE(Text(model, 2, 1), QString());
    QCOMPARE(model.RowText(2), std::string("/srv/two"));
    // A table that lost the rows' slots shows empty texts, never another slot's.
    list.Edit().Clear();
    QCOMPARE(Text(model, 1, 0), QString());
    QCOMPARE(model.RowText(2), std::string());
}

void FolderListModelTest::eachStateHasItsOwnLook() {
    hn::FolderList list;
    for (const char* path : {"/a", "/b", "/c", "/d"}) QVERIFY(list.Edit().Append(path, "c").ok());
    FolderListModel model;
    model.Rebuild(list);
    model.ApplyStates({{1, {true, true}}, {2, {true, false}}, {3, {false, false}}});
    struct Case {
        int row;
        QColor colour;
        QVariant box;
        const char* words;
    };
    const QVariant none;
    for (const Case& c : {Case{1, QColor(0, 0, 0), Qt::Checked, "Invisible"},
                          Case{2, QColor(0, 0, 0), Qt::Unchecked, "Visible"},
                          Case{3, QColor(192, 0, 0), Qt::Unchecked, "Folder no longer exists"},
                          Case{4, hn::ui::kCheckingGrey, none, "Checking"}}) {
        const QModelIndex first = model.index(c.row - 1, 0);
        for (int column : {0, 1}) {
            QCOMPARE(model.data(model.index(c.row - 1, column), Qt::ForegroundRole).value<QColor>(),
                     c.colour);
        }
        QCOMPARE(model.data(first, Qt::CheckStateRole), c.box);
        QCOMPARE(model.data(first, Qt::AccessibleDescriptionRole).toString(),
                 QString::fromLatin1(c.words));
        const bool known = c.row != 4;
        QCOMPARE(model.data(first, Qt::FontRole).value<QFont>().italic(), !known);
        QCOMPARE(bool(model.flags(first) & Qt::ItemIsUserCheckable), known);
    }
}

void FolderListModelTest::rowsKeepTheirStatesThroughRebuilds() {
    hn::FolderList list;
    for (const char* path : {"/a", "/b", "/c"}) QVERIFY(list.Edit().Append(path, "c").ok());
    FolderListModel model;
    model.Rebuild(list);
    model.ApplyStates({{1, {true, true}}, {2, {false, false}}, {3, {true, false}}});
    // Remove From List: the rows after the removed one keep their own states.
    model.ForgetRow(2);
    list.Edit().Remove(2);
    model.Rebuild(list);
    QCOMPARE(model.rowCount(), 2);
    QVERIFY(model.RowKnown(1) && model.RowChecked(1));
    QVERIFY(model.RowKnown(2) && model.RowExists(2) && !model.RowChecked(2));
    // A new row is unknown until its state is read; a changed one again while it changes.
    QVERIFY(list.Edit().Append("/d", "c").ok());
    model.Rebuild(list);
    QVERIFY(!model.RowKnown(3));
    model.SetUnknown(1);
    QVERIFY(!model.RowKnown(1) && model.RowKnown(2));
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
