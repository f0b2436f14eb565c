#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "common/platform_files.h"
#include "folders/attributes.h"

// What a test may expect where the back ends knowingly differ.
namespace hn::test {

inline bool OnWindows() { return PathSeparator() == '\\'; }

// True for the Windows build running under Wine rather than on Windows itself.
bool UnderWine();

// The ANSI code page the Windows build keeps its texts in; 0 on POSIX, where texts are UTF-8.
unsigned AnsiCodePage();

// The settable attribute bits of `path` as the Linux layer keeps them in user.DOSATTRIB ("0x6"),
// or "" when it keeps none; on Windows the same text is made from the attribute word.
std::string DosAttrib(const std::string& path);

// Clears the settings a test before it stored where they outlive the sandbox (the registry of the
// Wine prefix); on POSIX each sandbox has its own settings folder already.
void ForgetStoredSettings();

// The kind of mounted drive the sandboxes are on ("ntfs", "exfat"), or "" for the usual place.
inline std::string_view DriveUnderTest() {
    const char* drive = std::getenv("HN_TEST_DRIVE");
    return drive != nullptr ? drive : "";
}

// The word of a file just written: Windows and NTFS mark new files for archiving.
inline std::uint32_t NewFileWord() {
    return OnWindows() || DriveUnderTest() == "ntfs" ? attr::kArchive : attr::kNormal;
}

// The word of a folder just made: NTFS marks it for archiving.
inline std::uint32_t NewFolderWord() {
    return attr::kDirectory | (DriveUnderTest() == "ntfs" ? attr::kArchive : 0);
}

// True where a folder's word keeps Hidden and System and drops the other settable bits: Wine, and
// drives where `.hidden` is the only store.
inline bool KeepsOnlyHiddenAndSystem() { return UnderWine() || DriveUnderTest() == "exfat"; }

}  // namespace hn::test
