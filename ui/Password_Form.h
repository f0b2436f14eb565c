#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

#include "ui/look.h"

namespace hn::ui {

// The password window, the program's start: it admits whoever types the stored password.
class Password_Form : public QWidget {
    Q_OBJECT
public:
    Password_Form();
    ~Password_Form() override;

    // Shown centred, waiting for the password.
    void ShowAndWait();

    XPFrame* XPFrame201;
    QLabel* Label1;
    QLineEdit* Text1;
    QPushButton* Command1;
    QPushButton* Command2;

signals:
    // The password typed was the stored one; the window closes once this is handled.
    void Admitted();
    // A typed password is being checked; Admitted follows if it matches.
    void CheckStarted();

private:
    // Starts the check of what is typed; its answer comes back to Checked.
    void Ok();
    void Checked(bool match);
    void Cancel();

    bool checking_ = false;
    bool admitted_ = false;  // the right password: no more checks
};

}  // namespace hn::ui
