#include "folders/folder_ops.h"

#include "common/platform_files.h"
#include "folders/attributes.h"

namespace hn {

std::string Trim(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(' ');
    return std::string(text.substr(first, last - first + 1));
}

bool FolderExists(const std::string& path) { return attr::PathFileExists(path); }

bool IsFolderHidden(const std::string& path) {
    return attr::GetFileAttributes(path) == kHiddenState;
}

FolderState QueryFolderState(const std::string& path) {
    // A path exists exactly when its attributes can be read.
    const std::uint32_t word = attr::GetFileAttributes(path);
    return {word != attr::kInvalid, word == kHiddenState};
}

Result MakeFolderVisible(const std::string& path) {
    return attr::SetFileAttributes(Trim(path), attr::kNormal);
}

Result MakeFolderInvisible(const std::string& path) {
    return attr::SetFileAttributes(Trim(path), kHidingWord);
}

bool MakeHiddenFolder(const std::string& path) {
    const std::string head = Trim(path);
    if (head.empty()) return false;

    const char separator = PathSeparator();
    // The file system root, where there is one, is the first element and is walked as a whole.
    const std::string root = attr::RootPrefix(head);
    std::string body = head;
    if (body.size() > root.size() && body.back() == separator) body.pop_back();

    std::string running = root;
    auto ensureLevel = [](const std::string& level) {
        return FolderExists(level) || attr::CreateDirectory(level).ok();
    };
    if (!root.empty() && !ensureLevel(root)) return false;
    if (body.size() > root.size() || root.empty()) {
        std::size_t start = root.size();
        for (;;) {
            const std::size_t end = body.find(separator, start);
            const std::string_view element = std::string_view(body).substr(
                start, end == std::string::npos ? std::string::npos : end - start);
            if (running.empty() || running == root) {
                running += element;
            } else {
                running += separator;
                running += element;
            }
            if (!ensureLevel(running)) return false;
            if (end == std::string::npos) break;
            start = end + 1;
        }
    }
    (void)attr::SetFileAttributes(head, kHidingWord);
    return true;
}

}  // namespace hn
