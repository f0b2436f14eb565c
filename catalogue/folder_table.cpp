#include "catalogue/folder_table.h"

#include <bit>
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
    entries_.push_back({pathAt, commentAt, path.size(), comment.size()});
    return Result::Ok();
}

Result FolderTable::SetFolderComment(std::size_t slot, std::string_view comment) {
    if (auto r = CheckStorable(comment, "The comment"); !r) return r;
    const std::size_t at = Keep(SourceOf(comment));
    entries_[slot - 1].comment = at;
    entries_[slot - 1].commentLength = comment.size();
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

namespace {

// The first CR or LF at or after `p`, or `end`. Eight bytes are tested at a time: a byte equal to
// CR or LF becomes zero after the xor, and the subtraction trick marks the first zero byte.
const char* FindLineBreak(const char* p, const char* end) {
    constexpr std::uint64_t kOnes = 0x0101010101010101u;
    constexpr std::uint64_t kHighs = 0x8080808080808080u;
    for (; end - p >= 8; p += 8) {
        std::uint64_t word;
        std::memcpy(&word, p, sizeof word);
        const std::uint64_t cr = word ^ (kOnes * '\r');
        const std::uint64_t lf = word ^ (kOnes * '\n');
        const std::uint64_t hits = ((cr - kOnes) & ~cr & kHighs) | ((lf - kOnes) & ~lf & kHighs);
        if (hits != 0) {
            if constexpr (std::endian::native == std::endian::little) {
                return p + std::countr_zero(hits) / 8;
            }
            break;  // the scalar loop below finds it
        }
    }
    while (p < end && *p != '\r' && *p != '\n') ++p;
    return p;
}

}  // namespace

void ParseFolderList(std::string bytes, FolderTable& table) {
    table.Clear();
    table.text_ = std::move(bytes);
    const char* const begin = table.text_.data();
    const char* const end = begin + table.text_.size();
    const char* p = begin;
    // Lines end at CR LF, LF or CR; one pass over the bytes finds them all.
    auto nextLine = [&](std::size_t& start, std::size_t& length) {
        const char* lineEnd = FindLineBreak(p, end);
        start = static_cast<std::size_t>(p - begin);
        length = static_cast<std::size_t>(lineEnd - p);
        p = lineEnd;
        if (p < end && *p++ == '\r' && p < end && *p == '\n') ++p;
    };
    while (p < end) {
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
