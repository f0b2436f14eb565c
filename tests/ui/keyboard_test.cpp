// The whole flow by keyboard alone: every key goes to whatever has the focus, as a user's would.
#include <QApplication>
#include <QDir>
#include <QTest>
#include <filesystem>

#include "folders/folder_ops.h"
#include "settings/password.h"
#include "tests/ui/ui_test_support.h"
#include "ui/FolderSelect.h"
#include "ui/MainForm.h"
#include "ui/Password_Form.h"
#include "ui/SetPassword.h"
#include "ui/program.h"

using hn::test::DosAttrib;
using hn::test::SavedList;
using hn::test::UiSandbox;
using hn::test::WhenShown;
using hn::test::WriteFile;
using hn::ui::FolderSelect;
using hn::ui::MainForm;
using hn::ui::Password_Form;
using hn::ui::Program;
using hn::ui::SetPassword;
namespace testing = hn::ui::testing;
namespace fs = std::filesystem;

namespace {

QWidget* Focus() { return QApplication::focusWidget(); }

void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* target = Focus() ? Focus() : QApplication::activeWindow();
    if (target) QTest::keyClick(target, key, modifiers);
}

void Type(const QString& text) {
    if (Focus()) QTest::keyClicks(Focus(), text);
}

// Presses Tab until `target` has the focus; false when it is not reached.
bool TabTo(QWidget* target, int limit = 16) {
    for (int i = 0; i < limit && Focus() != target; ++i) Press(Qt::Key_Tab);
    return Focus() == target;
}

bool ItemButtonsEnabled(const MainForm& form) {
    return form.XPButton203->isEnabled() && form.XPButton207->isEnabled() &&
           form.XPButton204->isEnabled() && form.XPButton206->isEnabled();
}

bool Checked(MainForm& form, int row) {
    if (!hn::test::StatesShown(form)) qWarning("the folder states did not arrive");
    return form.model()->data(form.model()->index(row - 1, 0), Qt::CheckStateRole).toInt() ==
           Qt::Checked;
}

// Runs with `folder` as the current folder, where Select Folder starts.
class InFolder {
public:
    explicit InFolder(const std::string& folder) : previous_(QDir::currentPath()) {
        QDir::setCurrent(QString::fromStdString(folder));
    }
    ~InFolder() { QDir::setCurrent(previous_); }

private:
    QString previous_;
};

}  // namespace

class KeyboardTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void passwordWindowTakesTheKeyboard();
    void wholeFlow();
    void listKeys();
    void commandsLeaveTheKeyboardOnTheList();
};

