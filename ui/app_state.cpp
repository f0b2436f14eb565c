#include "ui/app_state.h"

#include "settings/password.h"
#include "ui/shell.h"

namespace hn::ui {

bool AppState::SaveTable(QWidget* parent) {
    const hn::Result saved = hn::SaveFolderList(table, dataFile);
    if (saved) {
        unsaved = false;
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
        if (window) window->close();
    }
}

}  // namespace hn::ui
