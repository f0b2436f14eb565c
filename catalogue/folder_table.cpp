#include "catalogue/folder_table.h"

#include "common/platform_files.h"

namespace hn {

Result CheckStorable(std::string_view text, std::string_view what) {
    if (text.find_first_of("\r\n") != std::string_view::npos) {
        return Result::Fail(std::string(what) +
                            " contains a line break, which the folder list cannot store.");
    }
    return Result::Ok();
}

Result FolderTable::Append(std::string path, std::string comment) {
    if (auto r = CheckStorable(path, "The folder path"); !r) return r;
    if (auto r = CheckStorable(comment, "The comment"); !r) return r;
    entries_.push_back({std::move(path), std::move(comment)});
    return Result::Ok();
}

Result FolderTable::SetFolderComment(std::size_t slot, std::string comment) {
    if (auto r = CheckStorable(comment, "The comment"); !r) return r;
    entries_[slot - 1].comment = std::move(comment);
    return Result::Ok();
}

void FolderTable::Remove(std::size_t slot) {
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(slot - 1));
}

std::string DefaultDataFilePath() {
    return ProgramFolder() + PathSeparator() + std::string(kDataFileName);
}

namespace {

// Reads one line starting at `pos`; a line ends at CR LF, CR or LF, or at the end of the bytes.
std::string_view NextLine(std::string_view bytes, std::size_t& pos) {
    const std::size_t start = pos;
    // A plain loop: find_first_of looks every byte up in the set, several times slower.
    std::size_t end = start;
    while (end < bytes.size() && bytes[end] != '\r' && bytes[end] != '\n') ++end;
    if (end == bytes.size()) {
        pos = end;
        return bytes.substr(start);
    }
    pos = end + 1;
    if (bytes[end] == '\r' && pos < bytes.size() && bytes[pos] == '\n') ++pos;
    return bytes.substr(start, end - start);
}

}  // namespace

void ParseFolderList(std::string_view bytes, FolderTable& table) {
    table.Clear();
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        // A line never holds CR or LF, so there is nothing to check.
        const std::string_view path = NextLine(bytes, pos);
        const std::string_view comment = NextLine(bytes, pos);
        table.entries_.push_back({std::string(path), std::string(comment)});
    }
}

std::string SerializeFolderList(const FolderTable& table) {
    std::size_t size = 0;
    for (std::size_t i = 1; i <= table.FolderCount(); ++i) {
        size += table.FolderPath(i).size() + table.FolderComment(i).size() + 4;
    }
    std::string bytes;
    bytes.reserve(size);
    for (std::size_t i = 1; i <= table.FolderCount(); ++i) {
        bytes += table.FolderPath(i);
        bytes += "\r\n";
        bytes += table.FolderComment(i);
        bytes += "\r\n";
    }
    return bytes;
}

Result LoadFolderList(FolderTable& table, const std::string& file) {
    table.Clear();
    std::string reason;
    const auto bytes = ReadWholeFile(file, &reason);
    if (!bytes) return Result::Fail(reason);
    ParseFolderList(*bytes, table);
    return Result::Ok();
}

Result SaveFolderList(const FolderTable& table, const std::string& file) {
    return WriteFileAtomically(file, SerializeFolderList(table));
}

Result EnsureDataFile(const std::string& file) { return CreateFileIfMissing(file); }

}  // namespace hn
