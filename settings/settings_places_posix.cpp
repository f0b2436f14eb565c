#include "settings/settings.h"

namespace hn {

// Our own store has one place per section, laid out like the machine's software key.
std::vector<SettingsPlace> SettingsPlaces(std::string_view section) {
    return {{std::string(kSettingsRoot) + std::string(section)}};
}

}  // namespace hn
