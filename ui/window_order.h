#pragma once

#include <QStringList>

class QWidget;

namespace hn::ui {

// Closes the program's open windows named (by object name) in `order`, one after the other.
void CloseWindows(const QStringList& order);

// Brings the program's frontmost window to the front: an open dialog, else the first visible of
// `windows`.
void BringToFront(std::initializer_list<QWidget*> windows);

}  // namespace hn::ui