void KeyboardTest::passwordWindowTakesTheKeyboard() {
    UiSandbox box;
    QVERIFY(hn::StorePassword("Opal").ok());
    Program program(box.list);
    program.Start();
    Password_Form& form = *program.passwordForm();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QCOMPARE(Focus(), form.Text1);
    Type(QStringLiteral("opal"));
    Press(Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(program.mainForm() && program.mainForm()->isVisible(),
                             hn::test::kCheckMs);
}

void KeyboardTest::wholeFlow() {
    UiSandbox box;
    fs::create_directory(box.path("Nooks"));
    InFolder here(box.path());
    Program program(box.list);

    // First start: choose the password.
    bool chosen = false;
    WhenShown<SetPassword>(
        [](SetPassword* dialog) {
            QVERIFY(QTest::qWaitForWindowActive(dialog));
            QTRY_COMPARE(Focus(), dialog->Text1);
            Type(QStringLiteral("nook"));
            Press(Qt::Key_Tab);
            Type(QStringLiteral("NOOK"));
            QVERIFY(TabTo(dialog->Command1));
            Press(Qt::Key_Space);  // Apply
            QVERIFY(dialog->Command3->isEnabled());
            QVERIFY(TabTo(dialog->Command3));
            Press(Qt::Key_Space);  // Continue
        },
        &chosen);
    program.Start();
    QVERIFY(chosen);
    QVERIFY(hn::CheckPassword("Nook"));
    MainForm* main = program.mainForm();
    QVERIFY(main);
    QVERIFY(QTest::qWaitForWindowActive(main));

    // Create a folder two levels down, with a comment, in a folder entered by Return.
    QVERIFY(TabTo(main->XPButton202));
    bool created = false;
    WhenShown<FolderSelect>(
        [&box](FolderSelect* dialog) {
            QVERIFY(QTest::qWaitForWindowActive(dialog));
            QTRY_COMPARE(Focus(), dialog->XPText201);
            QVERIFY(TabTo(dialog->Dir1));
            QVERIFY(hn::test::Listed(dialog->Dir1));
            Press(Qt::Key_End);  // the last subfolder: Nooks
            Press(Qt::Key_Return);
            QTRY_COMPARE(QDir::toNativeSeparators(dialog->Dir1->path()),
                         QString::fromStdString(box.path("Nooks")));
            QVERIFY(hn::test::Listed(dialog->Dir1));
            QVERIFY(dialog->isVisible());
            QVERIFY(TabTo(dialog->XPText202));
            Type(QStringLiteral("two down"));
            QVERIFY(TabTo(dialog->XPText201));
            Type(QStringLiteral("Outer/Inner"));
            Press(Qt::Key_Tab);
            QCOMPARE(Focus(), dialog->XPButton205);
            testing::setNextAnswer(true);
            Press(Qt::Key_Space);  // Create
            QCOMPARE(Focus(), dialog->XPText201);
            QVERIFY(TabTo(dialog->XPButton202));
            Press(Qt::Key_Space);  // Close
        },
        &created);
    Press(Qt::Key_Space);
    QVERIFY(created);
    QTRY_COMPARE(QApplication::activeWindow(), main);  // the keyboard is back
    const std::string folder = box.path("Nooks/Outer/Inner") + hn::PathSeparator();
    QTRY_COMPARE(main->model()->rowCount(), 1);
    QCOMPARE(main->model()->RowText(1), folder);
    QVERIFY(Checked(*main, 1));
    QCOMPARE(DosAttrib(folder), std::string("0x6"));

    // Make it visible: choose the row with Space, then the button.
    QVERIFY(TabTo(main->XPLV1));
    Press(Qt::Key_Space);
    QCOMPARE(main->SelectedRow(), 1);
    QVERIFY(ItemButtonsEnabled(*main));
    QVERIFY(TabTo(main->XPButton203));
    testing::setNextAnswer(true);
    Press(Qt::Key_Space);
    QCOMPARE(testing::messages().last(),
             QStringLiteral("Are you sure you want to make the folder below Visible\r\n\r\n") +
                 QString::fromStdString(folder));
    QVERIFY(!Checked(*main, 1));
    QCOMPARE(DosAttrib(folder), std::string());
    QVERIFY(!ItemButtonsEnabled(*main));

    // Remove it from the list: the keyboard is still on its row.
    QCOMPARE(Focus(), main->XPLV1);
    Press(Qt::Key_Space);
    QVERIFY(ItemButtonsEnabled(*main));
    QVERIFY(TabTo(main->XPButton206));
    testing::setNextAnswer(true);
    Press(Qt::Key_Space);
    QCOMPARE(main->model()->rowCount(), 0);
    QCOMPARE(SavedList(box.list), std::string());
    QVERIFY(fs::is_directory(folder));  // only taken off the list
    QCOMPARE(Focus(), main->XPLV1);
    QVERIFY(testing::unexpected().isEmpty());
    QCOMPARE(testing::pendingAnswers(), 0);
}

void KeyboardTest::listKeys() {
    UiSandbox box;
    for (const char* name : {"a", "b"}) fs::create_directory(box.path(name));
    QVERIFY(hn::MakeFolderInvisible(box.path("a")).ok());
    WriteFile(box.list.DataFile(),
              box.path("a") + "\r\nx\r\n\r\nempty path\r\n" + box.path("b") + "\r\ny\r\n");
    MainForm form(box.list);
    form.ShowCentred();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QVERIFY(!ItemButtonsEnabled(form));

    // Entering the list makes its first row current but chooses none; Space and the arrows
    // choose, and the item buttons follow the choice.
    QVERIFY(TabTo(form.XPLV1));
    QCOMPARE(form.XPLV1->currentIndex().row(), 0);
    QCOMPARE(form.SelectedRow(), 0);
    QVERIFY(!ItemButtonsEnabled(form));
    Press(Qt::Key_Space);
    QCOMPARE(form.SelectedRow(), 1);
    QVERIFY(ItemButtonsEnabled(form));
    struct Step {
        Qt::Key key;
        int row;
        bool enabled;
    };
    for (const Step& step : {Step{Qt::Key_Down, 2, false}, Step{Qt::Key_Down, 3, true},
                             Step{Qt::Key_Up, 2, false}, Step{Qt::Key_PageUp, 1, true}}) {
        Press(step.key);
        QCOMPARE(form.SelectedRow(), step.row);
        QCOMPARE(ItemButtonsEnabled(form), step.enabled);
    }

    // Space selects; it does not flip the box, which only shows the state.
    Press(Qt::Key_Space);
    QVERIFY(Checked(form, 1));
    QCOMPARE(form.SelectedRow(), 1);

    // After a click, moving onto the empty path by keyboard disables the buttons again.
    const QModelIndex third = form.model()->index(2, 1);
    QTest::mouseClick(form.XPLV1->viewport(), Qt::LeftButton, {},
                      form.XPLV1->visualRect(third).center());
    QVERIFY(ItemButtonsEnabled(form));
    Press(Qt::Key_Up);
    QCOMPARE(form.SelectedRow(), 2);
    QVERIFY(!ItemButtonsEnabled(form));

    // Tab leaves the list, Shift+Tab comes back to the same row and leaves it the other way.
    Press(Qt::Key_Tab);
    QCOMPARE(Focus(), form.XPButton202);
    Press(Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(Focus(), form.XPLV1);
    QCOMPARE(form.SelectedRow(), 2);
    Press(Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(Focus(), form.XPButton2010);
    QVERIFY(testing::messages().isEmpty());
}

void KeyboardTest::commandsLeaveTheKeyboardOnTheList() {
    // The command's button is disabled by the command: the keyboard goes to the list, on the same
    // row or the one that took its place, with no row chosen; never on to Close.
    struct Case {
        const char* what;
        QPushButton* MainForm::*button;
        int row;
        bool yes;
        int rowsAfter;
        int currentAfter;
    };
    const Case cases[] = {
        {"visible", &MainForm::XPButton203, 2, true, 3, 2},
        {"invisible, no", &MainForm::XPButton207, 3, false, 3, 3},
        {"remove the middle row", &MainForm::XPButton206, 2, true, 2, 2},
        {"remove the last row", &MainForm::XPButton206, 3, true, 2, 2},
        {"remove, no", &MainForm::XPButton206, 1, false, 3, 1},
    };
    for (const Case& c : cases) {
        UiSandbox box;
        std::string lines;
        for (const char* name : {"a", "b", "c"}) {
            fs::create_directory(box.path(name));
            lines += box.path(name) + "\r\n" + name + "\r\n";
        }
        WriteFile(box.list.DataFile(), lines);
        MainForm form(box.list);
        form.ShowCentred();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QVERIFY(TabTo(form.XPLV1));
        Press(Qt::Key_Space);
        for (int row = 1; row < c.row; ++row) Press(Qt::Key_Down);
        QCOMPARE(form.SelectedRow(), c.row);
        QPushButton* button = form.*c.button;
        QVERIFY(TabTo(button));
        testing::setNextAnswer(c.yes);
        Press(Qt::Key_Space);
        QVERIFY(hn::test::StatesShown(form));
        QVERIFY2(Focus() == form.XPLV1, c.what);
        QCOMPARE(form.model()->rowCount(), c.rowsAfter);
        QCOMPARE(form.XPLV1->currentIndex().row() + 1, c.currentAfter);
        QCOMPARE(form.SelectedRow(), 0);
        QVERIFY2(!ItemButtonsEnabled(form), c.what);
        // Space chooses that row again, for the next command.
        Press(Qt::Key_Space);
        QCOMPARE(form.SelectedRow(), c.currentAfter);
        QVERIFY(ItemButtonsEnabled(form));
        QCOMPARE(testing::pendingAnswers(), 0);
    }
}

QTEST_MAIN(KeyboardTest)
#include "keyboard_test.moc"
