// The password windows, running: first start, SetPassword's rules, the password check.
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTest>

#include "settings/password.h"
#include "tests/ui/ui_test_support.h"
#include "ui/MainForm.h"
#include "ui/Password_Form.h"
#include "ui/SetPassword.h"
#include "ui/program.h"

using hn::test::kCheckMs;
using hn::test::UiSandbox;
using hn::test::WhenShown;
using hn::ui::Password_Form;
using hn::ui::Program;
using hn::ui::SetPassword;
namespace testing = hn::ui::testing;

// Qt Test runs each private slot below as a separate test. Each one opens its own UiSandbox first,
// and firstStartStoresPasswordAndOpensMainForm relies on that sandbox holding no stored password.
class PasswordFormsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void passwordFormLook();
    void firstStartStoresPasswordAndOpensMainForm();
    void firstStartReportsStoreFailure();
    void setPasswordRules();
    void setPasswordEscAndCloseDoNothing();
    void wrongAndRightPasswordInMixedCase();
    void passwordsOutsideTheCodePage();
    void enterRunsOkAndInsertsNothing();
    void cancelClosesTheProgram();
};

// The form is built directly rather than through Program, so nothing shows it. Its fixed look is
// checked without the password check ever running.
void PasswordFormsTest::passwordFormLook() {
    UiSandbox box;
    QVERIFY(hn::StorePassword("Opal").ok());
    Password_Form form;
    QCOMPARE(form.windowTitle(), QStringLiteral("Enter Password"));
    // Each side is rounded to the nearest pixel: 4332 / 15 = 288.8 gives 289, and 1692 / 15 =
    // 112.8 gives 113.
    QCOMPARE(form.size(), QSize(289, 113));  // 4332 x 1692 twips at 15 twips per pixel
    QVERIFY(!(form.windowFlags() & Qt::WindowCloseButtonHint));
    QVERIFY(!(form.windowFlags() & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(form.windowFlags() & Qt::WindowMaximizeButtonHint));
    QCOMPARE(form.palette().color(QPalette::Window), QColor(224, 224, 224));
    QCOMPARE(form.XPFrame201->caption(), QStringLiteral("Enter Password"));
    QCOMPARE(form.XPFrame201->borderColor(), QColor(0, 0, 192));
    QCOMPARE(form.XPFrame201->geometry(), QRect(8, 8, 273, 97));
    QCOMPARE(form.Text1->geometry(), QRect(112, 24, 137, 19));
    QCOMPARE(form.Command1->text(), QStringLiteral("OK"));
    QCOMPARE(form.Command2->text(), QStringLiteral("Cancel"));
    // Neither button is a default or auto-default button, so Return in Text1 does not go through
    // QPushButton's default-button handling. enterRunsOkAndInsertsNothing shows that Return still
    // runs OK.
    QVERIFY(!form.Command1->isDefault() && !form.Command1->autoDefault());
    QVERIFY(!form.Command2->isDefault() && !form.Command2->autoDefault());
    QVERIFY(!form.windowIcon().isNull());
    // Tab order Text1, Command1, Command2.
    QCOMPARE(hn::test::NextTabStop(form.Text1), form.Command1);
    QCOMPARE(hn::test::NextTabStop(form.Command1), form.Command2);
    // Every character shows as "*".
    QTest::keyClicks(form.Text1, QStringLiteral("abc"));
    QCOMPARE(form.Text1->displayText(), QStringLiteral("***"));
}

// No password is stored, so Start shows SetPassword instead of the password window. ran is read
// right after Start returns, which means the dialog is answered inside Start, and the handler must
// be registered before it.
void PasswordFormsTest::firstStartStoresPasswordAndOpensMainForm() {
    UiSandbox box;
    QVERIFY(!hn::PasswordIsSet());
    Program program(box.list);
    bool ran = false;
    WhenShown<SetPassword>(
        [](SetPassword* dialog) {
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Set Passwords"));
            // Continue stays disabled until Apply has accepted a pair of entries.
            QVERIFY(!dialog->Command3->isEnabled());
            QTest::keyClicks(dialog->Text1, QStringLiteral("Hidden Nook"));
            // The second entry differs from the first only in letter case, and Apply still accepts
            // it.
            QTest::keyClicks(dialog->Text2, QStringLiteral("HIDDEN nook"));
            QTest::mouseClick(dialog->Command1, Qt::LeftButton);
            QVERIFY(dialog->Command3->isEnabled());
            QTest::mouseClick(dialog->Command3, Qt::LeftButton);
        },
        &ran);
    QVERIFY(QGuiApplication::windowIcon().isNull());
    program.Start();
    Password_Form& form = *program.passwordForm();
    QVERIFY(ran);
    QVERIFY(!QGuiApplication::windowIcon().isNull());  // the messages' icon
    // The messages come in order: the prompt shown before the dialog, then the one from the
    // accepted Apply.
    QCOMPARE(testing::messages(),
             QStringList({QStringLiteral("No Viewer password set. Please set password."),
                          QStringLiteral("Password set")}));
    // On first start the password window is never shown, and the main window opens straight away.
    QVERIFY(!form.isVisible());
    QVERIFY(program.mainForm() && program.mainForm()->isVisible());
    // The next start asks for it and accepts it in any letter case.
    QVERIFY(hn::PasswordIsSet());
    // The stored password is compared without regard to letter case. A differently cased full text
    // passes, but a shorter prefix does not.
    QVERIFY(hn::CheckPassword("hIdDeN NoOk"));
    QVERIFY(!hn::CheckPassword("Hidden Noo"));
}

// A regular file named "file" is put where a folder would be needed, and XDG_CONFIG_HOME is
// pointed beneath it. The settings therefore cannot be written there.
void PasswordFormsTest::firstStartReportsStoreFailure() {
    if (hn::test::OnWindows()) QSKIP("the registry cannot be put out of reach from here");
    UiSandbox box;
    hn::test::WriteFile(box.path("file"), "in the way");
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(box.path("file/config")));
    Program program(box.list);
    WhenShown<SetPassword>([](SetPassword* dialog) {
        QTest::keyClicks(dialog->Text1, QStringLiteral("x"));
        QTest::keyClicks(dialog->Text2, QStringLiteral("x"));
        QTest::mouseClick(dialog->Command1, Qt::LeftButton);
        QTest::mouseClick(dialog->Command3, Qt::LeftButton);
    });
    program.Start();
    const QStringList shown = testing::messages();
    // There are three messages: the first-start prompt, the Apply confirmation and the store
    // failure, in that order.
    QCOMPARE(shown.size(), 3);
    QVERIFY2(shown[2].startsWith(QStringLiteral("The password could not be stored")),
             qPrintable(shown[2]));
    // The user still reaches the main window this time.
    QVERIFY(program.mainForm() && program.mainForm()->isVisible());
}

