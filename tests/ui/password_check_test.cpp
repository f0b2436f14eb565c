// The password check runs off the window's thread: the window stays live while it runs, and
// Cancel does not wait for it.
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "settings/password.h"
#include "tests/ui/ui_test_support.h"
#include "ui/Password_Form.h"
#include "ui/program.h"

using hn::test::kCheckMs;
using hn::test::UiSandbox;
using hn::ui::Password_Form;
using hn::ui::Program;

class PasswordCheckTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void windowStaysLiveWhileChecking();
    void cancelWhileChecking();
};

namespace {

// Counts the paints of a widget.
class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

bool Checking() { return QGuiApplication::overrideCursor() != nullptr; }

}  // namespace

// The check runs off the window's thread: timers fire and the window repaints until the answer
// comes, and OK pressed again meanwhile starts no second check.
void PasswordCheckTest::windowStaysLiveWhileChecking() {
    UiSandbox box;
    QVERIFY(hn::StorePassword("Opal").ok());
    Program program(box.list);
    program.Start();
    Password_Form& form = *program.passwordForm();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    PaintCounter counter;
    form.Text1->installEventFilter(&counter);
    int ticks = 0;
    int paints = 0;
    QTimer timer;
    connect(&timer, &QTimer::timeout, [&] {
        if (!Checking()) return;
        ++ticks;
        paints = counter.paints;
        form.Text1->update();
    });
    timer.start(5);
    form.Text1->setText(QStringLiteral("wrong"));
    QTest::keyClick(form.Text1, Qt::Key_Return);
    QVERIFY(Checking());
    counter.paints = 0;
    form.Text1->setText(QStringLiteral("Opal"));
    QTest::keyClick(form.Text1, Qt::Key_Return);
    QTest::mouseClick(form.Command1, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!Checking(), kCheckMs);
    QVERIFY2(ticks >= 2, qPrintable(QStringLiteral("%1 ticks").arg(ticks)));
    QVERIFY2(paints >= 1, qPrintable(QStringLiteral("%1 paints").arg(paints)));
    // The answer is the first check's: a second one would have admitted "Opal".
    QVERIFY(form.Text1->text().isEmpty());
    QVERIFY(form.isVisible());
    QVERIFY(!hn::test::MainFormShown(program));
}

// Cancel answers at once, even with the check still running; the late answer opens nothing,
// and a window destroyed before its answer does not wait for it.
void PasswordCheckTest::cancelWhileChecking() {
    UiSandbox box;
    QVERIFY(hn::StorePassword("Opal").ok());
    {
        Program program(box.list);
        program.Start();
        Password_Form& form = *program.passwordForm();
        form.Text1->setText(QStringLiteral("opal"));
        QTest::keyClick(form.Text1, Qt::Key_Return);
        QVERIFY(Checking());
        QTest::mouseClick(form.Command2, Qt::LeftButton);
        QVERIFY(!form.isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!Checking(), kCheckMs);
        QVERIFY(!hn::test::MainFormShown(program));
    }
    {
        Program program(box.list);
        program.Start();
        Password_Form& form = *program.passwordForm();
        form.Text1->setText(QStringLiteral("opal"));
        QTest::keyClick(form.Text1, Qt::Key_Return);
        QVERIFY(Checking());
    }
    QVERIFY(!Checking());  // the window went at once, its wait cursor with it
    // Its answer, once it comes, finds no window and is dropped.
    QTest::qWait(1000);
    for (QWidget* window : QApplication::topLevelWidgets()) QVERIFY(window->isHidden());
}

QTEST_MAIN(PasswordCheckTest)
#include "password_check_test.moc"
