/*
 * Works on the file system's bytes throughout: QFile::encodeName turns Qt's paths into local bytes
 * and decodeName turns volume roots back, so a name that is not valid text still reaches listing
 * and creation unchanged. Paths already use '/', the native separator here.
 */
#include <dirent.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <memory>

#include "folders/mounts.h"
#include "ui/folder_names.h"

namespace hn::ui::names {

std::string Absolute(const QString& folder) {
    return QFile::encodeName(QDir::cleanPath(QDir(folder).absolutePath())).toStdString();
}

std::vector<std::string> Levels(const std::string& folder) {
    // Each '/' after the first character ends a level: "/usr/lib" gives "/", then "/usr" in the
    // loop, then the whole "/usr/lib" after it. The root alone gives only "/".
    std::vector<std::string> levels{"/"};
    for (std::size_t slash = folder.find('/', 1); slash != std::string::npos;
         slash = folder.find('/', slash + 1)) {
        levels.push_back(folder.substr(0, slash));
    }
    if (folder.size() > 1) levels.push_back(folder);
    return levels;
}

std::string LevelName(const std::string& level) {
    if (level == "/") return level;
    // The text after the last '/': "/usr/lib" shows as "lib".
    return level.substr(level.rfind('/') + 1);
}

// Read with readdir rather than Qt's listing, which drops names that are not UTF-8.
std::optional<std::vector<std::string>> Subfolders(const std::string& folder) {
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
    if (!dir) return std::nullopt;
    // The root already ends in '/', so it is not doubled when a name is appended.
    const std::string base = folder.back() == '/' ? folder : folder + '/';
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        // stat follows links; an entry it cannot read, such as a broken link, is left out and the
        // listing goes on.
        struct stat st {};
        // A link to a folder is listed as a folder, as it is entered.
        if (::stat((base + name).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) names.push_back(name);
    }
    return names;
}

QStringList Volumes() {
    QStringList roots;
    for (const std::string& point : hn::attr::Mounts::Current().Volumes()) {
        roots << QFile::decodeName(QByteArray::fromStdString(point));
    }
    return roots;
}

// '/' is already the separator, so the path comes back unchanged.
std::string NativeSeparators(std::string path) { return path; }

}  // namespace hn::ui::names