// The dialog is shown on its own, without Program, so only its own rules are checked.
void PasswordFormsTest::setPasswordRules() {
    UiSandbox box;
    SetPassword dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // 4092 / 15 = 272.8 rounds to 273, and 2412 / 15 = 160.8 rounds to 161.
    QCOMPARE(dialog.size(), QSize(273, 161));  // 4092 x 2412 twips
    QVERIFY(hn::test::CentredOnScreen(&dialog));
    QCOMPARE(dialog.XPFrame201->borderColor(), QColor(128, 128, 255));
    QCOMPARE(hn::test::NextTabStop(dialog.Text1), dialog.Text2);
    QCOMPARE(hn::test::NextTabStop(dialog.Text2), dialog.Command1);
    QCOMPARE(hn::test::NextTabStop(dialog.Command1), dialog.Command3);

    // Both empty.
    QTest::mouseClick(dialog.Command1, Qt::LeftButton);
    // With both fields empty the message is the empty-password one, and Continue stays off.
    QCOMPARE(testing::messages().last(), QStringLiteral("Please enter a password"));
    QVERIFY(!dialog.Command3->isEnabled());
    // One empty, one filled.
    QTest::keyClicks(dialog.Text1, QStringLiteral("abc"));
    // SetPassword masks with U+25A0, unlike Password_Form's "*".
    QCOMPARE(dialog.Text1->displayText(), QString(3, QChar(0x25A0)));  // black squares
    QTest::mouseClick(dialog.Command1, Qt::LeftButton);
    // One empty field counts as a mismatch, not as an empty password. Both fields are cleared and
    // focus goes back to Text1.
    QCOMPARE(testing::messages().last(), QStringLiteral("Passwords Do Not match. Please re-enter"));
    QVERIFY(dialog.Text1->text().isEmpty() && dialog.Text2->text().isEmpty());
    QCOMPARE(dialog.focusWidget(), dialog.Text1);
    // Different texts.
    QTest::keyClicks(dialog.Text1, QStringLiteral("abc"));
    QTest::keyClicks(dialog.Text2, QStringLiteral("abd"));
    QTest::mouseClick(dialog.Command1, Qt::LeftButton);
    QCOMPARE(testing::messages().last(), QStringLiteral("Passwords Do Not match. Please re-enter"));
    QVERIFY(!dialog.Command3->isEnabled());
    // Differing only in letter case: accepted; Text1 as typed is kept; the fields keep their text.
    QTest::keyClicks(dialog.Text1, QStringLiteral("MixedCase"));
    QTest::keyClicks(dialog.Text2, QStringLiteral("mixedcASE"));
    QTest::mouseClick(dialog.Command1, Qt::LeftButton);
    QCOMPARE(testing::messages().last(), QStringLiteral("Password set"));
    // NewPassword keeps Text1 exactly as typed, not Text2's casing.
    QCOMPARE(dialog.NewPassword(), std::string("MixedCase"));
    QVERIFY(dialog.Command3->isEnabled());
    QCOMPARE(dialog.Text1->text(), QStringLiteral("MixedCase"));
    // Apply again replaces NewPassword; spaces only is accepted (it is not empty).
    dialog.Text1->setText(QStringLiteral("   "));
    dialog.Text2->setText(QStringLiteral("   "));
    QTest::mouseClick(dialog.Command1, Qt::LeftButton);
    QCOMPARE(dialog.NewPassword(), std::string("   "));
    // Continue is the way out of the dialog and hides it.
    QTest::mouseClick(dialog.Command3, Qt::LeftButton);
    QVERIFY(!dialog.isVisible());
    QVERIFY(testing::unexpected().isEmpty());
}

