#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QUrl>
#include <mutex>

#include "ui/native_shell.h"
#include "ui/shell.h"

namespace hn::ui::native {

QString BrowseForFolder(QWidget* owner) {
    return QFileDialog::getExistingDirectory(owner, QStringLiteral("Please select a folder:"),
                                             PickerStartFolder(), QFileDialog::ShowDirsOnly);
}

std::function<bool(const std::string& path)> FolderOpener(QWidget*) {
    return [](const std::string& path) {
        QByteArray bytes(path.data(), static_cast<qsizetype>(path.size()));
        if (!bytes.startsWith('/')) bytes = QFile::encodeName(QDir::currentPath()) + '/' + bytes;
        // Built from the bytes, percent-encoded: a name that is not UTF-8 reaches the file manager
        // as it is on disk.
        const QUrl url =
            QUrl::fromEncoded("file://" + bytes.toPercentEncoding("/"), QUrl::StrictMode);
        // Qt finds its launcher once and keeps it: one drive's thread at a time asks.
        static std::mutex one;
        const std::lock_guard<std::mutex> lock(one);
        return QDesktopServices::openUrl(url);
    };
}

}  // namespace hn::ui::native
