// The attribute word on Windows: the kernel32 and shlwapi calls themselves.
#include <windows.h>

#include <shlwapi.h>

// The Win32 macros would rename our own functions of the same names.
#undef CreateDirectory
#undef GetFileAttributes
#undef PathFileExists
#undef SetFileAttributes

#include "common/platform_files.h"
#include "common/text.h"
#include "folders/attributes.h"

namespace hn::attr {

// Windows ignores trailing spaces in a name; leading ones are trimmed as well, so that a path
// typed with a stray space still names the folder listed.
std::string ActingPath(const std::string& path) { return Trim(path); }

struct WordReader::Impl {};
WordReader::WordReader() = default;
WordReader::~WordReader() = default;
std::uint32_t WordReader::Read(const std::string& path) { return GetFileAttributesA(path.c_str()); }

std::uint32_t GetFileAttributes(const std::string& path) {
    return GetFileAttributesA(path.c_str());
}

Result SetFileAttributes(const std::string& path, std::uint32_t word, Reached* reached) {
    if (reached) *reached = {path, 0, 0};
    if (!SetFileAttributesA(path.c_str(), word)) {
        return Result::Fail("Cannot change the attributes of \"" + path +
                            "\": " + SystemErrorText(static_cast<int>(GetLastError())));
    }
    return Result::Ok();
}

bool PathFileExists(const std::string& path) { return PathFileExistsA(path.c_str()) != FALSE; }

// The drive ("D:") is the first element and is walked like any other.
// Opening the folder for the right to add a subfolder is checked against its access list, and
// writes nothing.
bool CanMakeFolderIn(const std::string& path) {
    const HANDLE folder = CreateFileA(path.c_str(), FILE_ADD_SUBDIRECTORY,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (folder == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool isFolder = GetFileInformationByHandle(folder, &info) != FALSE &&
                          (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    CloseHandle(folder);
    return isFolder;
}

MadeFolder CreateFolderPath(const std::string& path, std::uint32_t word, LastLevel) {
    MadeFolder out;
    out.made = ForEachFolderLevel(path, [](const std::string& level) {
        if (PathFileExists(level) || CreateDirectoryA(level.c_str(), nullptr)) return Result::Ok();
        return Result::Fail("Cannot create the folder \"" + level +
                            "\": " + SystemErrorText(static_cast<int>(GetLastError())));
    });
    if (out.made) out.hidden = SetFileAttributes(path, word, &out.reached);
    return out;
}

}  // namespace hn::attr
