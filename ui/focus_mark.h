#pragma once

#include <QColor>

class QWidget;

// A focus mark that can be seen under any theme: a ring just inside the edge of whichever control
// of a window has the keyboard focus, drawn over the control, so that no geometry changes.
namespace hn::ui {

// Two pixels of dark blue: 3:1 and more against the controls' faces, fields and the background.
inline constexpr int kFocusMarkWidth = 2;
inline const QColor kFocusMarkColour{0, 0, 192};

// Marks the focused control of `window` from now on.
void ShowFocusMarks(QWidget* window);

}  // namespace hn::ui
