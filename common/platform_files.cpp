/*
 * Shares path splitting and failure wording between both platforms, and walks a path level by
 * level. ParentOf and BaseOf split at the last character that IsPathSeparator accepts. Failure,
 * NotRegular and TooLarge word the errors. ForEachFolderLevel uses PathSeparator and RootPrefix to
 * pass its callback each growing prefix of the path, root first.
 */
#include "common/platform_files.h"

#include "common/platform_files_common.h"

namespace hn::files {
namespace {

std::size_t LastSeparator(const std::string& path) {
    // The post-decrement test reaches index 0 without unsigned wrap, and an empty path gives npos
    // at once.
    for (std::size_t i = path.size(); i-- > 0;) {
        if (IsPathSeparator(path[i])) return i;
    }
    return std::string::npos;
}

}  // namespace

std::string ParentOf(const std::string& path) {
    const std::size_t at = LastSeparator(path);
    if (at == std::string::npos) return ".";
    // A separator at index 0 keeps the root: "/a" gives "/", while "a/b" gives "a".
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
    // limit >> 20 shows the limit in whole MiB, so kReadLimit reads as 1024.
    return "Cannot read \"" + path + "\": it is larger than the " + std::to_string(limit >> 20) +
           " MiB a file of this kind may hold";
}

}  // namespace hn::files

namespace hn {

Result ForEachFolderLevel(const std::string& path,
                          const std::function<Result(const std::string& level)>& level) {
    const char separator = PathSeparator();
    // The file system root, where there is one, is the first element and is walked as a whole.
    const std::string root = RootPrefix(path);
    std::string body = path;
    // Only one trailing separator is dropped, and never the root's own, so "a/b/" walks "a" and
    // then "a/b".
    if (body.size() > root.size() && body.back() == separator) body.pop_back();

    if (!root.empty()) {
        if (Result done = level(root); !done) return done;
        if (body.size() <= root.size()) return Result::Ok();
    }
    std::string running = root;
    for (std::size_t start = root.size();;) {
        const std::size_t end = body.find(separator, start);
        const std::string_view element = std::string_view(body).substr(
            start, end == std::string::npos ? std::string::npos : end - start);
        // No separator is added straight after the root, which already ends in one: "/usr/lib"
        // gives "/", then "/usr", then "/usr/lib".
        if (!running.empty() && running != root) running += separator;
        running += element;
        if (Result done = level(running); !done) return done;
        if (end == std::string::npos) return Result::Ok();
        start = end + 1;
    }
}

}  // namespace hn
