/*
 * Parses the text of freedesktop recent-file records into local paths without touching any file.
 * PathOfFileUri turns a file URI into a path. ThumbnailUri walks a PNG's chunks through a reader
 * the caller supplies, looking for the Thumb::URI text. RecentDocumentPath reads the URL key of a
 * KDE .desktop entry, undoes KConfig escapes and $HOME, and hands file: URLs to PathOfFileUri.
 * Each gives nothing for input it cannot read.
 */
#include "folders/recent_formats_posix.h"

#include <cstdint>

#include "common/hex.h"

namespace hn::recent::formats {
namespace {

bool StartsWithNoCase(std::string_view text, std::string_view head) {
    if (text.size() < head.size()) return false;
    for (std::size_t i = 0; i < head.size(); ++i) {
        char c = text[i];
        // Only `text` is folded, and only ASCII letters; every caller passes a lower-case `head`.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != head[i]) return false;
    }
    return true;
}

// KConfig's escapes in a value: \s \t \n \r \\ .
std::string KConfigValue(std::string_view value) {
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        // A lone backslash at the end is kept as it is.
        if (value[i] != '\\' || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        const char next = value[++i];
        // Any other escaped character stands for itself: "\\\\" gives one backslash.
        out += next == 's'   ? ' '
               : next == 't' ? '\t'
               : next == 'n' ? '\n'
               : next == 'r' ? '\r'
                             : next;
    }
    return out;
}

// "$HOME" and "${HOME}" as `home`, "$$" as '$'; nothing for another variable.
std::optional<std::string> ExpandHome(std::string_view value, const std::string& home) {
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '$') {
            out += value[i];
        } else if (value.substr(i).starts_with("$$")) {
            out += '$', ++i;
        } else if (value.substr(i).starts_with("${HOME}")) {
            // i += 6 plus the loop's ++i passes all seven characters of "${HOME}".
            out += home, i += 6;
        } else if (value.substr(i).starts_with("$HOME") &&
                   (i + 5 == value.size() || value[i + 5] == '/')) {
            out += home, i += 4;
        } else {
            return std::nullopt;
        }
    }
    return out;
}

}  // namespace

std::optional<std::string> PathOfFileUri(std::string_view uri) {
    if (!StartsWithNoCase(uri, "file://")) return std::nullopt;
    uri.remove_prefix(7);
    const std::size_t slash = uri.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    const std::string_view host = uri.substr(0, slash);
    if (!host.empty() && !(host.size() == 9 && StartsWithNoCase(host, "localhost"))) {
        return std::nullopt;
    }
    uri.remove_prefix(slash);
    // A query or fragment is not part of the path.
    uri = uri.substr(0, uri.find_first_of("?#"));
    std::string path;
    for (std::size_t i = 0; i < uri.size(); ++i) {
        if (uri[i] != '%') {
            path += uri[i];
            continue;
        }
        // '%' needs two characters after it, so a trailing "%2" fails.
        if (i + 2 >= uri.size()) return std::nullopt;
        const int high = HexDigitValue(uri[i + 1]), low = HexDigitValue(uri[i + 2]);
        // "%20" gives 2*16 + 0 = 32, a space; "%00" is refused because a path holds no NUL.
        if (high < 0 || low < 0 || (high == 0 && low == 0)) return std::nullopt;
        path += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return path;
}

std::optional<std::string> ThumbnailUri(const ReadAt& read) {
    static constexpr std::string_view kSignature = "\x89PNG\r\n\x1a\n";
    static constexpr std::string_view kKey = "Thumb::URI";
    static constexpr std::uint32_t kLargestText = 64 * 1024;
    if (read(0, 8) != kSignature) return std::nullopt;
    std::size_t offset = 8;
    // At most 64 chunks are looked at, which bounds the work on a malformed file.
    for (int chunk = 0; chunk < 64; ++chunk) {
        const std::string_view head = read(offset, 8);
        if (head.size() != 8) return std::nullopt;
        std::uint32_t length = 0;
        for (int i = 0; i < 4; ++i) {
            // The chunk length is four big-endian bytes, followed by the four-byte type.
            length = (length << 8) | static_cast<unsigned char>(head[static_cast<std::size_t>(i)]);
        }
        const std::string_view type = head.substr(4);
        if (type == "IDAT" || type == "IEND") return std::nullopt;
        // The length must exceed the key's length so that the NUL after the key exists; 64 KiB is
        // the cap.
        if (type == "tEXt" && length > kKey.size() && length <= kLargestText) {
            const std::string_view data = read(offset + 8, length);
            if (data.size() == length && data.starts_with(kKey) && data[kKey.size()] == '\0') {
                return std::string(data.substr(kKey.size() + 1));
            }
        }
        // 12 covers the length, the type and the CRC around the data.
        offset += std::size_t{12} + length;
    }
    return std::nullopt;
}

std::optional<std::string> RecentDocumentPath(std::string_view desktop, const std::string& home) {
    bool inEntry = false;
    std::optional<std::string> found;
    while (!desktop.empty()) {
        const std::size_t newline = desktop.find('\n');
        std::string_view line = desktop.substr(0, newline);
        desktop.remove_prefix(newline == std::string_view::npos ? desktop.size() : newline + 1);
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (line.starts_with('[')) {
            // A section header switches sections; only keys inside [Desktop Entry] are read.
            inEntry = line == "[Desktop Entry]";
            continue;
        }
        if (!inEntry) continue;
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        std::string_view key = line.substr(0, equals);
        while (key.ends_with(' ')) key.remove_suffix(1);
        if (key != "URL" && key != "URL[$e]") continue;
        std::string_view raw = line.substr(equals + 1);
        while (raw.starts_with(' ')) raw.remove_prefix(1);
        std::optional<std::string> value = KConfigValue(raw);
        if (key == "URL[$e]") value = ExpandHome(*value, home);
        // A value whose variables cannot be expanded gives nothing for the whole file, even if an
        // earlier key was found.
        if (!value) return std::nullopt;
        if (StartsWithNoCase(*value, "file:")) {
            value = PathOfFileUri(*value);
        } else if (!value->starts_with('/')) {
            value.reset();
        }
        // A later URL key overrides an earlier one; a value that is neither a file URI nor an
        // absolute path leaves nothing.
        found = std::move(value);
    }
    return found;
}

}  // namespace hn::recent::formats
