#include <QWidget>

#include "ui/native_shell.h"
#include "ui/shell32.h"

namespace hn::ui::native {

QString BrowseForFolder(QWidget* owner) {
    const auto handle = owner ? static_cast<hn::shell::Window>(owner->winId()) : 0;
    return QString::fromStdString(hn::shell::BrowseForFolder(handle));
}

// The shell's windows (its errors, say) belong to the program's window.
std::function<bool(const std::string& path)> FolderOpener(QWidget* owner) {
    const auto handle = owner ? static_cast<hn::shell::Window>(owner->window()->winId()) : 0;
    return [handle](const std::string& path) { return hn::shell::OpenFolder(handle, path); };
}

}  // namespace hn::ui::native
