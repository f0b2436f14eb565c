#include <windows.h>

#include <cstdio>
#include <random>

#include "common/platform_files_temp.h"

namespace hn::temp_names {

std::string RandomToken() {
    std::random_device random;
    char text[17];
    std::snprintf(text, sizeof text, "%08x%08x", random(), random());
    return text;
}

void RemoveLeftovers(const std::string& folder, const std::string& base) {
    WIN32_FIND_DATAA found;
    const HANDLE search =
        FindFirstFileA((folder + "\\" + base + std::string(kMark) + "*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        std::uint64_t pid = 0;
        if (!IsTempOf(found.cFileName, base, &pid) || pid > 0xffffffffu) continue;
        if (pid != GetCurrentProcessId()) {
            const HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
            if (process != nullptr) {
                const bool running = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
                CloseHandle(process);
                if (running) continue;
            } else if (GetLastError() != ERROR_INVALID_PARAMETER) {
                continue;  // a process we may not look at is taken as alive
            }
        }
        DeleteFileA((folder + "\\" + found.cFileName).c_str());
    } while (FindNextFileA(search, &found));
    FindClose(search);
}

}  // namespace hn::temp_names
