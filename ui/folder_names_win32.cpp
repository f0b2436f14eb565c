/*
 * Hands every path to QDir, converting with TextToQt and TextFromQt, and keeps '/' between levels
 * until NativeSeparators turns them into backslashes for creating and listing.
 */
#include <QDir>
#include <QFileInfo>
#include <algorithm>

#include "ui/folder_names.h"
#include "ui/shell.h"

namespace hn::ui::names {

std::string Absolute(const QString& folder) {
    return TextFromQt(QDir::cleanPath(QDir(folder).absolutePath()));
}

std::vector<std::string> Levels(const std::string& folder) {
    std::vector<std::string> levels;
    // Walks upward by cleaning p + "/..", putting each level in front, so the list runs from the
    // root down; it stops at a root, or at a step that no longer changes the path, which would
    // otherwise loop for ever.
    for (QString p = TextToQt(folder); !p.isEmpty();) {
        levels.insert(levels.begin(), TextFromQt(p));
        if (QDir(p).isRoot()) break;
        const QString up = QDir::cleanPath(p + QStringLiteral("/.."));
        if (up == p) break;
        p = up;
    }
    return levels;
}

std::string LevelName(const std::string& level) {
    const QDir dir(TextToQt(level));
    // A root such as "C:/" has no last element, so it is shown whole.
    return dir.isRoot() ? level : TextFromQt(dir.dirName());
}

std::optional<std::vector<std::string>> Subfolders(const std::string& folder) {
    const QDir dir(TextToQt(folder));
    if (!dir.exists() || !dir.isReadable()) return std::nullopt;
    std::vector<std::string> names;
    for (const QString& name :
         dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
        names.push_back(TextFromQt(name));
    }
    return names;
}

QStringList Volumes() {
    QStringList roots;
    // The drive letters in use, from one call that asks no drive.
    for (const QFileInfo& drive : QDir::drives()) roots << drive.filePath();
    return roots;
}

std::string NativeSeparators(std::string path) {
    // "C:/Data" becomes "C:\Data".
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

}  // namespace hn::ui::names
