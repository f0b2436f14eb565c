// The program's texts (the data file, the settings, the ANSI calls of the core) are in the ANSI
// code page; Qt's local 8-bit encoding on Windows is that code page.
#include <QDir>

#include "ui/shell.h"

namespace hn::ui {

QString PathToQt(const std::string& path) { return TextToQt(path); }

std::string PathFromQt(const QString& path) { return TextFromQt(QDir::toNativeSeparators(path)); }

QString ShownPath(const QString& qtPath) { return QDir::toNativeSeparators(qtPath); }

QString TextToQt(const std::string& text) {
    return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
}

std::string TextFromQt(const QString& text) { return text.toLocal8Bit().toStdString(); }

}  // namespace hn::ui
