#pragma once

#include <QObject>
#include <memory>

#include "app/folder_list.h"

namespace hn::ui {

class MainForm;
class Password_Form;

// The program's start: the password window, or on the first start the choice of a password, then
// the main window over the user's folder list.
class Program : public QObject {
    Q_OBJECT
public:
    explicit Program(hn::FolderList& list);
    ~Program() override;

    // Opens Password_Form; with no stored password runs the first start instead.
    void Start();
    // A later start asked for the window.
    void BringToFront();

    Password_Form* passwordForm() const { return password_.get(); }
    MainForm* mainForm() const { return main_.get(); }

private:
    void FirstStart();
    void ShowMainForm();
    // Makes the main window, hidden, while a password is being checked.
    void PrepareMainForm();

    hn::FolderList& list_;
    std::unique_ptr<Password_Form> password_;
    std::unique_ptr<MainForm> main_;
};

}  // namespace hn::ui
