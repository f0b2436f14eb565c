#pragma once

#include <cstdint>

#include "common/platform_files.h"
#include "folders/attributes.h"

// What a test may expect where the back ends knowingly differ.
namespace hn::test {

inline bool OnWindows() { return PathSeparator() == '\\'; }

// True for the Windows build running under Wine rather than on Windows itself.
bool UnderWine();

// The word of a file just written: Windows marks new files for archiving.
inline std::uint32_t NewFileWord() { return OnWindows() ? attr::kArchive : attr::kNormal; }

}  // namespace hn::test
