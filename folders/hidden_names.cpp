#include "folders/hidden_names.h"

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

}  // namespace

bool CanListHiddenName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of("/\n") == std::string_view::npos;
}

std::string WithHiddenName(std::string_view content, std::string_view name) {
    bool present = false;
    ForEachLine(content, [&](std::string_view line, std::string_view) { present |= line == name; });
    std::string result(content);
    if (present) return result;
    if (!result.empty() && result.back() != '\n') result += '\n';
    result += name;
    result += '\n';
    return result;
}

std::string WithoutHiddenName(std::string_view content, std::string_view name) {
    std::string result;
    result.reserve(content.size());
    ForEachLine(content, [&](std::string_view line, std::string_view whole) {
        if (line != name) result += whole;
    });
    return result;
}

}  // namespace hn
