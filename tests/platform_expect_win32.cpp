/*
 * Windows answers for the test helpers. Wine is detected by an export of ntdll, and the code page
 * comes from GetACP. Stored settings are deleted key by key in each registry view. Attribute words
 * are formatted in the same text the Linux layer keeps.
 */
#include <windows.h>

#include <cstdio>
#include <vector>

#include "settings/settings.h"
#include "tests/platform_expect.h"

namespace hn::test {

bool UnderWine() {
    const HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

unsigned AnsiCodePage() { return GetACP(); }

// Every place a value is looked for, in the view it is read in.
void ForgetStoredSettings() {
    for (const SettingsPlace& place : SettingsPlaces(kConfigSection)) {
        const KeyPath split = SplitKeyPath(place.path);
        // Each key path is cut at its last backslash. The parent is opened in the place's registry
        // view, and the last part is deleted with its whole subtree. A place whose parent cannot
        // be opened is skipped.
        const auto cut = split.subKey.rfind('\\');
        HKEY parent = nullptr;
        if (RegOpenKeyExA(split.root == reg::kCurrentUser ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE,
                          split.subKey.substr(0, cut).c_str(), 0, KEY_ALL_ACCESS | place.view,
                          &parent) == ERROR_SUCCESS) {
            RegDeleteTreeA(parent, split.subKey.substr(cut + 1).c_str());
            RegCloseKey(parent);
        }
    }
}

std::string DosAttrib(const std::string& path) {
    const DWORD word = GetFileAttributesA(path.c_str());
    if (word == INVALID_FILE_ATTRIBUTES) return {};
    const DWORD settable =
        word & (attr::kReadOnly | attr::kHidden | attr::kSystem | attr::kArchive);
    char text[16];
    std::snprintf(text, sizeof text, "0x%lx", static_cast<unsigned long>(settable));
    // Only the four settable bits count, so a folder's directory bit is dropped. A word with none
    // of them set gives an empty string, as on POSIX when no attribute is kept.
    return settable == 0 ? std::string() : std::string(text);
}

}  // namespace hn::test
