#pragma once

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "ui/app_state.h"
#include "ui/look.h"

namespace hn::ui {

// Choosing the viewer password on the first start. It can be left only by Continue,
// which a successful Apply enables.
class SetPassword : public QDialog {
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

protected:
    void keyPressEvent(QKeyEvent* event) override;  // Esc does nothing
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event)
        override;  // centred on the screen   // no close box: only Continue closes

private:
    void Apply();
    void Continue();

    AppState& state_;
    bool leaving_ = false;
};

}  // namespace hn::ui
