#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/result.h"

namespace hn {

inline constexpr std::uint32_t kHidingWord = 6;    // Hidden + System, written to hide
inline constexpr std::uint32_t kHiddenState = 22;  // Directory + System + Hidden, read back

// Leading and trailing spaces (code 32) removed, nothing else.
std::string Trim(std::string_view text);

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

// Write the word 128 / 6 to the trimmed path.
Result MakeFolderVisible(const std::string& path);
Result MakeFolderInvisible(const std::string& path);

// Creates every missing level of the trimmed path, top down, then hides the last level. False when
// the path is blank or a level cannot be created (levels made before the failure stay).
bool MakeHiddenFolder(const std::string& path);

}  // namespace hn
