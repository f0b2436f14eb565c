#pragma once

#include <QStringList>

class QWidget;

namespace hn::ui {

// Closes the program's open windows named (by object name) in `order`, one after the other.
void CloseWindows(const QStringList& order);

// Brings the program's frontmost window to the front: an open dialog, else the first visible of
// `windows`.
void BringToFront(std::initializer_list<QWidget*> windows);

// Closes `leaving` once `coming`, just shown, has been drawn; at once when `coming` is not shown.
// Under Wine without a window manager hiding a window waits two seconds for one, which would
// otherwise keep the new window from being drawn meanwhile.
void CloseOnceDrawn(QWidget* leaving, QWidget* coming);

}  // namespace hn::ui
