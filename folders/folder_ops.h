#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/result.h"
#include "common/text.h"
#include "folders/attributes.h"

namespace hn {

inline constexpr std::uint32_t kHidingWord = 6;    // Hidden + System, written to hide
inline constexpr std::uint32_t kHiddenState = 22;  // Directory + System + Hidden, read back

bool FolderExists(const std::string& path);
// True exactly when the attribute word of the untrimmed path is 22.
bool IsFolderHidden(const std::string& path);

// Both questions answered from one attribute read.
struct FolderState {
    bool exists = false;
    bool hidden = false;
    bool operator==(const FolderState&) const = default;
};
FolderState QueryFolderState(const std::string& path);

// QueryFolderState for every row of a list: what the pass needs to know about the mounted file
// systems is learnt once, when the pass is made.
class FolderStatePass {
public:
    FolderState Query(const std::string& path);

private:
    attr::WordReader reader_;
};

// Write the word 128 / 6 to the path (trimmed on Windows). A blank path is refused. `reached`,
// when given, gets the folder hidden.
Result MakeFolderVisible(const std::string& path);
Result MakeFolderInvisible(const std::string& path, attr::Reached* reached = nullptr);

// What MakeHiddenFolder did: whether every level exists, and whether the last was then hidden.
using MadeFolder = attr::MadeFolder;

// Creates every missing level of the path (trimmed on Windows), top down, then hides the last
// level. Fails when the path is blank or a level cannot be created (levels made before the failure
// stay), and, with LastLevel::kOwn, when another user's folder is already there. The outcome of
// hiding does not change whether it succeeded.
MadeFolder MakeHiddenFolder(const std::string& path, attr::LastLevel last = attr::LastLevel::kOwn);

}  // namespace hn
