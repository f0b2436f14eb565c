#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace hn {

// The folder catalogue: paths and their one-line comments, in file order.
// Slots are numbered from 1 to FolderCount(), as the list view numbers its rows.
class FolderTable {
public:
    std::size_t FolderCount() const { return entries_.size(); }
    const std::string& FolderPath(std::size_t slot) const { return entries_[slot - 1].path; }
    const std::string& FolderComment(std::size_t slot) const { return entries_[slot - 1].comment; }

    // Appends an entry; refused (table unchanged) when the data file could not hold it.
    Result Append(std::string path, std::string comment);
    // Replaces the comment of an existing slot; refused like Append.
    Result SetFolderComment(std::size_t slot, std::string comment);
    // Removes one slot; the slots after it move one lower.
    void Remove(std::size_t slot);
    void Clear() { entries_.clear(); }
    void Reserve(std::size_t count) { entries_.reserve(count); }

    bool operator==(const FolderTable&) const = default;

private:
    friend void ParseFolderList(std::string_view bytes, FolderTable& table);

    struct Entry {
        std::string path;
        std::string comment;
        bool operator==(const Entry&) const = default;
    };
    std::vector<Entry> entries_;
};

// A path or comment holding CR or LF cannot be stored in the data file's line format.
Result CheckStorable(std::string_view text, std::string_view what);

// File name of the catalogue inside the program's folder.
inline constexpr std::string_view kDataFileName = "Hn.mhn";
// Full path of the data file beside the running executable.
std::string DefaultDataFilePath();

// Empties `table` and refills it from `file`: two lines per entry (path, comment); lines end with
// CR LF, LF or CR. A file ending after a path line gives that entry an empty comment.
Result LoadFolderList(FolderTable& table, const std::string& file);
// Writes `table` to `file` atomically, every line ended by CR LF. On failure the old file is
// intact.
Result SaveFolderList(const FolderTable& table, const std::string& file);
// Creates an empty data file when there is none; leaves an existing one as it is.
Result EnsureDataFile(const std::string& file);

// The data file's bytes for `table` (what SaveFolderList writes).
std::string SerializeFolderList(const FolderTable& table);
// Parses data-file bytes into `table` (what LoadFolderList reads).
void ParseFolderList(std::string_view bytes, FolderTable& table);

}  // namespace hn
