#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace hn {

// The folder catalogue: paths and their one-line comments, in file order.
// Slots are numbered from 1 to FolderCount(), as the list view numbers its rows. All texts sit in
// one buffer (a loaded file's bytes are kept as they were read), so a view returned by FolderPath
// or FolderComment lasts until the table next changes.
class FolderTable {
public:
    std::size_t FolderCount() const { return entries_.size(); }
    std::string_view FolderPath(std::size_t slot) const { return TextAt(entries_[slot - 1].path); }
    std::string_view FolderComment(std::size_t slot) const {
        return TextAt(entries_[slot - 1].comment);
    }

    // Bytes held for the texts: at least the sum of every slot's path and comment lengths.
    std::size_t TextSize() const { return text_.size(); }

    // Texts are addressed with 32 bits, which keeps each entry at 8 bytes; a table never holds
    // more text than this, and what would go beyond it is refused.
    static constexpr std::size_t kTextLimit = std::numeric_limits<std::uint32_t>::max();

    // Appends an entry; refused (table unchanged) when the data file or the table could not hold
    // it.
    Result Append(std::string_view path, std::string_view comment);
    // Replaces the comment of an existing slot; refused like Append.
    Result SetFolderComment(std::size_t slot, std::string_view comment);
    // Removes one slot; the slots after it move one lower.
    void Remove(std::size_t slot);
    void Clear();
    void Reserve(std::size_t count) { entries_.reserve(count); }

    bool operator==(const FolderTable& other) const;

private:
    friend Result ParseFolderList(std::string bytes, FolderTable& table);

    // Every text in the buffer ends at a CR or LF (or the buffer's end), which no text holds, so
    // an entry needs only where its two texts start.
    struct Entry {
        std::uint32_t path;
        std::uint32_t comment;
    };
    // The text that starts at `at`: up to the next CR or LF, or the buffer's end.
    std::string_view TextAt(std::uint32_t at) const;
    // A text to keep, with its offset when it already lies in the buffer (appending can move it).
    static constexpr std::size_t kOutside = static_cast<std::size_t>(-1);
    struct Source {
        std::string_view text;
        std::size_t offset;
    };
    Source SourceOf(std::string_view text) const;
    // Copies the text, and a line break after it, to the end of the buffer and returns where it
    // starts.
    std::uint32_t Keep(const Source& source);
    // Refused when `size` more bytes of text, and their line breaks, would go beyond kTextLimit.
    Result Room(std::size_t size) const;

    std::string text_;
    std::vector<Entry> entries_;
};

// A path or comment holding CR or LF cannot be stored in the data file's line format.
Result CheckStorable(std::string_view text, std::string_view what);

// File name of the catalogue inside the program's folder.
inline constexpr std::string_view kDataFileName = "Hn.mhn";
// Full path of the data file beside the running executable.
std::string DefaultDataFilePath();

// Empties `table` and refills it from `file`: two lines per entry (path, comment); lines end with
// CR LF, LF or CR. A file ending after a path line gives that entry an empty comment. Something
// other than a regular file, or a file beyond kReadLimit, is refused with the reason.
Result LoadFolderList(FolderTable& table, const std::string& file);
// Writes `table` to `file` atomically, every line ended by CR LF. On failure the old file is
// intact.
Result SaveFolderList(const FolderTable& table, const std::string& file);
// Creates an empty data file when there is none; leaves an existing one as it is.
Result EnsureDataFile(const std::string& file);

// The data file's bytes for `table` (what SaveFolderList writes).
std::string SerializeFolderList(const FolderTable& table);
// Parses data-file bytes into `table` (what LoadFolderList reads), keeping the bytes as its buffer.
// Bytes beyond FolderTable::kTextLimit are refused with the reason, leaving `table` empty.
Result ParseFolderList(std::string bytes, FolderTable& table);

}  // namespace hn
