#include "ui/Password_Form.h"

#include <QApplication>
#include <QCursor>
#include <memory>
#include <string>

#include "settings/password.h"
#include "settings/scrambler.h"
#include "ui/accessibility.h"
#include "ui/background.h"
#include "ui/shell.h"
#include "ui/window_order.h"

namespace hn::ui {

Password_Form::Password_Form()
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::MSWindowsFixedSizeDialogHint) {
    InstallAccessibleRoles();
    setObjectName(QStringLiteral("Password_Form"));
    setWindowTitle(QStringLiteral("Enter Password"));
    setAccessibleName(windowTitle());
    setWindowIcon(PasswordFormIcon());
    ApplyWindowLook(this, 4332, 1692);

    XPFrame201 = new XPFrame(this, QStringLiteral("XPFrame201"), QStringLiteral("Enter Password"));
    PlaceTw(XPFrame201, 120, 120, 4092, 1452);
    Label1 = MakeLabel(XPFrame201, QStringLiteral("Label1"), QStringLiteral("Enter Password"), 240,
                       360, 1452, 252);
    Text1 = MakeTextField(XPFrame201, QStringLiteral("Text1"));
    PlaceTw(Text1, 1680, 360, 2052, 288);
    SetMask(Text1, QLatin1Char('*'));
    Label1->setBuddy(Text1);
    Command1 = MakeButton(XPFrame201, QStringLiteral("Command1"), QStringLiteral("OK"));
    PlaceTw(Command1, 720, 816, 972, 372);
    Command2 = MakeButton(XPFrame201, QStringLiteral("Command2"), QStringLiteral("Cancel"));
    PlaceTw(Command2, 2400, 816, 972, 372);

    setTabOrder(Text1, Command1);
    setTabOrder(Command1, Command2);
    Text1->setFocus();

    // Enter in Text1 is swallowed (a line edit inserts nothing for it) and runs OK.
    connect(Text1, &QLineEdit::returnPressed, this, &Password_Form::Ok);
    connect(Command1, &QPushButton::clicked, this, &Password_Form::Ok);
    connect(Command2, &QPushButton::clicked, this, &Password_Form::Cancel);

    hn::PrepareKey();
}

Password_Form::~Password_Form() {
    if (checking_) QGuiApplication::restoreOverrideCursor();
}

void Password_Form::ShowAndWait() {
    CentreOnScreen(this);
    show();
    // Without a window manager nobody else gives the new window the keyboard.
    raise();
    activateWindow();
    Text1->setFocus();
}

void Password_Form::Ok() {
    if (checking_ || admitted_) return;  // one check at a time
    checking_ = true;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);  // the check is slow on purpose
    // Off this thread, so that the window keeps drawing and answering meanwhile.
    std::string plain = PasswordFromQt(Text1->text());
    auto typed = std::make_shared<std::string>(plain);
    hn::WipeText(plain);
    RunInBackground(
        this,
        [typed] {
            const bool match = hn::CheckPassword(*typed);
            hn::WipeText(*typed);
            return match;
        },
        [this](bool match) { Checked(match); });
    emit CheckStarted();
}

void Password_Form::Checked(bool match) {
    checking_ = false;
    QGuiApplication::restoreOverrideCursor();
    if (!isVisible()) return;  // cancelled meanwhile
    if (match) {
        admitted_ = true;  // the form stays until the main window is drawn
        emit Admitted();
        Text1->clear();
        return;
    }
    Text1->clear();
    Text1->setFocus();
}

void Password_Form::Cancel() {
    CloseWindows({QStringLiteral("FolderSelect"), QStringLiteral("GetCommentsForm"),
                  QStringLiteral("MainForm"), QStringLiteral("SetPassword"),
                  QStringLiteral("Password_Form")});
}

}  // namespace hn::ui
