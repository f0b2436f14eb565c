#pragma once

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <string>

#include "ui/fixed_dialog.h"
#include "ui/look.h"

namespace hn::ui {

// Choosing the viewer password on the first start. It can be left only by Continue,
// which a successful Apply enables.
class SetPassword : public FixedDialog {
    Q_OBJECT
public:
    explicit SetPassword(QWidget* parent = nullptr);
    ~SetPassword() override;

    // The password last accepted by Apply, as typed; empty until then. Wiped with the dialog.
    const std::string& NewPassword() const { return newPassword_; }

    XPFrame* XPFrame201;
    QLabel* Label1;
    QLineEdit* Text1;
    QLabel* Label2;
    QLineEdit* Text2;
    QPushButton* Command1;
    QPushButton* Command3;

private:
    void Apply();
    void Continue();

    std::string newPassword_;
};

}  // namespace hn::ui
