#include <QDesktopServices>
#include <QFileDialog>
#include <QUrl>

#include "ui/native_shell.h"

namespace hn::ui::native {

std::string BrowseForFolder(QWidget* owner) {
    return AbsoluteFolderPath(QFileDialog::getExistingDirectory(
        owner, QStringLiteral("Please select a folder:"), QString(), QFileDialog::ShowDirsOnly));
}

bool OpenFolder(QWidget*, const std::string&, const QString& absolutePath) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(absolutePath));
}

}  // namespace hn::ui::native
