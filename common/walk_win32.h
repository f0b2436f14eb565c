#pragma once

#include <windows.h>

#include <string>

#include "common/link_rules.h"
#include "common/result.h"

// The one way a path is followed on Windows before anything is changed through it: one name at a
// time, each opened relative to the handle of the folder before it and without following
// reparse points, so that every later step acts on the very objects the walk found and no path
// is resolved twice. A junction or symbolic link is followed only when it belongs to the user, to
// Administrators or to SYSTEM: anyone who can write a folder (C:\Users\Public, say) can plant one.
namespace hn::walk {

// An open handle, closed when it goes.
class Handle {
public:
    Handle() = default;
    explicit Handle(HANDLE handle) : handle_(handle) {}
    ~Handle() { Reset(); }
    Handle(Handle&& other) noexcept : handle_(other.handle_) { other.handle_ = nullptr; }
    Handle& operator=(Handle&& other) noexcept {
        if (this != &other) Reset(other.handle_), other.handle_ = nullptr;
        return *this;
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE get() const { return handle_; }
    explicit operator bool() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }
    void Reset(HANDLE handle = nullptr);

private:
    HANDLE handle_ = nullptr;
};

struct Owner {
    OwnerKind kind = OwnerKind::kOther;
    std::string name;  // the account ("DOMAIN\name") or the SID, for messages
};
// The owner of what `handle` holds open (with READ_CONTROL).
Owner OwnerOf(HANDLE handle);

// Where a walk ended.
struct Place {
    Handle self;        // what the path names, links followed; closed when nothing is there
    std::string shown;  // its path without links, for messages
    BY_HANDLE_FILE_INFORMATION info{};
    bool made = false;  // the last level was made by this walk
    Handle folder;      // the folder that holds it, or would hold it; closed when the path ends
                        // at a folder without a name of its own (a drive's root)
    std::wstring name;  // its name there
    bool exists() const { return static_cast<bool>(self); }
};

enum class Missing {
    kStop,    // a missing last name is reported as not there
    kCreate,  // missing folders of the path are made on the way, the last one included; a name a
              // link leads to is never made
};

// Walks `path` (in the ANSI code page; a relative one from the working folder) to `place`. Every
// level is held with FILE_READ_ATTRIBUTES and READ_CONTROL. A missing name before the last, a
// link to nothing and a link of another user are failures whose reason begins with `what` and
// names `path`.
Result Walk(const std::string& path, const std::string& what, Place& place,
            Missing missing = Missing::kStop);

// Refuses the last level of a walk that makes folders unless the walk made it or it is a folder
// of the user's own: a folder someone else made there first is never adopted. The reason begins
// "Cannot create the folder" and names `path` and the owner.
Result MayTake(const Place& place, const std::string& path);

// Refuses to write, replace or remove the existing file open at `file` unless it is a file of the
// user's own with exactly one name: another name of it may be someone else's file.
Result MayWrite(HANDLE file, const BY_HANDLE_FILE_INFORMATION& info, const std::string& what,
                const std::string& path);

// Opens `name` in `folder` (empty: what `folder` holds itself) without following a reparse
// point; `disposition` and `options` as NtCreateFile takes them. The Win32 error, or 0.
int OpenIn(HANDLE folder, const std::wstring& name, ACCESS_MASK access, ULONG disposition,
           ULONG options, Handle& out);

// Gives the file open at `file` (with DELETE) the name `name` in `folder`, over what has that
// name. The Win32 error, or 0.
int RenameIn(HANDLE file, HANDLE folder, const std::wstring& name);

// Opens again what `held` holds, with `access` added, without going through any name.
Result Reopen(const Handle& held, ACCESS_MASK access, Handle& out, const std::string& what,
              const std::string& path);

}  // namespace hn::walk
