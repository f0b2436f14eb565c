#pragma once

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "ui/app_state.h"
#include "ui/fixed_dialog.h"
#include "ui/look.h"

namespace hn::ui {

// Asks for the comment of a folder added through Add Existing Folder; Close leaves it in
// NewComment. There is no other way out.
class GetCommentsForm : public FixedDialog {
    Q_OBJECT
public:
    GetCommentsForm(AppState& state, QWidget* parent = nullptr);

    XPFrame* XPFrame201;
    QLabel* Label1;
    QLineEdit* XPText201;
    QPushButton* XPButton201;

private:
    void CloseClicked();

    AppState& state_;
};

}  // namespace hn::ui
