#include <sys/random.h>

#include <chrono>
#include <cstdio>
#include <cstring>

#include "common/platform_files_temp.h"

namespace hn::temp_names {

std::string RandomToken() {
    unsigned char random[8] = {};
    if (::getrandom(random, sizeof random, 0) != sizeof random) {
        // Without the kernel's randomness the clock still separates writers; EEXIST retries.
        const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
        std::memcpy(random, &now, sizeof random);
    }
    char text[17];
    for (int i = 0; i < 8; ++i) std::snprintf(text + 2 * i, 3, "%02x", random[i]);
    return text;
}

}  // namespace hn::temp_names
