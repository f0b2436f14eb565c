/*
 * Makes the random tokens for temporary names on Windows and clears the temporary files of writers
 * that are no longer running. RemoveLeftovers lists a held folder through its handle and collects
 * the names that IsTempOf matches for the given base and whose process WriterGone judges finished.
 * Only after the listing does it delete each one through Remove, which opens the name within the
 * folder and deletes it only when walk::MayWrite allows.
 */
#include <windows.h>

#include <cstdio>
#include <random>
#include <vector>

#include "common/native_wide_win32.h"
#include "common/platform_files_temp.h"
#include "common/temp_leftovers_win32.h"
#include "common/walk_win32.h"

namespace hn::temp_names {
namespace {

bool WriterGone(std::uint64_t pid) {
    // Names carrying this process's own id are treated as leftovers without opening a process
    // handle.
    if (pid == GetCurrentProcessId()) return true;
    const HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
    if (process == nullptr) {
        // A process we may not look at is taken as alive.
        return GetLastError() == ERROR_INVALID_PARAMETER;
    }
    // A zero timeout only polls: WAIT_TIMEOUT means the process has not exited yet.
    const bool running = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    CloseHandle(process);
    return !running;
}

void Remove(HANDLE folder, const std::wstring& name) {
    walk::Handle file;
    if (walk::OpenIn(folder, name, DELETE | READ_CONTROL | FILE_READ_ATTRIBUTES, FILE_OPEN,
                     FILE_NON_DIRECTORY_FILE, file) != 0) {
        return;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(file.get(), &info) ||
        !walk::MayWrite(file.get(), info, "Cannot remove", {})) {
        return;
    }
    FILE_DISPOSITION_INFO gone{TRUE};
    SetFileInformationByHandle(file.get(), FileDispositionInfo, &gone, sizeof gone);
}

}  // namespace

std::string RandomToken() {
    std::random_device random;
    char text[17];
    // Two 32-bit draws, each printed as eight hex digits, fill the 16 characters before the
    // terminator.
    std::snprintf(text, sizeof text, "%08x%08x", random(), random());
    return text;
}

void RemoveLeftovers(HANDLE folder, const std::string& base) {
    walk::Handle listing;
    if (walk::OpenIn(folder, L"", FILE_LIST_DIRECTORY, FILE_OPEN, FILE_DIRECTORY_FILE, listing) !=
        0) {
        return;
    }
    std::vector<std::wstring> gone;
    std::vector<BYTE> buffer(64 * 1024);
    // The first query restarts the listing at its beginning; later queries continue after the
    // previous batch until the call fails at the end.
    FILE_INFO_BY_HANDLE_CLASS kind = FileIdBothDirectoryRestartInfo;
    while (GetFileInformationByHandleEx(listing.get(), kind, buffer.data(),
                                        static_cast<DWORD>(buffer.size()))) {
        kind = FileIdBothDirectoryInfo;
        for (const BYTE* at = buffer.data();;) {
            const auto* entry = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(at);
            std::wstring name(entry->FileName, entry->FileNameLength / sizeof(wchar_t));
            std::uint64_t pid = 0;
            // The pid must fit in 32 bits because OpenProcess takes a DWORD id, whereas IsTempOf
            // accepts up to ten decimal digits.
            if (IsTempOf(WideToNative(name), base, &pid) && pid <= 0xffffffffu && WriterGone(pid)) {
                gone.push_back(std::move(name));
            }
            if (entry->NextEntryOffset == 0) break;
            at += entry->NextEntryOffset;
        }
    }
    // Names are gathered first and removed only after the listing loop has ended.
    for (const std::wstring& name : gone) Remove(listing.get(), name);
}

}  // namespace hn::temp_names
