#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// The freedesktop formats that name recently used files, read as text: nothing here touches a
// file. Whatever cannot be understood gives nothing, so the caller leaves it as it is.
namespace hn::recent::formats {

// The local path a file URI names ("file:///a%20b" or "file://localhost/a%20b" give "/a b");
// nothing for another scheme or host, or a broken escape.
std::optional<std::string> PathOfFileUri(std::string_view uri);

// recently-used.xbel without the bookmarks whose file path `drop` accepts; every other byte stays.
// Nothing when the text is not a whole, well-formed document with an xbel root.
struct Stripped {
    std::string bytes;
    std::size_t removed = 0;
};
std::optional<Stripped> StripBookmarks(std::string_view xbel,
                                       const std::function<bool(const std::string& path)>& drop);

// The Thumb::URI text of a PNG thumbnail, from the chunks before its image data. `read(offset,
// size)` gives the file's bytes there (fewer at its end).
using ReadAt = std::function<std::string_view(std::size_t offset, std::size_t size)>;
std::optional<std::string> ThumbnailUri(const ReadAt& read);

// The local path a KDE RecentDocuments entry points to: its URL key in [Desktop Entry], with
// KConfig's escapes and "$HOME" undone (`home` stands for it).
std::optional<std::string> RecentDocumentPath(std::string_view desktop, const std::string& home);

}  // namespace hn::recent::formats
