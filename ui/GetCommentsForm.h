#pragma once

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <string>

#include "ui/fixed_dialog.h"
#include "ui/look.h"

namespace hn::ui {

// Asks for the comment of a folder added through Add Existing Folder; Close keeps it as
// NewComment(). There is no other way out.
class GetCommentsForm : public FixedDialog {
    Q_OBJECT
public:
    explicit GetCommentsForm(QWidget* parent = nullptr);

    // The comment as typed when Close was pressed.
    const std::string& NewComment() const { return newComment_; }

    XPFrame* XPFrame201;
    QLabel* Label1;
    QLineEdit* XPText201;
    QPushButton* XPButton201;

private:
    void CloseClicked();

    std::string newComment_;
};

}  // namespace hn::ui
