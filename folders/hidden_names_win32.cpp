/*
 * Changes a folder's `.hidden` on Windows by path, through the common file helpers, with no folder
 * lock or walk.
 */
#include <filesystem>
#include <system_error>

#include "common/platform_files.h"
#include "folders/hidden_names.h"

namespace hn {

Result ListHiddenName(const std::string& folder, std::string_view name) {
    const std::string file = HiddenListFile(folder);
    if (!CanListHiddenName(name)) return NotPlainName(file, name);
    // Appending one line leaves every other line as it was, even when the write is cut short.
    return AppendToFile(
        file, [name](std::string_view content) { return HiddenNameLine(content, name); }, 0644,
        kHiddenListLimit);
}

Result UnlistHiddenName(const std::string& folder, std::string_view name) {
    const std::string file = HiddenListFile(folder);
    FileBytes content = ReadWholeFile(file, kHiddenListLimit);
    if (!content) {
        // A list that is not there has nothing to take off; any other read failure is returned.
        if (IsAbsent(file)) return Result::Ok();
        return content.result;
    }
    if (!HasHiddenName(content.bytes, name)) return Result::Ok();
    DropHiddenName(content.bytes, name);
    std::error_code error;
    // With an error_code, is_symlink does not throw and gives false on an error, so the empty list
    // is then removed.
    if (content.bytes.empty() && !std::filesystem::is_symlink(file, error)) {
        return RemoveFile(file);
    }
    return WriteFileAtomically(file, content.bytes, 0644);
}

}  // namespace hn
