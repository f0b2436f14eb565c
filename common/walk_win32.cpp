/*
 * Walks a Windows path one name at a time, opening each name with NtCreateFile relative to the
 * handle of the folder before it, so a reparse point is opened as itself and never followed by the
 * system. A Walker keeps a stack of folder handles reached (root first) and a stack of names still
 * to take, whose back is the next name. Each Step opens one name and either descends, follows a
 * link by pushing its target's names, makes a missing folder, or fills the Place and ends. OpenIn,
 * RenameIn and Reopen then act through the handles a walk left, not through names.
 */
#include "common/walk_win32.h"

#include <winternl.h>

#include <cstring>
#include <utility>
#include <vector>

#include "common/native_wide_win32.h"
#include "common/platform_files.h"
#include "common/platform_files_common.h"
#include "common/walk_paths_win32.h"

namespace hn::walk {
namespace {

// Follow counts every link taken across the whole walk, not per level, so a loop of links fails
// with ERROR_CANT_RESOLVE_FILENAME on the 64th.
constexpr int kMaxLinks = 63;  // as Windows allows
constexpr NTSTATUS kNameNotFound = static_cast<NTSTATUS>(0xC0000034);
constexpr NTSTATUS kPathNotFound = static_cast<NTSTATUS>(0xC000003A);
constexpr NTSTATUS kNameCollision = static_cast<NTSTATUS>(0xC0000035);
// READ_CONTROL is what OwnerOf needs to learn who owns a link before it is followed.
constexpr ACCESS_MASK kWalkAccess = FILE_READ_ATTRIBUTES | READ_CONTROL | SYNCHRONIZE;
constexpr ULONG kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// FILE_OPEN_REPARSE_POINT opens a junction or symbolic link itself, so Step can check its tag and
// owner before any following happens.
constexpr ULONG kOpenOptions =
    FILE_OPEN_REPARSE_POINT | FILE_SYNCHRONOUS_IO_NONALERT | 0x00004000 /* for backup intent */;

using files::Failure;

// One name still to take.
struct Name {
    std::wstring text;
    bool fromLink;  // part of a link's target rather than of the path itself
};

// Splits on both separators, dropping empty names and "." but keeping "..", then appends in
// reverse so the first name is taken first. Example: "a\\b/c" appends c, b, a; back() is a. Names
// appended for a link thus come before the names that followed the link in the path.
void Push(std::vector<Name>& pending, const std::wstring& text, bool fromLink) {
    std::vector<Name> names;
    std::size_t pos = 0;
    while (pos <= text.size()) {
        std::size_t end = text.find_first_of(L"\\/", pos);
        if (end == std::wstring::npos) end = text.size();
        std::wstring name = text.substr(pos, end - pos);
        if (!name.empty() && name != L".") names.push_back({std::move(name), fromLink});
        pos = end + 1;
    }
    pending.insert(pending.end(), names.rbegin(), names.rend());
}

// A folder shown as "C:\" already ends in a backslash, so "x" gives "C:\x", not "C:\\x".
std::string Join(const std::string& folder, const std::wstring& name) {
    const std::string text = WideToNative(name);
    return folder.empty() || folder.back() == '\\' ? folder + text : folder + "\\" + text;
}

// Opens `name` relative to `folder`, case-insensitively; an empty name opens what `folder` holds
// itself. `out` gets a handle only on success, a non-negative status.
NTSTATUS OpenAt(HANDLE folder, const std::wstring& name, ACCESS_MASK access, ULONG disposition,
                ULONG options, Handle& out) {
    UNICODE_STRING text;
    text.Buffer = const_cast<wchar_t*>(name.c_str());
    text.Length = static_cast<USHORT>(name.size() * sizeof(wchar_t));
    text.MaximumLength = text.Length;
    OBJECT_ATTRIBUTES attributes;
    InitializeObjectAttributes(&attributes, &text, OBJ_CASE_INSENSITIVE, folder, nullptr);
    IO_STATUS_BLOCK status{};
    HANDLE handle = nullptr;
    const NTSTATUS rc = NtCreateFile(&handle, access | SYNCHRONIZE, &attributes, &status, nullptr,
                                     0, kShareAll, disposition, options | kOpenOptions, nullptr, 0);
    out = Handle(rc >= 0 ? handle : nullptr);
    return rc;
}

// Opens with the walk's access; where READ_CONTROL is denied, without it (its owner is then
// unknown, so it is not followed if it is a link).
NTSTATUS OpenLevel(HANDLE folder, const std::wstring& name, ULONG disposition, ULONG options,
                   Handle& out) {
    NTSTATUS rc = OpenAt(folder, name, kWalkAccess, disposition, options, out);
    if (static_cast<ULONG>(rc) == 0xC0000022 /* access denied */) {
        rc = OpenAt(folder, name, kWalkAccess & ~READ_CONTROL, disposition, options, out);
    }
    return rc;
}

bool Absent(NTSTATUS status) { return status == kNameNotFound || status == kPathNotFound; }

int ErrorOf(NTSTATUS status) { return static_cast<int>(RtlNtStatusToDosError(status)); }

// A folder reached, with its path for messages.
struct Level {
    Handle handle;
    std::string shown;
};

// The walk's state: the folders reached so far, innermost last, and the names still to take.
struct Walker {
    std::string path;
    // A reference: the Walker must not outlive the caller's string.
    const std::string& what;
    Missing missing;
    std::vector<Level> folders;
    std::vector<Name> pending;
    int links = 0;

