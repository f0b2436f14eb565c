// Paths are bytes in the file-name encoding; comments and passwords are UTF-8 text.
#include <QFile>

#include "common/text.h"
#include "ui/shell.h"

namespace hn::ui {

// Shown, never parsed back (common/text.h).
QString PathToQt(const std::string& path) {
    const std::string shown = ShownText(path, Escape::Bytes);
    return QString::fromUtf8(shown.data(), static_cast<qsizetype>(shown.size()));
}

std::string PathFromQt(const QString& path) { return QFile::encodeName(path).toStdString(); }

QString ShownPath(const QString& qtPath) { return qtPath; }

QString TextToQt(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string TextFromQt(const QString& text) { return text.toStdString(); }

}  // namespace hn::ui
