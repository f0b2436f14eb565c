// File services on Windows: kernel32 files, flushed and renamed with MoveFileExA.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "common/platform_files.h"
#include "common/platform_files_common.h"
#include "common/platform_files_temp.h"
#include "common/walk_win32.h"

namespace hn {
namespace {

using files::BaseOf;
using files::Failure;
using files::NotRegular;
using files::ParentOf;
using files::TooLarge;

int LastError() { return static_cast<int>(GetLastError()); }

bool WriteAll(HANDLE file, std::string_view bytes, int* error) {
    return files::WriteAll(bytes, error, [file](std::string_view rest, int* failed) -> long long {
        const DWORD chunk =
            rest.size() > 0x40000000u ? 0x40000000u : static_cast<DWORD>(rest.size());
        DWORD written = 0;
        if (!WriteFile(file, rest.data(), chunk, &written, nullptr)) {
            *failed = LastError();
            return -1;
        }
        return written;
    });
}

// Reads `file` from its start into `bytes`.
Result ReadAll(HANDLE file, const std::string& path, std::size_t limit, std::string& bytes) {
    if (GetFileType(file) != FILE_TYPE_DISK) {
        return NotRegular("Cannot read", path);
    }
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file, &size)) {
        return Failure("Cannot read", path, LastError());
    }
    if (static_cast<std::uint64_t>(size.QuadPart) > limit) {
        return Result::Fail(TooLarge(path, limit));
    }
    bytes.resize(
        std::min(std::max<std::size_t>(static_cast<std::size_t>(size.QuadPart), 4096), limit) + 1);
    std::size_t used = 0;
    LARGE_INTEGER start{};
    SetFilePointerEx(file, start, nullptr, FILE_BEGIN);
    for (;;) {
        if (used == bytes.size()) {
            if (used > limit) break;
            bytes.resize(std::min(used * 2, limit + 1));
        }
        const std::size_t room = bytes.size() - used;
        DWORD read = 0;
        if (!ReadFile(file, bytes.data() + used,
                      room > 0x40000000u ? 0x40000000u : static_cast<DWORD>(room), &read,
                      nullptr)) {
            return Failure("Cannot read", path, LastError());
        }
        if (read == 0) break;
        used += read;
    }
    if (used > limit) {
        return Result::Fail(TooLarge(path, limit));
    }
    bytes.resize(used);
    return Result::Ok();
}

}  // namespace

// POSIX permission bits have no meaning here; a new file gets the folder's defaults.
Result WriteFileAtomically(const std::string& path, std::string_view bytes, unsigned, ModeRule) {
    const DWORD old = GetFileAttributesA(path.c_str());
    if (old != INVALID_FILE_ATTRIBUTES && (old & FILE_ATTRIBUTE_DIRECTORY)) {
        return NotRegular("Cannot write", path);
    }
    if (old != INVALID_FILE_ATTRIBUTES && (old & FILE_ATTRIBUTE_READONLY)) {
        return Result::Fail("Cannot write \"" + path + "\": the file is read-only");
    }
    const std::string prefix = temp_names::Prefix(path, GetCurrentProcessId());
    std::string temp;
    HANDLE file = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 16 && file == INVALID_HANDLE_VALUE; ++attempt) {
        temp = prefix + temp_names::RandomToken();
        file = CreateFileA(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS &&
            GetLastError() != ERROR_ALREADY_EXISTS) {
            break;
        }
    }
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
    temp_names::RemoveLeftovers(ParentOf(path), BaseOf(path));
    return Result::Ok();
}

Result AppendToFile(const std::string& path,
                    const std::function<std::string(std::string_view)>& tail, unsigned,
                    std::size_t limit) {
    const HANDLE file = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                                    nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return Failure("Cannot open", path, LastError());
    const bool created = GetLastError() != ERROR_ALREADY_EXISTS;
    std::string bytes;
    if (Result read = ReadAll(file, path, limit, bytes); !read) {
        CloseHandle(file);
        return read;
    }
    const std::string extra = tail(bytes);
    bool ok = true;
    int error = 0;
    if (!extra.empty()) {
        LARGE_INTEGER end{};
        end.QuadPart = static_cast<LONGLONG>(bytes.size());
        ok = SetFilePointerEx(file, end, nullptr, FILE_BEGIN) && WriteAll(file, extra, &error) &&
             FlushFileBuffers(file);
        if (!ok) {
            if (error == 0) error = LastError();
            SetFilePointerEx(file, end, nullptr, FILE_BEGIN);
            SetEndOfFile(file);
        }
    }
    CloseHandle(file);
    if (!ok) {
        if (created) DeleteFileA(path.c_str());
        return Failure("Cannot write", path, error);
    }
    return Result::Ok();
}

Result CreateFileIfMissing(const std::string& path) {
    const HANDLE file =
        CreateFileA(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return Failure("Cannot open", path, LastError());
    const bool disk = GetFileType(file) == FILE_TYPE_DISK;
    CloseHandle(file);
    return disk ? Result::Ok() : NotRegular("Cannot open", path);
}

FileBytes ReadWholeFile(const std::string& path, std::size_t limit) {
    FileBytes out;
    const HANDLE file = CreateFileA(path.c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        out.result = Failure("Cannot open", path, LastError());
        return out;
    }
    out.result = ReadAll(file, path, limit, out.bytes);
    CloseHandle(file);
    if (!out.result) out.bytes.clear();
    return out;
}

Result RemoveFile(const std::string& path) {
    if (!DeleteFileA(path.c_str())) return Failure("Cannot remove", path, LastError());
    return Result::Ok();
}

bool IsAbsent(const std::string& path) {
    if (GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES) return false;
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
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

bool IsPathSeparator(char c) { return c == '\\' || c == '/'; }

std::string RootPrefix(const std::string&) { return {}; }

// The profile's folders are the user's alone already; only the missing levels are made, through
// the handle of the level before, and an existing last level must be the user's own folder.
Result MakePrivateFolder(const std::string& folder) {
    walk::Place place;
    if (Result r = walk::Walk(folder, "Cannot create the folder", place, walk::Missing::kCreate);
        !r) {
        return r;
    }
    return walk::MayTake(place, folder);
}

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
