#pragma once

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "ui/app_state.h"
#include "ui/fixed_dialog.h"
#include "ui/look.h"

namespace hn::ui {

// Choosing the viewer password on the first start. It can be left only by Continue,
// which a successful Apply enables.
class SetPassword : public FixedDialog {
    Q_OBJECT
public:
    SetPassword(AppState& state, QWidget* parent = nullptr);
    ~SetPassword() override;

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

    AppState& state_;
};

}  // namespace hn::ui
