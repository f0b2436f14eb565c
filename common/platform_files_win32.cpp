// File services on Windows: files found by the handle walk, written, flushed and renamed through
// handles.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "common/native_wide_win32.h"
#include "common/platform_files.h"
#include "common/platform_files_common.h"
#include "common/platform_files_temp.h"
#include "common/temp_leftovers_win32.h"
#include "common/walk_win32.h"

namespace hn {
namespace {

using files::BaseOf;
using files::Failure;
using files::NotRegular;
using files::ParentOf;
using files::TooLarge;

// Windows error codes are DWORDs; they travel as int to match Failure and files::WriteAll.
int LastError() { return static_cast<int>(GetLastError()); }

bool WriteAll(HANDLE file, std::string_view bytes, int* error) {
    return files::WriteAll(bytes, error, [file](std::string_view rest, int* failed) -> long long {
        // WriteFile takes a DWORD count, so each call writes at most 1 GiB (0x40000000 bytes), and
        // files::WriteAll loops over what remains.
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
    // Pipes and character devices report other types and are refused before anything is read.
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
    // The buffer starts at the reported size, at least 4096 and at most limit, plus one byte so
    // that growth past limit can be seen: a 10-byte file gets 4097 bytes.
    bytes.resize(
        std::min(std::max<std::size_t>(static_cast<std::size_t>(size.QuadPart), 4096), limit) + 1);
    std::size_t used = 0;
    LARGE_INTEGER start{};
    // Reading restarts at offset 0 whatever the handle's position, so bytes is the whole file;
    // AppendToFile then seeks to exactly bytes.size().
    SetFilePointerEx(file, start, nullptr, FILE_BEGIN);
    for (;;) {
        if (used == bytes.size()) {
            // A full buffer of limit + 1 bytes means the file has grown past limit, so reading
            // stops and the size check below refuses it.
            if (used > limit) break;
            // Doubling keeps reads of a file that grows after GetFileSizeEx from resizing on every
            // chunk, capped at limit + 1.
            bytes.resize(std::min(used * 2, limit + 1));
        }
        const std::size_t room = bytes.size() - used;
        DWORD read = 0;
        if (!ReadFile(file, bytes.data() + used,
                      room > 0x40000000u ? 0x40000000u : static_cast<DWORD>(room), &read,
                      nullptr)) {
            return Failure("Cannot read", path, LastError());
        }
        // A successful read of zero bytes marks the end of the file.
        if (read == 0) break;
        used += read;
    }
    // Catches a file that grew past limit between the size query and the reads.
    if (used > limit) {
        return Result::Fail(TooLarge(path, limit));
    }
    bytes.resize(used);
    return Result::Ok();
}

// Replaces the attribute word of the file open at `file`; zero times are left as they are.
bool SetWord(HANDLE file, DWORD word, int* error) {
    FILE_BASIC_INFO basic{};
    // FileAttributes 0 means "leave unchanged" to SetFileInformationByHandle, so
    // FILE_ATTRIBUTE_NORMAL is sent to clear every attribute instead.
    basic.FileAttributes = word == 0 ? FILE_ATTRIBUTE_NORMAL : word;
    if (SetFileInformationByHandle(file, FileBasicInfo, &basic, sizeof basic)) return true;
    *error = LastError();
    return false;
}

// Removes a file this call made, through its handle.
void Discard(HANDLE file) {
    FILE_DISPOSITION_INFO gone{TRUE};
    // Marks the file for deletion, which happens when its last handle closes; the handle must have
    // been opened with DELETE access, as both callers do.
    SetFileInformationByHandle(file, FileDispositionInfo, &gone, sizeof gone);
}

}  // namespace

// POSIX permission bits have no meaning here; a new file gets the folder's defaults. The target
// is found by the handle walk; the temporary file is made in, and renamed within, the folder the
// walk holds.
Result WriteFileAtomically(const std::string& path, std::string_view bytes, unsigned, ModeRule) {
    walk::Place place;
    if (Result r = walk::Walk(path, "Cannot write", place); !r) return r;
    // Without a held folder there is nowhere to make the temporary file, so the target is refused
    // as not regular.
    if (!place.folder) return NotRegular("Cannot write", path);
    if (place.exists()) {
        if (Result r = walk::MayWrite(place.self.get(), place.info, "Cannot write", path); !r) {
            return r;
        }
        if (place.info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) {
            return Result::Fail("Cannot write \"" + path + "\": the file is read-only");
        }
    }
    // The prefix carries this process's id so that RemoveLeftovers can later tell whether the
    // writer of a stray temporary file is still running.
    const std::string prefix = temp_names::Prefix(WideToNative(place.name), GetCurrentProcessId());
    walk::Handle file;
    int error = ERROR_FILE_EXISTS;
    // Up to 16 random names are tried, and only a name collision retries; FILE_CREATE ensures an
    // existing file is never opened and overwritten.
    for (int attempt = 0; attempt < 16 && error == ERROR_FILE_EXISTS; ++attempt) {
        error = walk::OpenIn(place.folder.get(), NativeToWide(prefix + temp_names::RandomToken()),
                             GENERIC_WRITE | DELETE, FILE_CREATE, FILE_NON_DIRECTORY_FILE, file);
        // Both collision codes are folded into one so that either keeps the loop going.
        if (error == ERROR_ALREADY_EXISTS) error = ERROR_FILE_EXISTS;
    }
    // The error names the parent folder, since the temporary file could not be created there.
    if (error != 0) return Failure("Cannot create a file in", ParentOf(path), error);
    bool ok = WriteAll(file.get(), bytes, &error);
    // The data is flushed before the rename so that the target's name never points at unwritten
    // bytes.
    if (ok && !FlushFileBuffers(file.get())) error = LastError(), ok = false;
    // The old file's attributes (hidden, say) carry over.
    if (ok && place.exists()) ok = SetWord(file.get(), place.info.dwFileAttributes, &error);
    // An open file cannot be renamed over; the name is replaced in the folder held, whatever it
    // names by then, and nothing is written into what it named.
    place.self.Reset();
    // The rename goes through the temporary file's handle into the held folder, under the target's
    // name.
    if (ok) error = walk::RenameIn(file.get(), place.folder.get(), place.name), ok = error == 0;
    if (ok && !FlushFileBuffers(file.get())) error = LastError(), ok = false;
    if (!ok) {
        // On failure the temporary file is marked for deletion through its handle before the error
        // is returned.
        Discard(file.get());
        return Failure("Cannot write", path, error);
    }
    // The handle is closed before the sweep, which removes only temporary names of this target
    // whose writer is gone.
    file.Reset();
    temp_names::RemoveLeftovers(place.folder.get(), WideToNative(place.name));
    return Result::Ok();
}

Result AppendToFile(const std::string& path,
                    const std::function<std::string(std::string_view)>& tail, unsigned,
                    std::size_t limit) {
    walk::Place place;
    if (Result r = walk::Walk(path, "Cannot open", place); !r) return r;
    walk::Handle file;
    // An absent target is created with FILE_CREATE through the held folder, so a file that
    // appeared in between makes the open fail rather than be appended to.
    const bool created = !place.exists();
    if (created) {
        if (!place.folder) return NotRegular("Cannot open", path);
        const int error =
            walk::OpenIn(place.folder.get(), place.name, GENERIC_READ | GENERIC_WRITE | DELETE,
                         FILE_CREATE, FILE_NON_DIRECTORY_FILE, file);
        if (error != 0) return Failure("Cannot open", path, error);
    } else {
        // An existing file must pass the write check first; it is then opened through its own
        // walked handle with an empty name.
        if (Result r = walk::MayWrite(place.self.get(), place.info, "Cannot write", path); !r) {
            return r;
        }
        const int error = walk::OpenIn(place.self.get(), L"", GENERIC_READ | GENERIC_WRITE,
                                       FILE_OPEN, FILE_NON_DIRECTORY_FILE, file);
        if (error != 0) return Failure("Cannot open", path, error);
    }
    std::string bytes;
    if (Result read = ReadAll(file.get(), path, limit, bytes); !read) {
        // Only a file this call created is deleted on failure; an existing file is left as it was.
        if (created) Discard(file.get());
        return read;
    }
    // tail sees the whole current content, and its result is written after exactly bytes.size()
    // bytes, the length just read.
    const std::string extra = tail(bytes);
    bool ok = true;
    int error = 0;
    if (!extra.empty()) {
        LARGE_INTEGER end{};
        end.QuadPart = static_cast<LONGLONG>(bytes.size());
        ok = SetFilePointerEx(file.get(), end, nullptr, FILE_BEGIN) &&
             WriteAll(file.get(), extra, &error) && FlushFileBuffers(file.get());
        // On failure the file is cut back to its old length; error falls back to GetLastError when
        // the seek or the flush failed rather than the write.
        if (!ok) {
            if (error == 0) error = LastError();
            SetFilePointerEx(file.get(), end, nullptr, FILE_BEGIN);
            SetEndOfFile(file.get());
        }
    }
    if (!ok) {
        if (created) Discard(file.get());
        return Failure("Cannot write", path, error);
    }
    return Result::Ok();
}

Result CreateFileIfMissing(const std::string& path) {
    walk::Place place;
    if (Result r = walk::Walk(path, "Cannot open", place); !r) return r;
    if (place.exists()) {
        // An existing folder is refused, while any other existing entry is accepted without being
        // opened.
        const bool folder = (place.info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        return folder ? NotRegular("Cannot open", path) : Result::Ok();
    }
    if (!place.folder) return NotRegular("Cannot open", path);
    walk::Handle file;
    // FILE_OPEN_IF opens a file that appeared since the walk instead of failing, and
    // FILE_APPEND_DATA access alone cannot change its bytes.
    const int error = walk::OpenIn(place.folder.get(), place.name, FILE_APPEND_DATA, FILE_OPEN_IF,
                                   FILE_NON_DIRECTORY_FILE, file);
    return error == 0 ? Result::Ok() : Failure("Cannot open", path, error);
}

FileBytes ReadWholeFile(const std::string& path, std::size_t limit) {
    FileBytes out;
    // Unlike the other operations, this opens the path by name with CreateFileA instead of through
    // the walk; full sharing lets others read, write or delete the file meanwhile.
    const HANDLE file = CreateFileA(path.c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        out.result = Failure("Cannot open", path, LastError());
        return out;
    }
    out.result = ReadAll(file, path, limit, out.bytes);
    CloseHandle(file);
    // Bytes are cleared on failure so a partial read never comes back alongside an error.
    if (!out.result) out.bytes.clear();
    return out;
}

// The name itself is removed, through the handle of its folder; a link there is not followed.
Result RemoveFile(const std::string& path) {
    walk::Place folder;
    // Walking ParentOf(path) keeps the last name from being resolved: for "dir\a.txt", "dir" is
    // walked and "a.txt" is then opened within it.
    if (Result r = walk::Walk(ParentOf(path), "Cannot remove", folder); !r) return r;
    // A missing parent is reported as ERROR_PATH_NOT_FOUND.
    if (!folder.exists()) return Failure("Cannot remove", path, ERROR_PATH_NOT_FOUND);
    walk::Handle file;
    if (const int error = walk::OpenIn(folder.self.get(), NativeToWide(BaseOf(path)),
                                       DELETE | READ_CONTROL | FILE_READ_ATTRIBUTES, FILE_OPEN,
                                       FILE_NON_DIRECTORY_FILE, file);
        error != 0) {
        return Failure("Cannot remove", path, error);
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(file.get(), &info)) {
        return Failure("Cannot remove", path, LastError());
    }
    // The same ownership check as a write decides whether the removal may go ahead.
    if (Result r = walk::MayWrite(file.get(), info, "Cannot remove", path); !r) return r;
    FILE_DISPOSITION_INFO gone{TRUE};
    // The deletion takes effect when file's handle closes on return.
    if (!SetFileInformationByHandle(file.get(), FileDispositionInfo, &gone, sizeof gone)) {
        return Failure("Cannot remove", path, LastError());
    }
    return Result::Ok();
}

bool IsAbsent(const std::string& path) {
    // Any attribute result means something exists; only the two not-found errors count as absent,
    // so an access error reports present.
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
        // A length below the buffer size means the whole name fit; a length equal to it means
        // truncation, so the buffer goes from MAX_PATH (260) to 520 and so on.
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

// An empty prefix makes ForEachFolderLevel treat a drive such as "C:" as an ordinary first
// element.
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
    // When the system has no text for the code, its number is shown instead, as in "error 1234".
    if (length == 0 || text == nullptr) return "error " + std::to_string(code);
    std::string message(text, length);
    LocalFree(text);
    // Trailing line breaks, spaces and periods are trimmed so the text can end a message sentence.
    while (!message.empty() && (message.back() == '\r' || message.back() == '\n' ||
                                message.back() == ' ' || message.back() == '.')) {
        message.pop_back();
    }
    return message;
}

}  // namespace hn
