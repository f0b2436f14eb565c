/*
 * Loads and saves the shared folder table against dataFile. It records whether this run has read
 * or written the file, and whether memory holds changes the file lacks. CloseWindows closes the
 * tracked windows that still exist.
 */
#include "ui/app_state.h"

#include <QFileInfo>

#include "settings/password.h"
#include "ui/shell.h"

namespace hn::ui {

bool AppState::LoadTable() {
    hn::FolderTable loaded;
    const hn::Result read = hn::LoadFolderList(loaded, dataFile);
    if (!read) {
        // Kept for SaveTable's message when it refuses to overwrite the file.
        loadProblem = read.reason();
        return false;
    }
    table = std::move(loaded);
    fileKnown = true;
    loadProblem.clear();
    return true;
}

bool AppState::SaveTable(QWidget* parent) {
    // For example, a file that exists but failed to load blocks the save; when no file exists, the
    // save goes ahead and writes it.
    if (!fileKnown && QFileInfo::exists(PathToQt(dataFile))) {
        unsaved = true;
        ShowMessage(parent, QStringLiteral("The folder list could not be read, so it is not "
                                           "replaced. The change is kept in this window.\r\n\r\n") +
                                TextToQt(loadProblem));
        return false;
    }
    const hn::Result saved = hn::SaveFolderList(table, dataFile);
    if (saved) {
        unsaved = false;
        fileKnown = true;
        return true;
    }
    unsaved = true;
    ShowMessage(parent, QStringLiteral("The folder list could not be saved. It is kept in this "
                                       "window, and the next change saves it again.\r\n\r\n") +
                            TextToQt(saved.reason()));
    return false;
}

void AppState::ForgetNewPassword() { hn::WipeText(NewPassword); }

void CloseWindows(std::initializer_list<QPointer<QWidget>> windows) {
    for (const QPointer<QWidget>& window : windows) {
        // A QPointer turns null once its widget is destroyed, so windows already deleted are
        // skipped.
        if (window) window->close();
    }
}

}  // namespace hn::ui
