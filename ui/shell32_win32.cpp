// shell32's picker and open action. The caller's thread has COM initialised (the window toolkit
// does that for its GUI thread).
#include <windows.h>

#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>

#include "ui/shell32.h"

namespace hn::shell {

std::string BrowseForFolder(Window owner) {
    BROWSEINFOA info{};
    info.hwndOwner = reinterpret_cast<HWND>(owner);
    info.pidlRoot = nullptr;        // start at the desktop
    info.pszDisplayName = nullptr;  // no display name wanted
    info.lpszTitle = "Please select a folder:";
    info.ulFlags = BIF_RETURNONLYFSDIRS;
    info.lpfn = nullptr;
    info.lParam = 0;
    const PIDLIST_ABSOLUTE chosen = SHBrowseForFolderA(&info);
    if (chosen == nullptr) return {};  // cancelled

    // Read wide: the ANSI call would put question marks in a name outside the code page.
    std::wstring buffer(512, L' ');
    const bool found = SHGetPathFromIDListW(chosen, buffer.data()) != FALSE;
    // Freed on both outcomes: a choice without a file-system path is still an allocated list.
    CoTaskMemFree(chosen);
    if (!found) return {};
    const int units = static_cast<int>(buffer.find(L'\0'));
    if (units <= 0) return {};
    const int bytes =
        WideCharToMultiByte(CP_UTF8, 0, buffer.data(), units, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) return {};
    std::string path(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, buffer.data(), units, path.data(), bytes, nullptr, nullptr);
    return path;
}

bool OpenFolder(Window owner, const std::string& path) {
    const DWORD word = GetFileAttributesA(path.c_str());
    if (word == INVALID_FILE_ATTRIBUTES || (word & FILE_ATTRIBUTE_DIRECTORY) == 0) return false;
    // Called on a drive's thread too, where the shell's extensions need COM of their own.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    const HINSTANCE result =
        ShellExecuteA(reinterpret_cast<HWND>(owner), "open", path.c_str(), "", "", SW_SHOWNORMAL);
    if (SUCCEEDED(com)) CoUninitialize();
    // Values above 32 mean success.
    return reinterpret_cast<std::intptr_t>(result) > 32;
}

}  // namespace hn::shell
