#pragma once

#include <QString>
#include <functional>
#include <string>

class QWidget;

// The platform's own folder picker and open action, behind the wrappers in ui/shell.h.
namespace hn::ui::native {

// The chosen folder as the picker names it, or empty on cancel.
QString BrowseForFolder(QWidget* owner);
// Hands an existing directory to the desktop's file browser; true when it was handed on. Made on
// the window's thread, called on any.
std::function<bool(const std::string& path)> FolderOpener(QWidget* owner);

}  // namespace hn::ui::native
