/*
 * Folder questions and changes, each a thin step over the attribute layer: reads go straight to
 * the attribute word, and writes first refuse a blank path, then act on the path ActingPath gives.
 */
#include "folders/folder_ops.h"

#include "common/text.h"
#include "folders/attributes.h"

namespace hn {

bool FolderExists(const std::string& path) { return attr::PathFileExists(path); }

bool IsFolderHidden(const std::string& path) {
    // The whole word is compared, so a hidden folder that carries any further bit, such as
    // read-only, reads as not hidden.
    return attr::GetFileAttributes(path) == kHiddenState;
}

namespace {

FolderState StateOf(std::uint32_t word) {
    // A path exists exactly when its attributes can be read.
    return {word != attr::kInvalid, word == kHiddenState};
}

Result SetWord(const std::string& path, std::uint32_t word, attr::Reached* reached = nullptr) {
    // The untrimmed text is checked, so a path of spaces alone fails here before ActingPath is
    // applied to it.
    if (Trim(path).empty()) return Result::Fail("The folder path is blank.");
    return attr::SetFileAttributes(attr::ActingPath(path), word, reached);
}

}  // namespace

FolderState QueryFolderState(const std::string& path) {
    return StateOf(attr::GetFileAttributes(path));
}

FolderState FolderStatePass::Query(const std::string& path) { return StateOf(reader_.Read(path)); }

Result MakeFolderVisible(const std::string& path) { return SetWord(path, attr::kNormal); }

Result MakeFolderInvisible(const std::string& path, attr::Reached* reached) {
    return SetWord(path, kHidingWord, reached);
}

MadeFolder MakeHiddenFolder(const std::string& path, attr::LastLevel last) {
    MadeFolder out;
    if (Trim(path).empty()) {
        out.made = Result::Fail("The folder path is blank.");
        return out;
    }
    return attr::CreateFolderPath(attr::ActingPath(path), kHidingWord, last);
}

}  // namespace hn
