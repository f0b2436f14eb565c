#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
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

void RemoveLeftovers(const std::string& folder, const std::string& base) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    while (const dirent* entry = ::readdir(dir)) {
        std::uint64_t id = 0;
        if (!IsTempOf(entry->d_name, base, &id) || id > INT_MAX) continue;
        const auto pid = static_cast<pid_t>(id);
        if (pid != ::getpid() && (::kill(pid, 0) == 0 || errno != ESRCH)) continue;
        ::unlinkat(::dirfd(dir), entry->d_name, 0);
    }
    ::closedir(dir);
}

}  // namespace hn::temp_names
