/*
 * Builds a fixed dialog with two masked password fields, an Apply button and a Continue button
 * that starts disabled. Apply compares the two entries. Only when they agree and neither is empty
 * does it keep the first entry in newPassword_ and enable Continue. Any other outcome clears both
 * fields for retyping. Continue then leaves the dialog. The destructor clears the fields and wipes
 * the kept password, so a caller must copy NewPassword() before the dialog goes.
 */
#include "ui/SetPassword.h"

#include "settings/password.h"
#include "ui/shell.h"

namespace hn::ui {

SetPassword::SetPassword(QWidget* parent)
    : FixedDialog(parent, {}, 4092, 2412, Exit::OnlyByLeave, Place::Centred) {
    setObjectName(QStringLiteral("SetPassword"));
    setWindowTitle(QStringLiteral("Set Passwords"));
    setAccessibleName(windowTitle());
    setWindowIcon(NoIcon());

    XPFrame201 = new XPFrame(this, QStringLiteral("XPFrame201"), QStringLiteral("Set Password"),
                             kFrameLilac);
    XPFrame201->setFont(NamedFont(QStringLiteral("Tahoma"), 9));
    PlaceTw(XPFrame201, 120, 120, 3852, 1692);
    // The frame has just been given Tahoma, which its children would inherit; this keeps the
    // dialog's own font so the loop below can give it back to the frame's controls, leaving Tahoma
    // on the frame's caption alone.
    const QFont controls = font();
    Label1 = MakeLabel(XPFrame201, QStringLiteral("Label1"), QStringLiteral("Enter Password"), 240,
                       360, 1572, 252);
    Text1 = MakeTextField(XPFrame201, QStringLiteral("Text1"));
    PlaceTw(Text1, 1800, 360, 1812, 288);
    Label2 = MakeLabel(XPFrame201, QStringLiteral("Label2"), QStringLiteral("Re-enter Password"),
                       240, 720, 1572, 252);
    Text2 = MakeTextField(XPFrame201, QStringLiteral("Text2"));
    PlaceTw(Text2, 1800, 720, 1812, 288);
    Command1 = MakeButton(XPFrame201, QStringLiteral("Command1"), QStringLiteral("Apply"));
    PlaceTw(Command1, 2640, 1080, 972, 372);
    for (QWidget* child : {static_cast<QWidget*>(Label1), static_cast<QWidget*>(Text1),
                           static_cast<QWidget*>(Label2), static_cast<QWidget*>(Text2),
                           static_cast<QWidget*>(Command1)}) {
        child->setFont(controls);
    }
    Command3 = MakeButton(this, QStringLiteral("Command3"), QStringLiteral("Continue"));
    PlaceTw(Command3, 1560, 1920, 972, 372);
    // Apply's success branch is the only code here that enables it, so the dialog cannot be left
    // before a password is accepted.
    Command3->setEnabled(false);

    // Webdings' glyph for "n" is a black square: show every character as one.
    const QChar square(0x25A0);
    SetMask(Text1, square);
    SetMask(Text2, square);

    Label1->setBuddy(Text1);
    Label2->setBuddy(Text2);
    setTabOrder(Text1, Text2);
    setTabOrder(Text2, Command1);
    setTabOrder(Command1, Command3);
    Text1->setFocus();

    connect(Command1, &QPushButton::clicked, this, &SetPassword::Apply);
    connect(Command3, &QPushButton::clicked, this, &SetPassword::Continue);
}

// Runs when the dialog is destroyed, so a reference taken from NewPassword() must not be used
// after this.
SetPassword::~SetPassword() {
    Text1->clear();
    Text2->clear();
    hn::WipeText(newPassword_);
}

void SetPassword::Apply() {
    const std::string first = PasswordFromQt(Text1->text());
    const std::string second = PasswordFromQt(Text2->text());
    QString failure;
    // The mismatch test comes first and compares the FoldPasswordCase forms, while the kept
    // password is `first` as typed; two empty entries count as matching here and fall to the next
    // branch.
    if (hn::FoldPasswordCase(second) != hn::FoldPasswordCase(first)) {
        failure = QStringLiteral("Passwords Do Not match. Please re-enter");
    } else if (first.empty() || second.empty()) {
        failure = QStringLiteral("Please enter a password");
    } else {
        // The previously accepted password is wiped before it is replaced, so a second successful
        // Apply leaves only the newer one.
        hn::WipeText(newPassword_);
        newPassword_ = first;
        Command3->setEnabled(true);
        ShowMessage(this, QStringLiteral("Password set"));
        return;
    }
    // Every failure clears both fields and puts the keyboard back in the first, so both entries
    // are typed again.
    ShowMessage(this, failure);
    Text1->clear();
    Text2->clear();
    Text1->setFocus();
}

void SetPassword::Continue() { Leave(); }

}  // namespace hn::ui
