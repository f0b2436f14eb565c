/*
 * Edits the text of a `.hidden` list as plain string work, shared by the POSIX and Windows
 * writers. A name is found as a whole line, added by appending one line, and dropped by compacting
 * the text in place. IsHiddenNameListed reads the list whole, capped at kHiddenListLimit.
 */
#include "folders/hidden_names.h"

#include <cstring>

#include "common/platform_files.h"

namespace hn {
namespace {

// Calls `visit(line, lineWithEnd)` for every line of `content`.
template <typename Visit>
void ForEachLine(std::string_view content, Visit visit) {
    std::size_t pos = 0;
    while (pos < content.size()) {
        const std::size_t end = content.find('\n', pos);
        // `next` steps past the LF and `lineEnd` stops before it; for "a\nb" the visits are ("a",
        // "a\n") and then ("b", "b").
        const std::size_t next = end == std::string_view::npos ? content.size() : end + 1;
        const std::size_t lineEnd = end == std::string_view::npos ? content.size() : end;
        visit(content.substr(pos, lineEnd - pos), content.substr(pos, next - pos));
        pos = next;
    }
}

}  // namespace

// The search is for the name and its LF, which runs on memchr for the name's first byte; a hit
// counts where a line starts.
bool HasHiddenName(std::string_view content, std::string_view name) {
    const std::string needle = std::string(name) + '\n';
    for (std::size_t at = content.find(needle); at != std::string_view::npos;
         at = content.find(needle, at + 1)) {
        // A hit inside a longer line, as "xa\n" when looking for "a", is passed over, and the
        // search goes on from the next byte.
        if (at == 0 || content[at - 1] == '\n') return true;
    }
    // The last line may lack its LF.
    if (content.size() < name.size()) return false;
    const std::size_t last = content.size() - name.size();
    // For "x\nab" and the name "ab", last is 2 and content[1] is LF, so the unterminated last line
    // matches.
    return (last == 0 || content[last - 1] == '\n') && content.substr(last) == name;
}

std::string HiddenNameLine(std::string_view content, std::string_view name) {
    std::string extra;
    if (HasHiddenName(content, name)) return extra;
    // Keeps the old last line whole: for "a" and the name "b" the extra text is "\nb\n", which
    // gives "a\nb\n" rather than "ab\n".
    if (!content.empty() && content.back() != '\n') extra += '\n';
    extra.append(name).append(1, '\n');
    return extra;
}

void DropHiddenName(std::string& content, std::string_view name) {
    std::size_t kept = 0;
    ForEachLine(content, [&](std::string_view line, std::string_view whole) {
        if (line == name) return;
        // `kept` never runs ahead of the line being read, so lines before the first dropped one
        // are not moved; the regions may overlap, which memmove allows.
        if (whole.data() != content.data() + kept) {
            std::memmove(content.data() + kept, whole.data(), whole.size());
        }
        kept += whole.size();
    });
    content.resize(kept);
}

bool CanListHiddenName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of("/\n") == std::string_view::npos;
}

std::string WithHiddenName(std::string_view content, std::string_view name) {
    return std::string(content) + HiddenNameLine(content, name);
}

std::string WithoutHiddenName(std::string_view content, std::string_view name) {
    std::string result(content);
    DropHiddenName(result, name);
    return result;
}

std::string HiddenListFile(const std::string& folder) {
    if (folder.empty() || folder == ".") return "./.hidden";
    return folder.back() == '/' ? folder + ".hidden" : folder + "/.hidden";
}

Result NotPlainName(const std::string& file, std::string_view name) {
    return Result::Fail("Cannot list \"" + std::string(name) + "\" in \"" + file +
                        "\": it is not a plain name");
}

bool IsHiddenNameListed(const std::string& folder, std::string_view name) {
    // A missing, unreadable or oversized list counts as not listing the name.
    const FileBytes content = ReadWholeFile(HiddenListFile(folder), kHiddenListLimit);
    return content && HasHiddenName(content.bytes, name);
}

}  // namespace hn
