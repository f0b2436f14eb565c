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

    bool fileKnown = false;   // the data file was read or written by this run
    std::string loadProblem;  // why the last load failed

    QPointer<QWidget> folderSelect;
    QPointer<QWidget> getCommentsForm;
    QPointer<QWidget> passwordForm;
    QPointer<QWidget> setPassword;
    QPointer<QWidget> mainForm;

    // LoadFolderList into the table. A failed read leaves the table as it was, so the list shown
    // stays whole.
    bool LoadTable();
    // SaveFolderList of the table; on failure the reason is shown in a message box over `parent`.
    // A data file that exists but was never read is not replaced: that would drop its entries.
    bool SaveTable(QWidget* parent);
    // Wipes NewPassword.
    void ForgetNewPassword();
};

// Closes the given windows in order (those that exist).
void CloseWindows(std::initializer_list<QPointer<QWidget>> windows);

}  // namespace hn::ui
