#include "common/own_files.h"
#include "common/platform_files_common.h"
#include "settings/settings.h"

namespace hn {

// Our own store has one place per section, laid out like the machine's software key.
std::vector<SettingsPlace> SettingsPlaces(std::string_view section) {
    return {{std::string(kSettingsRoot) + std::string(section)}};
}

Result SettingsStoreUsable() {
    const std::string store = reg::StoreLocation();
    if (Result folder = CheckOwn(files::ParentOf(store)); !folder) return folder;
    return CheckOwn(store);
}

}  // namespace hn
