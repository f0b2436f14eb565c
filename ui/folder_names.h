#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <string>
#include <vector>

// Folder paths for Select Folder's list, kept as the bytes the file system holds (on Windows, in
// the ANSI code page), with '/' between levels.
namespace hn::ui::names {

// `folder` (a path as Qt gives it) made absolute and clean.
std::string Absolute(const QString& folder);
// The folders from the root down to `folder` (absolute and clean), each a whole path.
std::vector<std::string> Levels(const std::string& folder);
// The name a level shows: its last element, or the root itself.
std::string LevelName(const std::string& level);
// The names of the subfolders of `folder` exactly as stored, dot names included, in no order;
// nothing when it cannot be listed.
std::optional<std::vector<std::string>> Subfolders(const std::string& folder);
// The roots of the volumes a folder can be made on, as Qt names them ("/", "/media/usb", "C:/"),
// found without asking any of them: one may hang.
QStringList Volumes();
// `path` with the platform's own separators, as a folder is created and listed.
std::string NativeSeparators(std::string path);

}  // namespace hn::ui::names
