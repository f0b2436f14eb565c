#include "ui/program.h"

#include "app/recent_cleaning.h"
#include "settings/password.h"
#include "ui/MainForm.h"
#include "ui/Password_Form.h"
#include "ui/SetPassword.h"
#include "ui/look.h"
#include "ui/shell.h"
#include "ui/window_order.h"

namespace hn::ui {

Program::Program(hn::FolderList& list) : list_(list) {}

Program::~Program() = default;

void Program::Start() {
    password_ = std::make_unique<Password_Form>();
    connect(password_.get(), &Password_Form::Admitted, this, &Program::ShowMainForm);
    connect(password_.get(), &Password_Form::CheckStarted, this, &Program::PrepareMainForm);
    if (hn::PasswordIsSet()) {
        password_->ShowAndWait();
        UseProgramIcon();
        return;
    }
    UseProgramIcon();
    FirstStart();
}

void Program::FirstStart() {
    password_->hide();
    ShowMessage(nullptr, QStringLiteral("No Viewer password set. Please set password."));
    hn::Result stored = hn::Result::Ok();
    {
        SetPassword dialog(password_.get());
        dialog.exec();
        stored = hn::StorePassword(dialog.NewPassword());
    }
    if (!stored) {
        ShowMessage(nullptr, QStringLiteral("The password could not be stored, so the next start "
                                            "will ask for a new one.\r\n\r\n") +
                                 TextToQt(stored.reason()));
    }
    ShowMainForm();
}

// The check runs on another thread, and this one would only wait: the main window reads the list
// meanwhile, and shows nothing until the password is admitted. Made for an earlier, refused try,
// it reads the list again. Only the rows on screen get their states before it shows: on a machine
// with few processors, reading a long list during the check would only slow the check.
void Program::PrepareMainForm() {
    if (main_) {
        main_->Reload();
    } else {
        main_ = std::make_unique<MainForm>(list_, hn::DiskStates(),
                                           MainForm::FirstRead::OnScreenUntilShown);
    }
}

void Program::ShowMainForm() {
    if (!main_) main_ = std::make_unique<MainForm>(list_);
    main_->ShowCentred();
    hn::StartRecentCleaning(list_.Shared());
    CloseOnceDrawn(password_.get(), main_.get());
}

void Program::BringToFront() { ui::BringToFront({main_.get(), password_.get()}); }

}  // namespace hn::ui
