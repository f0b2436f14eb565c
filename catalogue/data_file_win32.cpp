#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

#include <filesystem>

#include "catalogue/data_file.h"
#include "catalogue/folder_table.h"
#include "common/platform_files.h"

namespace hn {
namespace {

// The user's local application data folder in the ANSI code page, or empty when it has none. A
// name the code page cannot spell is given in its short form, which the ANSI calls can open.
std::string LocalAppData() {
    PWSTR wide = nullptr;
    if (FAILED(SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_CREATE, nullptr, &wide))) {
        CoTaskMemFree(wide);
        return {};
    }
    std::wstring path(wide);
    CoTaskMemFree(wide);
    BOOL lossy = FALSE;
    int size = WideCharToMultiByte(CP_ACP, 0, path.c_str(), -1, nullptr, 0, nullptr, &lossy);
    if (lossy) {
        std::wstring shortPath(MAX_PATH, L'\0');
        const DWORD length =
            GetShortPathNameW(path.c_str(), shortPath.data(), static_cast<DWORD>(shortPath.size()));
        if (length == 0 || length >= shortPath.size()) return {};
        path = shortPath.substr(0, length);
        size = WideCharToMultiByte(CP_ACP, 0, path.c_str(), -1, nullptr, 0, nullptr, &lossy);
        if (lossy) return {};
    }
    if (size <= 1) return {};
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_ACP, 0, path.c_str(), -1, out.data(), size, nullptr, nullptr);
    out.pop_back();  // the NUL
    while (!out.empty() && out.back() == '\\') out.pop_back();
    return out;
}

// Where Windows put the files a program without the rights wrote into `folder` (a folder on a
// drive with a letter): the user's VirtualStore, which repeats the path without its drive.
std::string VirtualStoreTwin(const std::string& localAppData, const std::string& folder) {
    if (folder.size() < 3 || folder[1] != ':' || folder[2] != '\\') return {};
    return localAppData + "\\VirtualStore" + folder.substr(2);
}

// A non-empty file: an empty one has nothing worth copying.
bool HoldsAList(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return false;
    return (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
           (data.nFileSizeLow != 0 || data.nFileSizeHigh != 0);
}

}  // namespace

// The list lives in the user's profile, where a standard user may write. Older versions kept it
// beside the program, or (denied that) found it redirected into the VirtualStore.
DataFileLocation UserDataFileLocation() {
    const std::string beside = DefaultDataFilePath();
    const std::string appData = LocalAppData();
    if (appData.empty()) return {beside, {}, {}};
    const std::string folder = appData + "\\Hidenooks";
    std::string former = beside;
    if (!HoldsAList(beside)) {
        const std::string twin = VirtualStoreTwin(appData, ProgramFolder());
        if (!twin.empty() && HoldsAList(twin + "\\" + std::string(kDataFileName))) {
            former = twin + "\\" + std::string(kDataFileName);
        }
    }
    return {folder + "\\" + std::string(kDataFileName), folder, former};
}

}  // namespace hn
