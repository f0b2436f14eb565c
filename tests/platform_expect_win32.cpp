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

std::string ProgramText(const std::string& utf8) {
    const int length = static_cast<int>(utf8.size());
    const int units = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, nullptr, 0);
    if (units <= 0) return utf8;
    std::vector<wchar_t> wide(static_cast<std::size_t>(units));
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, wide.data(), units);
    const int bytes =
        WideCharToMultiByte(CP_ACP, 0, wide.data(), units, nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(CP_ACP, 0, wide.data(), units, text.data(), bytes, nullptr, nullptr);
    return text;
}

}  // namespace hn::test
