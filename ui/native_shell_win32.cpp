#include <QWidget>

#include "ui/native_shell.h"
#include "ui/shell32.h"

namespace hn::ui::native {

std::string BrowseForFolder(QWidget* owner) {
    const auto handle = owner ? static_cast<hn::shell::Window>(owner->winId()) : 0;
    return hn::shell::BrowseForFolder(handle);  // a drive root keeps its backslash
}

bool OpenFolder(const std::string& path) { return hn::shell::OpenFolder(0, path); }

}  // namespace hn::ui::native
