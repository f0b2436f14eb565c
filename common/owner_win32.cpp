// Who owns a file system object, read through its handle.
#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

#include <vector>

#include "common/native_wide_win32.h"
#include "common/walk_win32.h"

namespace hn::walk {
namespace {

// Copies the SID out of the token's TOKEN_USER or TOKEN_OWNER record, whose buffer is freed on
// return; empty when the token or its information cannot be read.
std::vector<BYTE> TokenSid(TOKEN_INFORMATION_CLASS kind) {
    std::vector<BYTE> out;
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return out;
    DWORD size = 0;
    // This first call, with no buffer, only reports the size needed.
    GetTokenInformation(token, kind, nullptr, 0, &size);
    std::vector<BYTE> info(size);
    if (size > 0 && GetTokenInformation(token, kind, info.data(), size, &size)) {
        // TOKEN_USER and TOKEN_OWNER both begin with the SID's address.
        const PSID sid = kind == TokenUser ? reinterpret_cast<TOKEN_USER*>(info.data())->User.Sid
                                           : reinterpret_cast<TOKEN_OWNER*>(info.data())->Owner;
        out.assign(static_cast<BYTE*>(sid), static_cast<BYTE*>(sid) + GetLengthSid(sid));
    }
    CloseHandle(token);
    return out;
}

// Builds a well-known SID in a buffer of the largest SID size, then shrinks it to the size
// reported; empty on failure.
std::vector<BYTE> WellKnown(WELL_KNOWN_SID_TYPE type) {
    std::vector<BYTE> out(SECURITY_MAX_SID_SIZE);
    DWORD size = SECURITY_MAX_SID_SIZE;
    if (!CreateWellKnownSid(type, nullptr, out.data(), &size)) return {};
    out.resize(size);
    return out;
}

bool Same(PSID sid, const std::vector<BYTE>& known) {
    // An empty SID, from a failed lookup, matches nothing rather than being passed to EqualSid.
    return !known.empty() && EqualSid(sid, const_cast<BYTE*>(known.data()));
}

// The user, and the owner the process gives what it makes (Administrators when elevated): what
// this process makes is the user's own.
struct Sids {
    std::vector<BYTE> user = TokenSid(TokenUser);
    std::vector<BYTE> owner = TokenSid(TokenOwner);
    std::vector<BYTE> administrators = WellKnown(WinBuiltinAdministratorsSid);
    std::vector<BYTE> system = WellKnown(WinLocalSystemSid);
};

OwnerKind KindOf(PSID sid) {
    // Read once, on the first call, and reused by every later one.
    static const Sids sids;
    // The token owner counts as the user, so a folder this process made while elevated and owned
    // by Administrators is kUser rather than kAdministrators.
    if (Same(sid, sids.user) || Same(sid, sids.owner)) return OwnerKind::kUser;
    if (Same(sid, sids.administrators)) return OwnerKind::kAdministrators;
    if (Same(sid, sids.system)) return OwnerKind::kSystem;
    return OwnerKind::kOther;
}

std::string NameOf(PSID sid) {
    wchar_t name[256];
    wchar_t domain[256];
    DWORD nameSize = 256;
    DWORD domainSize = 256;
    SID_NAME_USE use{};
    if (LookupAccountSidW(nullptr, sid, name, &nameSize, domain, &domainSize, &use)) {
        // Gives DOMAIN\name, or the bare name when the domain comes back empty.
        std::wstring account = domainSize > 0 ? std::wstring(domain) + L"\\" + name : name;
        return WideToNative(account);
    }
    wchar_t* text = nullptr;
    // An account that cannot be looked up is shown by its SID string instead.
    if (!ConvertSidToStringSidW(sid, &text)) return "an unknown account";
    std::string out = WideToNative(text);
    LocalFree(text);
    return out;
}

}  // namespace

Owner OwnerOf(HANDLE handle) {
    PSID sid = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetSecurityInfo(handle, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &sid, nullptr, nullptr,
                        nullptr, &descriptor) != ERROR_SUCCESS ||
        sid == nullptr) {
        // Any failure reads as kOther, so an unreadable owner is never counted as the user's.
        if (descriptor) LocalFree(descriptor);
        return {OwnerKind::kOther, "an owner that cannot be read"};
    }
    // KindOf and NameOf run before LocalFree because sid points into the descriptor.
    Owner out{KindOf(sid), NameOf(sid)};
    LocalFree(descriptor);
    return out;
}

Result MayTake(const Place& place, const std::string& path) {
    const bool folder = (place.info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    // A folder made by this walk, or something that is not a folder, needs no owner read, since
    // LastLevel decides on madeNow or on the missing folder first.
    const Owner owner =
        place.made || !folder ? Owner{OwnerKind::kUser, {}} : OwnerOf(place.self.get());
    const std::string what = "Cannot create the folder \"" + path + "\": ";
    switch (LastLevel(place.made, folder, owner.kind)) {
        case LastLevelAction::kNotFolder:
            return Result::Fail(what + "something that is not a folder has that name");
        case LastLevelAction::kNotYours:
            return Result::Fail(what + "a folder of that name exists and belongs to " + owner.name +
                                "; an existing folder is used only when it is yours");
        case LastLevelAction::kUse:
            break;
    }
    return Result::Ok();
}

Result MayWrite(HANDLE file, const BY_HANDLE_FILE_INFORMATION& info, const std::string& what,
                const std::string& path) {
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        return Result::Fail(what + " \"" + path + "\": it is not a regular file");
    }
    const Owner owner = OwnerOf(file);
    // Administrators and SYSTEM, though their links are followed by the walk, do not count as
    // owners of a file that may be written.
    if (owner.kind != OwnerKind::kUser) {
        return Result::Fail(what + " \"" + path + "\": it belongs to " + owner.name +
                            "; a file is written only when it is yours");
    }
    // Checked after the owner, so a file of someone else's is refused for its owner even when it
    // also has extra links.
    if (info.nNumberOfLinks != 1) {
        return Result::Fail(what + " \"" + path + "\": it has " +
                            std::to_string(info.nNumberOfLinks) +
                            " names (hard links); a file is written only when it has one, since "
                            "another name may be someone else's file");
    }
    return Result::Ok();
}

}  // namespace hn::walk
