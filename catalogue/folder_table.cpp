#include "catalogue/folder_table.h"

#include <bit>
#include <cstring>

#include "common/own_files.h"
#include "common/platform_files.h"

namespace hn {
namespace {

constexpr bool kLittleEndian = std::endian::native == std::endian::little;
constexpr std::uint64_t kOnes = 0x0101010101010101u;

// The high bit of each byte of `x` that is zero, and of no other byte.
constexpr std::uint64_t ZeroBytes(std::uint64_t x) {
    constexpr std::uint64_t kLows = 0x7f7f7f7f7f7f7f7fu;
    return ~(((x & kLows) + kLows) | x | kLows);
}

struct LineBreaks {
    std::uint64_t cr;
    std::uint64_t lf;
};

// The CRs and LFs among the eight bytes at `data`, as ZeroBytes marks them.
LineBreaks LineBreaksAt(const char* data) {
    std::uint64_t word;
    std::memcpy(&word, data, sizeof word);
    return {ZeroBytes(word ^ (kOnes * '\r')), ZeroBytes(word ^ (kOnes * '\n'))};
}

// Calls `visit(next)` for every line break of `text`, in order, in one pass, where `next` is where
// the following line starts. A break is CR LF, LF or CR.
template <typename Visit>
void ForEachLineStart(std::string_view text, Visit visit) {
    const char* const data = text.data();
    const std::size_t size = text.size();
    std::size_t i = 0;
    if constexpr (kLittleEndian) {
        // Eight bytes at a time. A break ends at every LF and at every CR that no LF follows.
        for (; i + 8 <= size; i += 8) {
            const LineBreaks breaks = LineBreaksAt(data + i);
            std::uint64_t ends = breaks.lf | (breaks.cr & ~(breaks.lf >> 8));
            // A CR in the last byte is followed by the next word's first.
            if ((breaks.cr >> 63) != 0 && i + 8 < size && data[i + 8] == '\n') {
                ends &= ~(std::uint64_t{1} << 63);
            }
            for (; ends != 0; ends &= ends - 1) {
                visit(i + static_cast<std::size_t>(std::countr_zero(ends)) / 8 + 1);
            }
        }
    }
    for (; i < size; ++i) {
        const char c = data[i];
        if (c == '\n' || (c == '\r' && (i + 1 == size || data[i + 1] != '\n'))) visit(i + 1);
    }
}

}  // namespace

static_assert(kReadLimit <= FolderTable::kTextLimit, "every readable data file must fit a table");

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

std::string_view FolderTable::TextAt(std::uint32_t at) const {
    const char* const start = text_.data() + at;
    const std::size_t room = text_.size() - at;
    std::size_t length = 0;
    if constexpr (kLittleEndian) {
        for (; length + 8 <= room; length += 8) {
            const LineBreaks breaks = LineBreaksAt(start + length);
            if (const std::uint64_t any = breaks.cr | breaks.lf; any != 0) {
                return {start, length + static_cast<std::size_t>(std::countr_zero(any)) / 8};
            }
        }
    }
    while (length < room && start[length] != '\r' && start[length] != '\n') ++length;
    return {start, length};
}

Result FolderTable::Room(std::size_t size) const {
    // Two texts at most, each with its line break, and one after a loaded last line.
    constexpr std::size_t kBreaks = 3;
    if (text_.size() > kTextLimit - kBreaks || size > kTextLimit - kBreaks - text_.size()) {
        return Result::Fail("The folder list is too large to hold any more text.");
    }
    return Result::Ok();
}

std::uint32_t FolderTable::Keep(const Source& source) {
    // A loaded file's last line may end with the buffer; it must not run on into this text.
    if (!text_.empty() && text_.back() != '\r' && text_.back() != '\n') text_ += '\n';
    const auto at = static_cast<std::uint32_t>(text_.size());
    if (source.offset == kOutside) {
        text_.append(source.text);
    } else {
        text_.append(text_, source.offset, source.text.size());
    }
    text_ += '\n';
    return at;
}

Result FolderTable::Append(std::string_view path, std::string_view comment) {
    if (auto r = CheckStorable(path, "The folder path"); !r) return r;
    if (auto r = CheckStorable(comment, "The comment"); !r) return r;
    if (auto r = Room(path.size() + comment.size()); !r) return r;
    // Either text may be a view into the buffer, which the first append can move.
    const Source pathSource = SourceOf(path);
    const Source commentSource = SourceOf(comment);
    const std::uint32_t pathAt = Keep(pathSource);
    const std::uint32_t commentAt = Keep(commentSource);
    entries_.push_back({pathAt, commentAt});
    return Result::Ok();
}

Result FolderTable::SetFolderComment(std::size_t slot, std::string_view comment) {
    if (auto r = CheckStorable(comment, "The comment"); !r) return r;
    if (auto r = Room(comment.size()); !r) return r;
    entries_[slot - 1].comment = Keep(SourceOf(comment));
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

Result ParseFolderList(std::string bytes, FolderTable& table) {
    table.Clear();
    if (bytes.size() > FolderTable::kTextLimit) {
        return Result::Fail(
            "The folder list is larger than 4 GiB, which this program cannot hold.");
    }
    table.text_ = std::move(bytes);
    const std::string_view text = table.text_;
    auto& entries = table.entries_;
    bool commentNext = false;
    // Fields are stored in place: an entry built aside and copied in stalls on the copy.
    // Every offset fits in 32 bits: the whole text does.
    auto line = [&](std::size_t start) {
        const auto at = static_cast<std::uint32_t>(start);
        if (commentNext) {
            entries.back().comment = at;
        } else {
            entries.push_back({at, 0});
        }
        commentNext = !commentNext;
    };
    std::size_t start = 0;
    ForEachLineStart(text, [&](std::size_t next) {
        line(start);
        start = next;
    });
    if (start < text.size()) line(start);
    if (commentNext) {
        // The file ended after a path line: an empty comment, read where that line ends (the
        // buffer's end would read whatever is appended next).
        const std::uint32_t path = entries.back().path;
        entries.back().comment = path + static_cast<std::uint32_t>(table.TextAt(path).size());
    }
    return Result::Ok();
}

std::string SerializeFolderList(const FolderTable& table) {
    std::string bytes;
    // Enough for every text and its CR LF, so the texts are each read once and copied once.
    bytes.reserve(table.TextSize() + 4 * table.FolderCount());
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
    FileBytes read = ReadOwnFile(file);
    if (!read) return read.result;
    return ParseFolderList(std::move(read.bytes), table);  // the table keeps the bytes as read
}

Result SaveFolderList(const FolderTable& table, const std::string& file) {
    // The list tells where hidden folders are: only its owner may read it, however it was made.
    return WriteOwnFile(file, SerializeFolderList(table));
}

Result EnsureDataFile(const std::string& file) { return CreateFileIfMissing(file); }

}  // namespace hn
