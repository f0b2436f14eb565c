#pragma once

#include <QPointer>
#include <QWidget>
#include <string>

#include "catalogue/folder_table.h"

// The state the windows share: the folder table and its data
// file, NewPassword, NewComment, and the open windows for the Close and Cancel orders.
namespace hn::ui {

struct AppState {
    std::string dataFile;     // the data file Hn.mhn
    hn::FolderTable table;    // the folder table
    std::string NewPassword;  // left by SetPassword's Apply
    std::string NewComment;   // left by GetCommentsForm's Close

    // True after a save failed: the table in memory then holds changes the file lacks, and a
    // reload keeps the table instead of reading the older file back (nothing is lost).
    bool unsaved = false;

    QPointer<QWidget> folderSelect;
    QPointer<QWidget> getCommentsForm;
    QPointer<QWidget> passwordForm;
    QPointer<QWidget> setPassword;
    QPointer<QWidget> mainForm;

    // SaveFolderList of the table; on failure the reason is shown in a message box over `parent`.
    bool SaveTable(QWidget* parent);
    // Wipes NewPassword.
    void ForgetNewPassword();
};

// Closes the given windows in order (those that exist).
void CloseWindows(std::initializer_list<QPointer<QWidget>> windows);

}  // namespace hn::ui