    Result Fail(int code) const { return Failure(what, path, code); }

    // Makes the root of `full` the only folder held, so ".." can never climb above it, and pushes
    // the rest of the path on top of the names still pending. Used at the start and for an
    // absolute link target.
    Result ToRoot(const std::wstring& full, bool fromLink) {
        std::wstring root;
        std::wstring rest;
        if (!SplitRoot(full, root, rest)) return Fail(ERROR_BAD_PATHNAME);
        Handle handle(CreateFileW(root.c_str(), kWalkAccess, kShareAll, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                                  nullptr));
        if (!handle) return Fail(static_cast<int>(GetLastError()));
        folders.clear();
        folders.push_back({std::move(handle), ShownRoot(root)});
        Push(pending, rest, fromLink);
        return Result::Ok();
    }

    // The owner check comes before the count and before the target is read, so a link of another
    // user is refused without being read. A relative target is pushed onto the names still pending
    // and is resolved from the folder that holds the link, since the link's own handle is never
    // pushed as a folder.
    Result Follow(Handle link, const Owner& owner, std::uint32_t tag, const std::string& shown) {
        if (ActionFor(owner.kind, tag) == ReparseAction::kUnknown) {
            return Result::Fail(what + " \"" + path + "\": \"" + shown +
                                "\" is a kind of link that is not followed");
        }
        if (ActionFor(owner.kind, tag) == ReparseAction::kUntrusted) {
            return Result::Fail(what + " \"" + path + "\": the " +
                                (tag == kTagMountPoint ? "junction" : "symbolic link") + " \"" +
                                shown + "\" belongs to " + owner.name +
                                "; a link is followed only when it is yours, the "
                                "Administrators' or SYSTEM's");
        }
        if (++links > kMaxLinks) return Fail(ERROR_CANT_RESOLVE_FILENAME);
        std::wstring target;
        bool relative = false;
        if (!ReadTarget(link.get(), target, relative)) return Fail(ERROR_CANT_RESOLVE_FILENAME);
        if (relative) {
            // "\x" is relative to the drive the walk is on.
            if (target[0] == L'\\') folders.erase(folders.begin() + 1, folders.end());
            Push(pending, target, true);
            return Result::Ok();
        }
        // "\??\C:\x" names the object manager's view of "\\?\C:\x".
        if (target.rfind(L"\\??\\", 0) == 0) target = L"\\\\?\\" + target.substr(4);
        return ToRoot(target, true);
    }

    // Takes one name; `done` turns true when the walk has reached its end.
    Result Step(Place& place, bool& done) {
        Name name = std::move(pending.back());
        pending.pop_back();
        // Taken before the open: when the last name is a link, Follow pushes its target's names
        // and the walk goes on instead of ending.
        const bool last = pending.empty();
        Level& folder = folders.back();
        const std::string shown = Join(folder.shown, name.text);
        // ".." drops the innermost folder held, never the root, so it is resolved against the
        // folders actually reached, links followed.
        if (name.text == L"..") {
            if (folders.size() > 1) folders.pop_back();
            return Result::Ok();
        }
        Handle next;
        NTSTATUS rc = OpenLevel(folder.handle.get(), name.text, FILE_OPEN, 0, next);
        bool made = false;
        // Checked before kCreate: a name a link's target leads to is never made, so a missing one
        // fails in either mode.
        if (Absent(rc) && name.fromLink) {
            return Result::Fail("Cannot use \"" + path +
                                "\": it is a junction or symbolic link to something that does "
                                "not exist");
        }
        // Every missing level is made here, the last included. On a name collision the folder is
        // opened as found and `made` stays false, since the collision status is negative.
        if (Absent(rc) && missing == Missing::kCreate) {
            // Made by this very call, or found there after all when another was quicker.
            rc = OpenLevel(folder.handle.get(), name.text, FILE_CREATE, FILE_DIRECTORY_FILE, next);
            made = rc >= 0;
            if (rc == kNameCollision) {
                rc = OpenLevel(folder.handle.get(), name.text, FILE_OPEN, 0, next);
            } else if (rc < 0) {
                return Failure("Cannot create the folder", shown, ErrorOf(rc));
            }
        } else if (Absent(rc) && last) {
            place.shown = shown;
            place.folder = std::move(folder.handle);
            place.name = name.text;
            done = true;
            return Result::Ok();
        }
        if (Absent(rc)) return Fail(ERROR_PATH_NOT_FOUND);
        if (rc < 0) return Fail(ErrorOf(rc));
        BY_HANDLE_FILE_INFORMATION info{};
        if (!GetFileInformationByHandle(next.get(), &info)) {
            return Fail(static_cast<int>(GetLastError()));
        }
        // A reparse point whose ActionFor is kPlain falls through and is used as an ordinary file
        // or folder.
        if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
            FILE_ATTRIBUTE_TAG_INFO tag{};
            if (!GetFileInformationByHandleEx(next.get(), FileAttributeTagInfo, &tag, sizeof tag)) {
                return Fail(static_cast<int>(GetLastError()));
            }
            const Owner owner = OwnerOf(next.get());
            if (ActionFor(owner.kind, tag.ReparseTag) != ReparseAction::kPlain) {
                return Follow(std::move(next), owner, tag.ReparseTag, shown);
            }
        }
        // The folder handle is moved out of the stack; that is harmless because the walk ends
        // here.
        if (last) {
            place.self = std::move(next);
            place.shown = shown;
            place.info = info;
            place.made = made;
            place.folder = std::move(folder.handle);
            place.name = name.text;
            done = true;
            return Result::Ok();
        }
        // A file in the middle of a path fails with ERROR_DIRECTORY.
        if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return Fail(ERROR_DIRECTORY);
        folders.push_back({std::move(next), shown});
        return Result::Ok();
    }
};

}  // namespace

