#pragma once

#include <QComboBox>

namespace hn::ui {

// Select Folder's drive list. Its own accessibility interface gives it a name of its own: Qt's
// combo box reports its current text as its name on Linux and ignores the accessible name.
class DriveList : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;
};

// Lets screen readers announce the password window as a dialog and the main window as a window,
// and read the drive list's name. Safe to call more than once; each window calls it when made.
void InstallAccessibleRoles();

}  // namespace hn::ui
