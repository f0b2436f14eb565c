/*
 * Cleans the Windows Recent folder. Each .lnk file is loaded through the shell's link object, and
 * its stored target is read without resolving. The link is deleted when FolderMatcher covers that
 * target. Forget sets up COM for the call, and CleanLinks creates one IShellLinkW and IPersistFile
 * pair that it reuses for every link. MatchKey folds case and separators so that drive and network
 * paths compare as NTFS compares names; LeadsTo always answers true.
 */
#include <windows.h>
// After windows.h:
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <string>

#include "common/platform_files.h"
#include "folders/recent_places.h"

namespace hn::recent {
namespace {

std::wstring Widen(std::string_view text, UINT codePage) {
    if (text.empty()) return {};
    const int length = static_cast<int>(text.size());
    // The first call only sizes the result; invalid input gives 0 and so an empty string.
    const int units = MultiByteToWideChar(codePage, 0, text.data(), length, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(units > 0 ? units : 0), L'\0');
    if (units > 0) MultiByteToWideChar(codePage, 0, text.data(), length, wide.data(), units);
    return wide;
}

std::string Narrow(const std::wstring& wide, UINT codePage) {
    if (wide.empty()) return {};
    const int units = static_cast<int>(wide.size());
    // Unmappable characters become '?', which no folder name holds: never a false match.
    const DWORD flags = codePage == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS;
    const int bytes =
        WideCharToMultiByte(codePage, flags, wide.data(), units, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(bytes > 0 ? bytes : 0), '\0');
    if (bytes > 0) {
        WideCharToMultiByte(codePage, flags, wide.data(), units, out.data(), bytes, nullptr,
                            nullptr);
    }
    return out;
}

// Holds one COM pointer and releases it when the scope ends, so every early return in CleanLinks
// drops its references.
template <typename T>
struct Released {
    T* p = nullptr;
    ~Released() {
        if (p) p->Release();
    }
};

// The path a shell link points to, as stored: the link is not resolved, so a moved or missing
// target is never searched for.
std::wstring LinkTarget(IShellLinkW* link, IPersistFile* file, const std::wstring& path) {
    if (FAILED(file->Load(path.c_str(), STGM_READ))) return {};
    // 32768 wide characters, the longest extended-length path.
    std::wstring target(32768, L'\0');
    // SLGP_RAWPATH may leave environment variables in the path, so they are expanded next; only
    // S_OK with a non-empty path is taken.
    if (link->GetPath(target.data(), static_cast<int>(target.size()), nullptr, SLGP_RAWPATH) ==
            S_OK &&
        target[0] != L'\0') {
        target.resize(wcslen(target.c_str()));
        std::wstring expanded(32768, L'\0');
        const DWORD n = ExpandEnvironmentStringsW(target.c_str(), expanded.data(),
                                                  static_cast<DWORD>(expanded.size()));
        // `n` counts the terminating null; 0 means failure and a larger value means too small a
        // buffer, and in either case the unexpanded target is kept.
        if (n == 0 || n > expanded.size()) return target;
        expanded.resize(n - 1);
        return expanded;
    }
    // A link with no stored file path falls back to its item list.
    PIDLIST_ABSOLUTE items = nullptr;
    if (FAILED(link->GetIDList(&items)) || items == nullptr) return {};
    std::wstring fromItems(32768, L'\0');
    const BOOL found = SHGetPathFromIDListEx(items, fromItems.data(),
                                             static_cast<DWORD>(fromItems.size()), GPFIDL_DEFAULT);
    CoTaskMemFree(items);
    if (!found) return {};
    fromItems.resize(wcslen(fromItems.c_str()));
    return fromItems;
}

void CleanLinks(const std::wstring& folder, FolderMatcher& matcher, Cleaned& out) {
    Released<IShellLinkW> link;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER,
                                IID_PPV_ARGS(&link.p)))) {
        out.problems.push_back("The shell cannot read links here");
        return;
    }
    Released<IPersistFile> file;
    if (FAILED(link.p->QueryInterface(IID_PPV_ARGS(&file.p)))) {
        out.problems.push_back("The shell cannot read links here");
        return;
    }
    WIN32_FIND_DATAW found{};
    const HANDLE find = FindFirstFileW((folder + L"\\*.lnk").c_str(), &found);
    // A missing folder or no .lnk file means nothing to do and no problem.
    if (find == INVALID_HANDLE_VALUE) return;
    do {
        // A folder or a reparse point named like a link is not one of the shell's links.
        if (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) {
            continue;
        }
        const std::wstring path = folder + L"\\" + found.cFileName;
        const std::wstring target = LinkTarget(link.p, file.p, path);
        // Narrowed to the ANSI code page because MatchKey widens with CP_ACP; an empty target is
        // skipped.
        if (target.empty() || !matcher.Covers(Narrow(target, CP_ACP))) continue;
        // Deletes only the link file, never its target.
        if (DeleteFileW(path.c_str())) {
            ++out.removed;
        } else {
            out.problems.push_back("Cannot remove \"" + Narrow(path, CP_UTF8) +
                                   "\": " + SystemErrorText(static_cast<int>(GetLastError())));
        }
    } while (FindNextFileW(find, &found));
    FindClose(find);
}

}  // namespace

Places UserPlaces() {
    Places places;
    PWSTR recent = nullptr;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Recent, 0, nullptr, &recent))) {
        places.recent = Narrow(recent, CP_UTF8);
    }
    // SHGetKnownFolderPath's buffer is freed whether or not the call succeeded; freeing null does
    // nothing.
    CoTaskMemFree(recent);
    return places;
}

std::string MatchKey(std::string_view path) {
    std::wstring wide = Widen(path, CP_ACP);
    if (wide.empty()) return {};
    // As NTFS compares names: by their upper case.
    CharUpperBuffW(wide.data(), static_cast<DWORD>(wide.size()));
    std::wstring key;
    for (wchar_t c : wide) {
        if (c == L'\\') c = L'/';
        // The size check keeps the leading pair of a network path: "\\\\srv\\a" gives "//SRV/A".
        if (c == L'/' && key.size() > 1 && key.back() == L'/') continue;
        key += c;
    }
    while (!key.empty() && key.back() == L'/') key.pop_back();
    // "C:/X" is a drive path; "C:/" loses its slash above and is too short, so a drive's root
    // gives no key.
    const bool drive = key.size() > 2 && key[1] == L':' && key[2] == L'/';
    const bool network = key.size() > 2 && key[0] == L'/' && key[1] == L'/';
    if (!drive && !network) return {};  // a relative path, or a drive's root
    return Narrow(key, CP_UTF8);
}

// No identity check is made here, so every reached folder is accepted.
bool LeadsTo(const std::string&, std::uint64_t, std::uint64_t) { return true; }

Cleaned Forget(FolderMatcher& matcher, const Places& places) {
    Cleaned out;
    if (matcher.empty() || places.recent.empty()) return out;
    // Only a successful initialisation, including one already in place, is balanced by
    // CoUninitialize; links are read either way.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    CleanLinks(Widen(places.recent, CP_UTF8), matcher, out);
    if (SUCCEEDED(com)) CoUninitialize();
    return out;
}

}  // namespace hn::recent
