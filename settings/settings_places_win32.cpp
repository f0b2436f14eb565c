#include "settings/settings.h"

namespace hn {

// A standard user may write only under HKEY_CURRENT_USER, so values go there. Older versions wrote
// to the machine key: as a 32-bit program (WOW6432Node), or, without the rights to, into the
// user's VirtualStore copy of it, where Windows redirected them. Those are read, never changed.
std::vector<SettingsPlace> SettingsPlaces(std::string_view section) {
    const std::string orvane = "Orvane\\" + std::string(section);
    const std::string virtualStore =
        "HKEY_CURRENT_USER\\Software\\Classes\\VirtualStore\\MACHINE\\SOFTWARE\\";
    return {
        {"HKEY_CURRENT_USER\\Software\\" + orvane},
        {virtualStore + orvane},
        {virtualStore + "WOW6432Node\\" + orvane},
        {"HKEY_LOCAL_MACHINE\\SOFTWARE\\" + orvane, reg::kView64},
        {"HKEY_LOCAL_MACHINE\\SOFTWARE\\" + orvane, reg::kView32},
    };
}

// The registry's user key is the user's own.
Result SettingsStoreUsable() { return Result::Ok(); }

}  // namespace hn
