// The attribute word on POSIX: the settable bits live in the extended attribute user.DOSATTRIB, in
// the text form Samba and Wine read ("0x6"). Hidden is mirrored into the parent's `.hidden` file,
// which Linux file managers honour.
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "common/hex.h"
#include "common/platform_files.h"
#include "folders/attributes.h"
#include "folders/hidden_names.h"

namespace hn::attr {
namespace {

constexpr const char* kXattrName = "user.DOSATTRIB";
constexpr std::uint32_t kSettable = kReadOnly | kHidden | kSystem | kArchive;

std::uint32_t LittleEndian(const unsigned char* p, int bytes) {
    std::uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; --i) value = (value << 8) | p[i];
    return value;
}

// Stored bits from either the text form ("0x" + hex, up to a NUL) or Samba 4's binary form.
std::uint32_t ParseDosAttrib(const unsigned char* data, std::size_t size) {
    if (size >= 3 && data[0] == '0' && (data[1] == 'x' || data[1] == 'X')) {
        std::uint64_t value = 0;
        std::size_t i = 2;
        for (; i < size && data[i] != '\0'; ++i) {
            const int digit = HexDigitValue(static_cast<char>(data[i]));
            if (digit < 0 || value > 0xFFFFFFFu) return 0;
            value = value * 16 + static_cast<std::uint64_t>(digit);
        }
        return i > 2 ? static_cast<std::uint32_t>(value) : 0;
    }
    if (size >= 16 && data[0] == 0) {
        const std::uint32_t version = LittleEndian(data + 2, 2);
        if (version >= 3 && version <= 5) return LittleEndian(data + 12, 4);
    }
    return 0;
}

std::uint32_t ReadStoredBits(const std::string& path) {
    unsigned char buffer[256];
    const ssize_t size = ::getxattr(path.c_str(), kXattrName, buffer, sizeof buffer);
    if (size <= 0) return 0;
    return ParseDosAttrib(buffer, static_cast<std::size_t>(size));
}

// Lists or unlists the folder's name in its parent's `.hidden`. Best effort: failures are ignored.
void MirrorHidden(const std::string& path, bool hidden) {
    std::string trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
    const auto slash = trimmed.rfind('/');
    const std::string name = slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
    if (!CanListHiddenName(name)) return;
    const std::string parent = slash == std::string::npos ? "." : trimmed.substr(0, slash + 1);
    (void)(hidden ? ListHiddenName(parent, name) : UnlistHiddenName(parent, name));
}

}  // namespace

std::uint32_t GetFileAttributes(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return kInvalid;
    const bool folder = S_ISDIR(st.st_mode);
    std::uint32_t word = ReadStoredBits(path) & ~kDirectory & ~kNormal;
    if (folder) word |= kDirectory;
    return word == 0 ? kNormal : word;
}

Result SetFileAttributes(const std::string& path, std::uint32_t word) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        return Result::Fail("Cannot read \"" + path + "\": " + SystemErrorText(errno));
    }
    const std::uint32_t bits = word & kSettable;
    int rc;
    if (bits == 0) {
        rc = ::removexattr(path.c_str(), kXattrName);
        if (rc != 0 && errno == ENODATA) rc = 0;
    } else {
        char text[16];
        const int length = std::snprintf(text, sizeof text, "0x%x", bits);
        rc = ::setxattr(path.c_str(), kXattrName, text, static_cast<std::size_t>(length), 0);
    }
    if (rc != 0) {
        const int error = errno;
        if (error == ENOTSUP) {
            return Result::Fail("The file system of \"" + path +
                                "\" does not keep extended attributes, so it cannot be hidden.");
        }
        return Result::Fail("Cannot change the attributes of \"" + path +
                            "\": " + SystemErrorText(error));
    }
    MirrorHidden(path, (bits & kHidden) != 0);
    return Result::Ok();
}

bool PathFileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

Result CreateDirectory(const std::string& path) {
    if (::mkdir(path.c_str(), 0777) != 0) {
        return Result::Fail("Cannot create the folder \"" + path + "\": " + SystemErrorText(errno));
    }
    return Result::Ok();
}

std::string RootPrefix(const std::string& path) {
    return !path.empty() && path.front() == '/' ? "/" : std::string();
}

}  // namespace hn::attr