// Closes the old handle only when it is valid, so nullptr and INVALID_HANDLE_VALUE are never
// closed.
void Handle::Reset(HANDLE handle) {
    if (*this) CloseHandle(handle_);
    handle_ = handle;
}

// The Place is reset first, so a failed walk never leaves handles from an earlier walk behind. An
// empty path fails with ERROR_BAD_PATHNAME before any call.
Result Walk(const std::string& path, const std::string& what, Place& place, Missing missing) {
    place = Place{};
    Walker walker{path, what, missing, {}, {}, 0};
    const std::wstring wide = NativeToWide(path);
    // The first call returns the size with the terminating NUL; the second returns the length
    // without it, so the resize drops the NUL.
    const DWORD size = wide.empty() ? 0 : GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (size == 0) return walker.Fail(ERROR_BAD_PATHNAME);
    std::wstring full(size, L'\0');
    full.resize(GetFullPathNameW(wide.c_str(), size, full.data(), nullptr));
    if (Result r = walker.ToRoot(full, false); !r) return r;
    bool done = false;
    // Pending can run out without `done`, when the path ends at the root or at a "..": that case
    // is handled below.
    while (!done && !walker.pending.empty()) {
        if (Result r = walker.Step(place, done); !r) return r;
    }
    if (done) return Result::Ok();
    // The path ends at a folder the walk holds, such as "C:\": it has no name of its own.
    Level& top = walker.folders.back();
    // `place.folder` and `place.name` stay empty here: the Place holds only a new handle of the
    // top folder.
    if (Result r = Reopen(top.handle, 0, place.self, what, path); !r) return r;
    place.shown = top.shown;
    if (!GetFileInformationByHandle(place.self.get(), &place.info)) {
        return walker.Fail(static_cast<int>(GetLastError()));
    }
    return Result::Ok();
}

// The same open as the walk's, with the NTSTATUS turned into a Win32 error.
int OpenIn(HANDLE folder, const std::wstring& name, ACCESS_MASK access, ULONG disposition,
           ULONG options, Handle& out) {
    const NTSTATUS rc = OpenAt(folder, name, access, disposition, options, out);
    return rc >= 0 ? 0 : ErrorOf(rc);
}

// Through ntdll: kernelbase's FileRenameInfo makes the name absolute under Wine, away from the
// folder held.
int RenameIn(HANDLE file, HANDLE folder, const std::wstring& name) {
    // sizeof(FILE_RENAME_INFO) already holds one character of FileName, so adding the name's bytes
    // leaves room for the whole name.
    std::vector<BYTE> buffer(sizeof(FILE_RENAME_INFO) + name.size() * sizeof(wchar_t));
    auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    rename->ReplaceIfExists = TRUE;
    // With RootDirectory set, FileName is read relative to `folder`, so the rename lands in the
    // folder the walk held.
    rename->RootDirectory = folder;
    rename->FileNameLength = static_cast<DWORD>(name.size() * sizeof(wchar_t));
    std::memcpy(rename->FileName, name.data(), rename->FileNameLength);
    IO_STATUS_BLOCK status{};
    const NTSTATUS rc = NtSetInformationFile(
        file, &status, rename, static_cast<ULONG>(buffer.size()), FileRenameInformation);
    return rc >= 0 ? 0 : ErrorOf(rc);
}

Result Reopen(const Handle& held, ACCESS_MASK access, Handle& out, const std::string& what,
              const std::string& path) {
    // An empty name relative to `held` opens the same object again; the walk's access is always
    // added to `access`.
    const NTSTATUS rc = OpenAt(held.get(), L"", kWalkAccess | access, FILE_OPEN, 0, out);
    return rc >= 0 ? Result::Ok() : Failure(what, path, ErrorOf(rc));
}

}  // namespace hn::walk