// Escape, Return and close() are each tried in turn, and the dialog stays visible after every one.
void PasswordFormsTest::setPasswordEscAndCloseDoNothing() {
    UiSandbox box;
    SetPassword dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTest::keyClick(&dialog, Qt::Key_Escape);
    QVERIFY(dialog.isVisible());
    QTest::keyClicks(dialog.Text1, QStringLiteral("a"));
    QTest::keyClick(dialog.Text1, Qt::Key_Return);  // no default button: nothing happens
    QVERIFY(dialog.isVisible());
    QVERIFY(testing::messages().isEmpty());
    dialog.close();  // no close box: only Continue leaves
    QVERIFY(dialog.isVisible());
}

// The wrong attempts are a prefix, the full text with a trailing space, and one word. Each one
// must empty the field, keep the window up and open no main window.
void PasswordFormsTest::wrongAndRightPasswordInMixedCase() {
    UiSandbox box;
    QVERIFY(hn::StorePassword("Opal Lagoon").ok());
    Program program(box.list);
    program.Start();
    Password_Form& form = *program.passwordForm();
    QVERIFY(form.isVisible());
    QVERIFY(hn::test::CentredOnScreen(&form));
    QVERIFY(!program.mainForm());
    for (const QString& wrong :
         {QStringLiteral("opal lagoo"), QStringLiteral("opal lagoon "), QStringLiteral("Opal")}) {
        QTest::keyClicks(form.Text1, wrong);
        QTest::mouseClick(form.Command1, Qt::LeftButton);
        // The check finishes off the window's thread, so the emptied field is awaited rather than
        // expected at once.
        QTRY_VERIFY_WITH_TIMEOUT(form.Text1->text().isEmpty(), kCheckMs);
        QVERIFY(form.isVisible());
        QVERIFY(!hn::test::MainFormShown(program));
    }
    QVERIFY(testing::messages().isEmpty());  // a wrong password shows nothing
    // The full text in inverted case is accepted.
    QTest::keyClicks(form.Text1, QStringLiteral("oPAL lAGOON"));
    QTest::mouseClick(form.Command1, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(program.mainForm() && program.mainForm()->isVisible(), kCheckMs);
    QVERIFY(hn::test::CentredOnScreen(program.mainForm()));
    // The password window hides later than the main window shows, hence a separate wait.
    QTRY_VERIFY(!form.isVisible());
}

// What is typed reaches the check whole, whatever the code page holds.
void PasswordFormsTest::passwordsOutsideTheCodePage() {
    // Both passwords are made of characters that a single-byte code page cannot hold. The wrong
    // one has the same length as the right one.
    UiSandbox box;
    QVERIFY(hn::StorePassword("日本語").ok());
    Program program(box.list);
    program.Start();
    Password_Form& form = *program.passwordForm();
    form.Text1->setText(QStringLiteral("中国語"));
    QTest::mouseClick(form.Command1, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(form.Text1->text().isEmpty(), kCheckMs);
    QVERIFY(!hn::test::MainFormShown(program));
    form.Text1->setText(QStringLiteral("日本語"));
    QTest::mouseClick(form.Command1, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(program.mainForm() && program.mainForm()->isVisible(), kCheckMs);
}

namespace {

// Notes, in order, the first drawing of one window and the hiding of another.
class Order : public QObject {
public:
    // The filter is installed on both windows. Because eventFilter returns false, the windows
    // still receive every event.
    Order(QWidget* drawn, QWidget* hidden) : drawn_(drawn), hidden_(hidden) {
        drawn->installEventFilter(this);
        hidden->installEventFilter(this);
    }
    QStringList seen;

protected:
    // Only the first paint of drawn_ is noted, while every Hide of hidden_ adds an entry. So a
    // later hide after the draw shows up as a second "hidden".
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == drawn_ && event->type() == QEvent::Paint &&
            !seen.contains(QStringLiteral("drawn"))) {
            seen << QStringLiteral("drawn");
        } else if (watched == hidden_ && event->type() == QEvent::Hide) {
            seen << QStringLiteral("hidden");
        }
        return false;
    }

private:
    QObject* drawn_;
    QObject* hidden_;
};

}  // namespace

// Once the password is right, a second Return starts no check; the password window goes only once
// the main window has been drawn (hiding a window may wait on the window manager).
void PasswordFormsTest::enterRunsOkAndInsertsNothing() {
    // A wrong attempt runs first because the main window is made during a check. Order needs it to
    // exist before the right password is typed.
    UiSandbox box;
    QVERIFY(hn::StorePassword("Opal").ok());
    Program program(box.list);
    program.Start();
    Password_Form& form = *program.passwordForm();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QTest::keyClicks(form.Text1, QStringLiteral("wrong"));
    QTest::keyClick(form.Text1, Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(form.Text1->text().isEmpty(), kCheckMs);  // OK ran and emptied it
    QVERIFY(program.mainForm());                                       // made during the check
    Order order(program.mainForm(), &form);
    bool checkedAgain = true;
    // The handler presses Return again while Admitted is being emitted and records whether a check
    // started. checkedAgain starts true, so the test also fails if Admitted never fires.
    connect(&form, &Password_Form::Admitted, &form, [&form, &checkedAgain] {
        QTest::keyClick(form.Text1, Qt::Key_Return);
        checkedAgain = QGuiApplication::overrideCursor() != nullptr;
    });
    QTest::keyClicks(form.Text1, QStringLiteral("OPAL"));
    // Key_Enter from the keypad is used here, unlike Key_Return above, so both keys reach OK.
    QTest::keyClick(form.Text1, Qt::Key_Enter);
    QTRY_VERIFY_WITH_TIMEOUT(program.mainForm()->isVisible(), kCheckMs);
    QTRY_VERIFY(!form.isVisible());
    QVERIFY(!checkedAgain);
    // The expected order is exactly "drawn" then "hidden": the main window paints before the
    // password window hides.
    QCOMPARE(order.seen, QStringList({QStringLiteral("drawn"), QStringLiteral("hidden")}));
}

// Escape leaves the password window up. Cancel hides it, and no main window is ever created.
void PasswordFormsTest::cancelClosesTheProgram() {
    UiSandbox box;
    QVERIFY(hn::StorePassword("Opal").ok());
    Program program(box.list);
    program.Start();
    Password_Form& form = *program.passwordForm();
    QVERIFY(form.isVisible());
    QTest::keyClick(&form, Qt::Key_Escape);  // Esc does nothing
    QVERIFY(form.isVisible());
    QTest::mouseClick(form.Command2, Qt::LeftButton);
    QVERIFY(!form.isVisible());
    QVERIFY(!program.mainForm());
}

// QTEST_MAIN supplies main(), creates the application object and runs the private slots.
QTEST_MAIN(PasswordFormsTest)
#include "password_forms_test.moc"
