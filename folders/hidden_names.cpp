#include "folders/hidden_names.h"

#include <cerrno>
#include <cstdio>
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

bool Exists(const std::string& file) {
    std::error_code error;
    return std::filesystem::exists(std::filesystem::symlink_status(file, error));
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

std::string HiddenListFile(const std::string& folder) {
    if (folder.empty() || folder == ".") return "./.hidden";
    return folder.back() == '/' ? folder + ".hidden" : folder + "/.hidden";
}

Result ListHiddenName(const std::string& folder, std::string_view name) {
    const std::string file = HiddenListFile(folder);
    std::string reason;
    const auto old = ReadWholeFile(file, &reason);
    if (!old && Exists(file)) {
        return Result::Fail("Cannot read \"" + file + "\": " + reason);
    }
    const std::string content = old.value_or(std::string());
    const std::string updated = WithHiddenName(content, name);
    if (old && updated == content) return Result::Ok();
    return WriteFileAtomically(file, updated, 0644);
}

Result UnlistHiddenName(const std::string& folder, std::string_view name) {
    const std::string file = HiddenListFile(folder);
    std::string reason;
    const auto old = ReadWholeFile(file, &reason);
    if (!old) {
        if (!Exists(file)) return Result::Ok();
        return Result::Fail("Cannot read \"" + file + "\": " + reason);
    }
    const std::string updated = WithoutHiddenName(*old, name);
    if (updated == *old) return Result::Ok();
    if (updated.empty()) {
        if (std::remove(file.c_str()) != 0) {
            return Result::Fail("Cannot remove \"" + file + "\": " + SystemErrorText(errno));
        }
        return Result::Ok();
    }
    return WriteFileAtomically(file, updated, 0644);
}

bool IsHiddenNameListed(const std::string& folder, std::string_view name) {
    const auto content = ReadWholeFile(HiddenListFile(folder));
    if (!content) return false;
    bool present = false;
    ForEachLine(*content,
                [&](std::string_view line, std::string_view) { present |= line == name; });
    return present;
}

}  // namespace hn
