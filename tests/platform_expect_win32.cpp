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

void ForgetStoredSettings() {
    constexpr std::string_view kMachine = "HKEY_LOCAL_MACHINE\\";
    const std::string key =
        std::string(kSettingsRoot.substr(kMachine.size())) + std::string(kConfigSection);
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, key.c_str());
}

std::string DosAttrib(const std::string& path) {
    const DWORD word = GetFileAttributesA(path.c_str());
    if (word == INVALID_FILE_ATTRIBUTES) return {};
    const DWORD settable =
        word & (attr::kReadOnly | attr::kHidden | attr::kSystem | attr::kArchive);
    char text[16];
    std::snprintf(text, sizeof text, "0x%lx", static_cast<unsigned long>(settable));
    return settable == 0 ? std::string() : std::string(text);
}

}  // namespace hn::test
