#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

// The five registry calls the settings layer needs. On Windows they are advapi32's; elsewhere a
// per-user store of our own answers them the way the registry does.
namespace hn::reg {

using Key = std::uintptr_t;  // 0 = no key

inline constexpr Key kClassesRoot = 0x80000000u;
inline constexpr Key kCurrentUser = 0x80000001u;
inline constexpr Key kLocalMachine = 0x80000002u;
inline constexpr Key kUsers = 0x80000003u;
inline constexpr Key kPerformanceData = 0x80000004u;
inline constexpr Key kCurrentConfig = 0x80000005u;
inline constexpr Key kDynData = 0x80000006u;

// The predefined roots by name, as a key path starts.
inline constexpr std::array<std::pair<std::string_view, Key>, 7> kRootNames{{
    {"HKEY_CLASSES_ROOT", kClassesRoot},
    {"HKEY_CURRENT_USER", kCurrentUser},
    {"HKEY_LOCAL_MACHINE", kLocalMachine},
    {"HKEY_USERS", kUsers},
    {"HKEY_PERFORMANCE_DATA", kPerformanceData},
    {"HKEY_CURRENT_CONFIG", kCurrentConfig},
    {"HKEY_DYN_DATA", kDynData},
}};

inline constexpr std::uint32_t kKeyRead = 0x20019;
inline constexpr std::uint32_t kKeyWrite = 0x20006;
// Added to an access mask: which view of HKEY_LOCAL_MACHINE\SOFTWARE a 64-bit Windows opens, the
// 64-bit programs' one or that of 32-bit programs (WOW6432Node). Our own store has one view.
inline constexpr std::uint32_t kView64 = 0x0100;
inline constexpr std::uint32_t kView32 = 0x0200;

// Registry status codes (the values Windows uses).
inline constexpr long kSuccess = 0;
inline constexpr long kFileNotFound = 2;
inline constexpr long kAccessDenied = 5;
inline constexpr long kInvalidParameter = 87;
inline constexpr long kMoreData = 234;

// Opens `subKey` under `root`, creating every missing level.
long CreateKey(Key root, const std::string& subKey, Key* result);
// Opens an existing key.
long OpenKey(Key root, const std::string& subKey, std::uint32_t access, Key* result);
// Copies a text value into `data`: its bytes then a NUL when that fits in `*size`; exactly its
// bytes when they fill the buffer; kMoreData when it is longer. `*size` gets the bytes copied.
long QueryValue(Key key, const std::string& name, char* data, std::uint32_t* size);
// Stores `size` bytes of `data` as a text value.
long SetValue(Key key, const std::string& name, const char* data, std::uint32_t size);
long CloseKey(Key key);

// Text of a status these calls returned, for messages.
std::string StatusText(long status);

// Where the store of our own lives (empty on Windows, whose registry is the system's).
std::string StoreLocation();

}  // namespace hn::reg
