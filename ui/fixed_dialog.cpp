/*
 * Builds the program's modal fixed-size dialogs: the constructor sets the flags and the common
 * look, Esc is swallowed, and closeEvent refuses a close unless the dialog accepts any exit or
 * Leave was called; a centred dialog is centred on each show the program asks for.
 */
#include "ui/fixed_dialog.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QShowEvent>

#include "ui/look.h"

namespace hn::ui {

FixedDialog::FixedDialog(QWidget* parent, Qt::WindowFlags extraFlags, int clientWidthTw,
                         int clientHeightTw, Exit exit, Place place)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::MSWindowsFixedSizeDialogHint | extraFlags),
      exit_(exit),
      place_(place) {
    setModal(true);
    ApplyWindowLook(this, clientWidthTw, clientHeightTw);
}

void FixedDialog::Leave() {
    leaving_ = true;
    accept();
}

void FixedDialog::done(int result) {
    QDialog::done(result);
    // The keyboard goes back to the window that opened the dialog, also where no window manager
    // hands it back.
    if (QWidget* owner = parentWidget(); owner && owner->window()->isVisible()) {
        owner->window()->activateWindow();
    }
}

void FixedDialog::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void FixedDialog::closeEvent(QCloseEvent* event) {
    if (exit_ == Exit::Anyway || leaving_) {
        QDialog::closeEvent(event);
    } else {
        event->ignore();
    }
}

void FixedDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, such as restoring a minimised window,
    // so they do not re-centre the dialog.
    if (place_ == Place::Centred && !event->spontaneous()) CentreOnScreen(this);
}

}  // namespace hn::ui
