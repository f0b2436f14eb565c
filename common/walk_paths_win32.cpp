/*
 * Prepares Windows paths for a walk that opens only the root by name: SplitRoot and ShownRoot turn
 * a path into the "\\?\" root form and back, and ReadTarget fetches the reparse data of an open
 * link for ParseTarget to read its target from.
 */
#include "common/walk_paths_win32.h"

#include <winioctl.h>

#include <cstring>
#include <cwctype>
#include <vector>

#include "common/link_rules.h"
#include "common/native_wide_win32.h"

namespace hn::walk {

bool SplitRoot(const std::wstring& full, std::wstring& root, std::wstring& rest) {
    std::wstring body = full;
    // Both device prefixes are stripped so that C:\a, \\?\C:\a and \\.\C:\a split alike, and
    // \\?\UNC\srv\share becomes \\srv\share.
    if (body.rfind(L"\\\\?\\", 0) == 0 || body.rfind(L"\\\\.\\", 0) == 0) {
        body = body.substr(4);
        if (body.rfind(L"UNC\\", 0) == 0) body = L"\\\\" + body.substr(4);
    }
    std::size_t end = 0;
    if (body.size() >= 2 && body[1] == L':' && iswalpha(body[0])) {
        root = L"\\\\?\\" + body.substr(0, 2) + L"\\";
        end = 2;
    } else if (body.rfind(L"\\\\", 0) == 0) {
        const std::size_t server = body.find(L'\\', 2);
        if (server == std::wstring::npos || server == 2) return false;
        std::size_t share = body.find(L'\\', server + 1);
        if (share == std::wstring::npos) share = body.size();
        if (share == server + 1) return false;
        root = L"\\\\?\\UNC\\" + body.substr(2, share - 2) + L"\\";
        end = share;
    } else if (body.rfind(L"Volume{", 0) == 0) {
        end = body.find(L'\\');
        if (end == std::wstring::npos) end = body.size();
        root = L"\\\\?\\" + body.substr(0, end) + L"\\";
    } else {
        return false;
    }
    rest = body.substr(end);
    return true;
}

std::string ShownRoot(const std::wstring& root) {
    std::wstring shown = root.substr(4);
    if (shown.rfind(L"UNC\\", 0) == 0) shown = L"\\\\" + shown.substr(4);
    return WideToNative(shown);
}

bool ParseTarget(const BYTE* data, std::size_t size, std::wstring& target, bool& relative) {
    if (size < 16) return false;
    ULONG tag = 0;
    USHORT offset = 0;
    USHORT length = 0;
    std::memcpy(&tag, data, sizeof tag);
    // Offsets follow REPARSE_DATA_BUFFER: the tag at 0, the substitute name's offset and length at
    // 8 and 10, in bytes counted from the start of the names.
    std::memcpy(&offset, data + 8, sizeof offset);
    std::memcpy(&length, data + 10, sizeof length);
    std::size_t names = 16;  // a junction's names follow its four lengths
    relative = false;
    if (tag == kTagSymlink) {
        if (size < 20) return false;
        ULONG flags = 0;
        std::memcpy(&flags, data + 16, sizeof flags);
        // Only this kind carries a flags word at 16; its low bit marks a target relative to the
        // link's folder, and the names start after it.
        relative = (flags & 1) != 0;
        names = 20;
    } else if (tag != kTagMountPoint) {
        return false;
    }
    if (length == 0 || length % sizeof(wchar_t) != 0 || names + offset + length > size) {
        return false;
    }
    target.assign(length / sizeof(wchar_t), L'\0');
    std::memcpy(target.data(), data + names + offset, length);
    return true;
}

bool ReadTarget(HANDLE link, std::wstring& target, bool& relative) {
    // 16 KiB is the largest reparse data the system returns, so one call is enough.
    std::vector<BYTE> buffer(16 * 1024);
    DWORD size = 0;
    return DeviceIoControl(link, FSCTL_GET_REPARSE_POINT, nullptr, 0, buffer.data(),
                           static_cast<DWORD>(buffer.size()), &size, nullptr) &&
           ParseTarget(buffer.data(), size, target, relative);
}

}  // namespace hn::walk
