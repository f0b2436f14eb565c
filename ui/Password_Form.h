#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>
#include <memory>

#include "ui/app_state.h"
#include "ui/look.h"

namespace hn::ui {

class MainForm;

// The password window, the program's start.
class Password_Form : public QWidget {
    Q_OBJECT
public:
    explicit Password_Form(AppState& state);
    ~Password_Form() override;

    // Opening the window: with a stored password, show it and wait; otherwise the first start
    // (SetPassword, store, MainForm), with this window hidden.
    void Start();
    MainForm* mainForm() const { return main_.get(); }

    XPFrame* XPFrame201;
    QLabel* Label1;
    QLineEdit* Text1;
    QPushButton* Command1;
    QPushButton* Command2;

private:
    void FirstStart();
    void Ok();
    void Cancel();
    void ShowMainForm();

    AppState& state_;
    std::unique_ptr<MainForm> main_;
};

}  // namespace hn::ui
