#include "common/platform_files.h"

#include "common/platform_files_common.h"

namespace hn::files {
namespace {

std::size_t LastSeparator(const std::string& path) {
    for (std::size_t i = path.size(); i-- > 0;) {
        if (IsPathSeparator(path[i])) return i;
    }
    return std::string::npos;
}

}  // namespace

std::string ParentOf(const std::string& path) {
    const std::size_t at = LastSeparator(path);
    if (at == std::string::npos) return ".";
    return path.substr(0, at == 0 ? 1 : at);
}

std::string BaseOf(const std::string& path) {
    const std::size_t at = LastSeparator(path);
    return at == std::string::npos ? path : path.substr(at + 1);
}

Result Failure(const std::string& what, const std::string& path, int code) {
    return Result::Fail(what + " \"" + path + "\": " + SystemErrorText(code));
}

Result NotRegular(const std::string& what, const std::string& path) {
    return Result::Fail(what + " \"" + path + "\": it is not a regular file");
}

std::string TooLarge(const std::string& path, std::size_t limit) {
    return "Cannot read \"" + path + "\": it is larger than the " + std::to_string(limit >> 20) +
           " MiB a file of this kind may hold";
}

}  // namespace hn::files
