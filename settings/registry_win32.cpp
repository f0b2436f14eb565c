// The registry calls on Windows: advapi32 itself.
#include <windows.h>

#include <cstdint>

#include "common/platform_files.h"
#include "settings/registry.h"

namespace hn::reg {
namespace {

// Predefined roots are sign-extended 32-bit values in a 64-bit HKEY; other keys are the handle.
HKEY ToHandle(Key key) {
    // Only values in the predefined range get the sign extension; for example a 32-bit 0x80000000
    // becomes 0xFFFFFFFF80000000, while any other Key is cast straight back, so a Key made by
    // FromHandle round-trips unchanged.
    if (key >= kClassesRoot && key <= kDynData) {
        return reinterpret_cast<HKEY>(
            static_cast<std::intptr_t>(static_cast<std::int32_t>(static_cast<std::uint32_t>(key))));
    }
    return reinterpret_cast<HKEY>(key);
}

Key FromHandle(HKEY handle) { return reinterpret_cast<Key>(handle); }

}  // namespace

long CreateKey(Key root, const std::string& subKey, Key* result) {
    HKEY handle = nullptr;
    // RegCreateKeyA also opens a key that already exists, so this serves both cases; *result is
    // written only on success and is left untouched otherwise.
    const LONG status = RegCreateKeyA(ToHandle(root), subKey.c_str(), &handle);
    if (status == ERROR_SUCCESS) *result = FromHandle(handle);
    return status;
}

long OpenKey(Key root, const std::string& subKey, std::uint32_t access, Key* result) {
    HKEY handle = nullptr;
    // The caller's access mask is passed through, so a registry view bit ORed into it (as
    // FindStringValue does) picks the 64-bit or 32-bit view.
    const LONG status = RegOpenKeyExA(ToHandle(root), subKey.c_str(), 0, access, &handle);
    if (status == ERROR_SUCCESS) *result = FromHandle(handle);
    return status;
}

long QueryValue(Key key, const std::string& name, char* data, std::uint32_t* size) {
    DWORD type = 0;
    // size is in and out: capacity going in, and the byte count Windows reports coming out, which
    // is the needed size when the status is ERROR_MORE_DATA. The type is fetched but never
    // checked.
    DWORD length = *size;
    const LONG status = RegQueryValueExA(ToHandle(key), name.c_str(), nullptr, &type,
                                         reinterpret_cast<BYTE*>(data), &length);
    *size = length;
    return status;
}

long SetValue(Key key, const std::string& name, const char* data, std::uint32_t size) {
    // Every value is stored as REG_SZ, with exactly the size bytes the caller passes.
    return RegSetValueExA(ToHandle(key), name.c_str(), 0, REG_SZ,
                          reinterpret_cast<const BYTE*>(data), size);
}

long CloseKey(Key key) { return RegCloseKey(ToHandle(key)); }

// Empty here, so Failed in settings.cpp adds no settings-file note on Windows.
std::string StoreLocation() { return {}; }

// Statuses not given fixed wording in settings.cpp reach the system's own message text.
std::string StatusText(long status) { return SystemErrorText(static_cast<int>(status)); }

}  // namespace hn::reg
