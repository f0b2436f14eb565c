#include "catalogue/folder_table.h"

#include <cstring>

#include "common/platform_files.h"

namespace hn {

Result CheckStorable(std::string_view text, std::string_view what) {
    if (text.find_first_of("\r\n") != std::string_view::npos) {
        return Result::Fail(std::string(what) +
                            " contains a line break, which the folder list cannot store.");
    }
    return Result::Ok();
}

FolderTable::Source FolderTable::SourceOf(std::string_view text) const {
    const bool inside =
        !text.empty() && text.data() >= text_.data() && text.data() < text_.data() + text_.size();
    return {text, inside ? static_cast<std::size_t>(text.data() - text_.data()) : kOutside};
}

std::size_t FolderTable::Keep(const Source& source) {
    const std::size_t at = text_.size();
    if (source.offset == kOutside) {
        text_.append(source.text);
    } else {
        text_.append(text_, source.offset, source.text.size());
    }
    return at;
}

Result FolderTable::Append(std::string_view path, std::string_view comment) {
    if (auto r = CheckStorable(path, "The folder path"); !r) return r;
    if (auto r = CheckStorable(comment, "The comment"); !r) return r;
    // Either text may be a view into the buffer, which the first append can move.
    const Source pathSource = SourceOf(path);
    const Source commentSource = SourceOf(comment);
    const std::size_t pathAt = Keep(pathSource);
    const std::size_t commentAt = Keep(commentSource);
    entries_.push_back({pathAt, commentAt, static_cast<std::uint32_t>(path.size()),
                        static_cast<std::uint32_t>(comment.size())});
    return Result::Ok();
}

Result FolderTable::SetFolderComment(std::size_t slot, std::string_view comment) {
    if (auto r = CheckStorable(comment, "The comment"); !r) return r;
    const std::size_t at = Keep(SourceOf(comment));
    entries_[slot - 1].comment = at;
    entries_[slot - 1].commentLength = static_cast<std::uint32_t>(comment.size());
    return Result::Ok();
}

void FolderTable::Remove(std::size_t slot) {
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(slot - 1));
}

void FolderTable::Clear() {
    entries_.clear();
    text_.clear();
}

bool FolderTable::operator==(const FolderTable& other) const {
    if (FolderCount() != other.FolderCount()) return false;
    for (std::size_t i = 1; i <= FolderCount(); ++i) {
        if (FolderPath(i) != other.FolderPath(i) || FolderComment(i) != other.FolderComment(i)) {
            return false;
        }
    }
    return true;
}

std::string DefaultDataFilePath() {
    return ProgramFolder() + PathSeparator() + std::string(kDataFileName);
}

void ParseFolderList(std::string bytes, FolderTable& table) {
    table.Clear();
    table.text_ = std::move(bytes);
    const std::string_view text = table.text_;
    const std::size_t size = text.size();
    // Lines end at CR LF, LF or CR. memchr finds line feeds quickly; the next one is remembered,
    // so a file with CR alone is still read in one pass.
    std::size_t nextLf = std::string_view::npos;
    std::size_t pos = 0;
    auto nextLine = [&](std::size_t& start, std::uint32_t& length) {
        start = pos;
        if (nextLf == std::string_view::npos || nextLf < pos) {
            const void* lf = std::memchr(text.data() + pos, '\n', size - pos);
            nextLf =
                lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - text.data()) : size;
        }
        const void* cr = std::memchr(text.data() + pos, '\r', nextLf - pos);
        std::size_t end;
        if (cr) {
            end = static_cast<std::size_t>(static_cast<const char*>(cr) - text.data());
            pos = end + 1 < size && text[end + 1] == '\n' ? end + 2 : end + 1;
        } else {
            end = nextLf;
            pos = end < size ? end + 1 : size;
        }
        length = static_cast<std::uint32_t>(end - start);
    };
    while (pos < size) {
        FolderTable::Entry entry{};
        nextLine(entry.path, entry.pathLength);
        nextLine(entry.comment, entry.commentLength);
        table.entries_.push_back(entry);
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
    auto bytes = ReadWholeFile(file, &reason);
    if (!bytes) return Result::Fail(reason);
    ParseFolderList(std::move(*bytes), table);  // the table keeps the bytes as read
    return Result::Ok();
}

Result SaveFolderList(const FolderTable& table, const std::string& file) {
    return WriteFileAtomically(file, SerializeFolderList(table));
}

Result EnsureDataFile(const std::string& file) { return CreateFileIfMissing(file); }

}  // namespace hn
