#include "folders/hidden_names.h"

#include <cstring>
#include <filesystem>
#include <system_error>

#include "common/platform_files.h"

namespace hn {
namespace {

// Calls `visit(line, lineWithEnd)` for every line of `content`.
template <typename Visit>
void ForEachLine(std::string_view content, Visit visit) {
    std::size_t pos = 0;
    while (pos < content.size()) {
        const std::size_t end = content.find('\n', pos);
        const std::size_t next = end == std::string_view::npos ? content.size() : end + 1;
        const std::size_t lineEnd = end == std::string_view::npos ? content.size() : end;
        visit(content.substr(pos, lineEnd - pos), content.substr(pos, next - pos));
        pos = next;
    }
}

// Far beyond any real folder's list; a bigger file is refused rather than read.
constexpr std::size_t kHiddenListLimit = std::size_t{64} << 20;

// True when a whole line of `content` equals `name`. The search is for the name and its LF,
// which runs on memchr for the name's first byte; a hit counts where a line starts.
bool HasLine(std::string_view content, std::string_view name) {
    const std::string needle = std::string(name) + '\n';
    for (std::size_t at = content.find(needle); at != std::string_view::npos;
         at = content.find(needle, at + 1)) {
        if (at == 0 || content[at - 1] == '\n') return true;
    }
    // The last line may lack its LF.
    if (content.size() < name.size()) return false;
    const std::size_t last = content.size() - name.size();
    return (last == 0 || content[last - 1] == '\n') && content.substr(last) == name;
}

// What listing `name` appends to `content`: nothing when it is listed already.
std::string LineToAppend(std::string_view content, std::string_view name) {
    std::string extra;
    if (HasLine(content, name)) return extra;
    if (!content.empty() && content.back() != '\n') extra += '\n';
    extra.append(name).append(1, '\n');
    return extra;
}

// Removes every line equal to `name` from `content` in place; other lines stay byte for byte.
void DropLines(std::string& content, std::string_view name) {
    std::size_t kept = 0;
    ForEachLine(content, [&](std::string_view line, std::string_view whole) {
        if (line == name) return;
        if (whole.data() != content.data() + kept) {
            std::memmove(content.data() + kept, whole.data(), whole.size());
        }
        kept += whole.size();
    });
    content.resize(kept);
}

}  // namespace

bool CanListHiddenName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of("/\n") == std::string_view::npos;
}

std::string WithHiddenName(std::string_view content, std::string_view name) {
    return std::string(content) + LineToAppend(content, name);
}

std::string WithoutHiddenName(std::string_view content, std::string_view name) {
    std::string result(content);
    DropLines(result, name);
    return result;
}

std::string HiddenListFile(const std::string& folder) {
    if (folder.empty() || folder == ".") return "./.hidden";
    return folder.back() == '/' ? folder + ".hidden" : folder + "/.hidden";
}

Result ListHiddenName(const std::string& folder, std::string_view name) {
    const std::string file = HiddenListFile(folder);
    if (!CanListHiddenName(name)) {
        return Result::Fail("Cannot list \"" + std::string(name) + "\" in \"" + file +
                            "\": it is not a plain name");
    }
    // Appending one line leaves every other line as it was, even when the write is cut short.
    return AppendToFile(
        file, [name](std::string_view content) { return LineToAppend(content, name); }, 0644,
        kHiddenListLimit);
}

Result UnlistHiddenName(const std::string& folder, std::string_view name) {
    const std::string file = HiddenListFile(folder);
    FileBytes content = ReadWholeFile(file, kHiddenListLimit);
    if (!content) {
        if (IsAbsent(file)) return Result::Ok();
        return content.result;
    }
    if (!HasLine(content.bytes, name)) return Result::Ok();
    DropLines(content.bytes, name);
    std::error_code error;
    if (content.bytes.empty() && !std::filesystem::is_symlink(file, error)) {
        return RemoveFile(file);
    }
    return WriteFileAtomically(file, content.bytes, 0644);
}

bool IsHiddenNameListed(const std::string& folder, std::string_view name) {
    const FileBytes content = ReadWholeFile(HiddenListFile(folder), kHiddenListLimit);
    return content && HasLine(content.bytes, name);
}

}  // namespace hn
