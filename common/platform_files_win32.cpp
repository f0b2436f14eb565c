// File services on Windows: kernel32 files, flushed and renamed with MoveFileExA.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <string>

#include "common/platform_files.h"

namespace hn {
namespace {

std::string ParentOf(const std::string& path) {
    const auto slash = path.find_last_of("\\/");
    if (slash == std::string::npos) return ".";
    return path.substr(0, slash);
}

std::string TempNameFor(const std::string& path) {
    static std::atomic<unsigned> counter{0};
    return path + ".tmp-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(counter++);
}

int LastError() { return static_cast<int>(GetLastError()); }

Result Failure(const std::string& what, const std::string& path, int code) {
    return Result::Fail(what + " \"" + path + "\": " + SystemErrorText(code));
}

bool WriteAll(HANDLE file, std::string_view bytes, int* error) {
    while (!bytes.empty()) {
        const DWORD chunk =
            bytes.size() > 0x40000000u ? 0x40000000u : static_cast<DWORD>(bytes.size());
        DWORD written = 0;
        if (!WriteFile(file, bytes.data(), chunk, &written, nullptr)) {
            *error = LastError();
            return false;
        }
        bytes.remove_prefix(written);
    }
    return true;
}

}  // namespace

// POSIX permission bits have no meaning here; a new file gets the folder's defaults.
Result WriteFileAtomically(const std::string& path, std::string_view bytes, unsigned) {
    const DWORD old = GetFileAttributesA(path.c_str());
    if (old != INVALID_FILE_ATTRIBUTES && (old & FILE_ATTRIBUTE_DIRECTORY)) {
        return Result::Fail("Cannot write \"" + path + "\": it is not a regular file");
    }
    if (old != INVALID_FILE_ATTRIBUTES && (old & FILE_ATTRIBUTE_READONLY)) {
        return Result::Fail("Cannot write \"" + path + "\": the file is read-only");
    }
    const std::string temp = TempNameFor(path);
    const HANDLE file = CreateFileA(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return Failure("Cannot create a file in", ParentOf(path), LastError());
    }
    int error = 0;
    bool ok = WriteAll(file, bytes, &error);
    if (ok && !FlushFileBuffers(file)) error = LastError(), ok = false;
    if (!CloseHandle(file) && ok) error = LastError(), ok = false;
    // The old file's attributes (hidden, say) carry over.
    if (ok && old != INVALID_FILE_ATTRIBUTES && !SetFileAttributesA(temp.c_str(), old)) {
        error = LastError();
        ok = false;
    }
    if (ok && !MoveFileExA(temp.c_str(), path.c_str(),
                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        error = LastError();
        ok = false;
    }
    if (!ok) {
        DeleteFileA(temp.c_str());
        return Failure("Cannot write", path, error);
    }
    return Result::Ok();
}

Result CreateFileIfMissing(const std::string& path) {
    const HANDLE file =
        CreateFileA(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return Failure("Cannot open", path, LastError());
    CloseHandle(file);
    return Result::Ok();
}

std::optional<std::string> ReadWholeFile(const std::string& path, std::string* reason) {
    const HANDLE file = CreateFileA(path.c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        if (reason) *reason = "Cannot open \"" + path + "\": " + SystemErrorText(LastError());
        return std::nullopt;
    }
    std::string bytes;
    LARGE_INTEGER size{};
    std::size_t capacity = 65536;
    if (GetFileSizeEx(file, &size) && size.QuadPart > 0) {
        capacity = static_cast<std::size_t>(size.QuadPart) + 1;
    }
    std::size_t used = 0;
    for (;;) {
        if (used == bytes.size()) bytes.resize(std::max(capacity, bytes.size() * 2));
        const std::size_t room = bytes.size() - used;
        DWORD read = 0;
        if (!ReadFile(file, bytes.data() + used,
                      room > 0x40000000u ? 0x40000000u : static_cast<DWORD>(room), &read,
                      nullptr)) {
            if (reason) *reason = "Cannot read \"" + path + "\": " + SystemErrorText(LastError());
            CloseHandle(file);
            return std::nullopt;
        }
        if (read == 0) break;
        used += read;
    }
    CloseHandle(file);
    bytes.resize(used);
    return bytes;
}

std::string ProgramFolder() {
    std::string name(MAX_PATH, '\0');
    for (;;) {
        const DWORD length =
            GetModuleFileNameA(nullptr, name.data(), static_cast<DWORD>(name.size()));
        if (length == 0) return ".";
        if (length < name.size()) {
            name.resize(length);
            break;
        }
        name.resize(name.size() * 2);  // truncated: try a larger buffer
    }
    const auto slash = name.find_last_of('\\');
    return slash == std::string::npos ? std::string(".") : name.substr(0, slash);
}

char PathSeparator() { return '\\'; }

std::string SystemErrorText(int code) {
    char* text = nullptr;
    const DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<char*>(&text), 0, nullptr);
    if (length == 0 || text == nullptr) return "error " + std::to_string(code);
    std::string message(text, length);
    LocalFree(text);
    while (!message.empty() && (message.back() == '\r' || message.back() == '\n' ||
                                message.back() == ' ' || message.back() == '.')) {
        message.pop_back();
    }
    return message;
}

}  // namespace hn
