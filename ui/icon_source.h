#pragma once

#include <QIcon>

namespace hn::ui {

// One of the program's pictures in ui/resources, by its base name ("hidenooks", "password",
// "newfolder"): drawn from the SVG where Qt Svg is at hand, otherwise from PNGs rendered from the
// same SVG when the program is built.
QIcon ResourceIcon(const char* name);

}  // namespace hn::ui
