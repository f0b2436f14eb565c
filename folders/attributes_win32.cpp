// The attribute word on Windows. Changes go through handles a walk opened one level at a time
// (common/walk_win32.h); reads take the path as GetFileAttributesW does, since they change nothing.
#include <windows.h>

#include <shlwapi.h>

// The Win32 macros would rename our own functions of the same names.
#undef CreateDirectory
#undef GetFileAttributes
#undef PathFileExists
#undef SetFileAttributes

#include "common/native_wide_win32.h"
#include "common/platform_files.h"
#include "common/platform_files_common.h"
#include "common/text.h"
#include "common/walk_win32.h"
#include "folders/attributes.h"

namespace hn::attr {
namespace {

const std::string kChange = "Cannot change the attributes of";

// Writes `word` through `held`, reopened for the right to change attributes. Only the attribute
// field is set: zero times are left as they are, so no time read here is written back over a
// newer one.
Result SetWord(const walk::Handle& held, std::uint32_t word, const std::string& path) {
    walk::Handle writable;
    if (Result r = walk::Reopen(held, FILE_WRITE_ATTRIBUTES, writable, kChange, path); !r) {
        return r;
    }
    FILE_BASIC_INFO basic{};
    if (!GetFileInformationByHandleEx(writable.get(), FileBasicInfo, &basic, sizeof basic)) {
        return files::Failure(kChange, path, static_cast<int>(GetLastError()));
    }
    basic.CreationTime.QuadPart = 0;
    basic.LastAccessTime.QuadPart = 0;
    basic.LastWriteTime.QuadPart = 0;
    basic.ChangeTime.QuadPart = 0;
    // Zero would mean "leave as it is"; Normal clears every bit, as SetFileAttributes(Normal).
    basic.FileAttributes = word == 0 ? FILE_ATTRIBUTE_NORMAL : word;
    if (!SetFileInformationByHandle(writable.get(), FileBasicInfo, &basic, sizeof basic)) {
        return files::Failure(kChange, path, static_cast<int>(GetLastError()));
    }
    return Result::Ok();
}

std::uint32_t ReadWord(const std::string& path) {
    const std::wstring wide = NativeToWide(path);
    return wide.empty() ? kInvalid : GetFileAttributesW(wide.c_str());
}

}  // namespace

// Windows ignores trailing spaces in a name; leading ones are trimmed as well, so that a path
// typed with a stray space still names the folder listed.
std::string ActingPath(const std::string& path) { return Trim(path); }

struct WordReader::Impl {};
WordReader::WordReader() = default;
WordReader::~WordReader() = default;
std::uint32_t WordReader::Read(const std::string& path) { return ReadWord(path); }

std::uint32_t GetFileAttributes(const std::string& path) { return ReadWord(path); }

Result SetFileAttributes(const std::string& path, std::uint32_t word, Reached* reached) {
    walk::Place place;
    if (Result r = walk::Walk(path, kChange, place); !r) return r;
    if (!place.exists()) return files::Failure(kChange, path, ERROR_FILE_NOT_FOUND);
    if (reached) *reached = {place.shown, 0, 0};
    return SetWord(place.self, word, path);
}

bool PathFileExists(const std::string& path) {
    const std::wstring wide = NativeToWide(path);
    return !wide.empty() && PathFileExistsW(wide.c_str()) != FALSE;
}

// The drive ("D:") is the first element and is walked like any other.
// Opening the folder for the right to add a subfolder is checked against its access list, and
// writes nothing.
bool CanMakeFolderIn(const std::string& path) {
    const std::wstring wide = NativeToWide(path);
    if (wide.empty()) return false;
    const HANDLE folder = CreateFileW(wide.c_str(), FILE_ADD_SUBDIRECTORY,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (folder == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool isFolder = GetFileInformationByHandle(folder, &info) != FALSE &&
                          (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    CloseHandle(folder);
    return isFolder;
}

// Making a folder never adopts one someone else made there first; hiding one that is there takes
// anyone's.
MadeFolder CreateFolderPath(const std::string& path, std::uint32_t word, LastLevel last) {
    MadeFolder out;
    walk::Place place;
    out.made = walk::Walk(path, "Cannot create the folder", place, walk::Missing::kCreate);
    if (!out.made) return out;
    const bool folder = (place.info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    if (last == LastLevel::kOwn || !folder) out.made = walk::MayTake(place, path);
    if (!out.made) {
        out.othersFolder = folder;
        return out;
    }
    out.reached = {place.shown, 0, 0};
    out.hidden = SetWord(place.self, word, path);
    return out;
}

}  // namespace hn::attr
