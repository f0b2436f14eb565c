// The attribute word on POSIX. Its settable bits live in the extended attribute user.DOSATTRIB, in
// the text form Samba and Wine read ("0x6"); on NTFS drives in the drive's own word, which Windows
// reads; on drives that keep neither, only in `.hidden`. Hidden is mirrored into the parent's
// `.hidden` file, which Linux file managers honour.
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <optional>

#include "common/hex.h"
#include "common/platform_files.h"
#include "folders/attributes.h"
#include "folders/hidden_names.h"
#include "folders/mounts.h"

namespace hn::attr {
namespace {

constexpr const char* kDosName = "user.DOSATTRIB";
constexpr const char* kNtfsName = "system.ntfs_attrib_be";
constexpr std::uint32_t kSettable = kReadOnly | kHidden | kSystem | kArchive;

std::uint32_t LittleEndian(const unsigned char* p, int bytes) {
    std::uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; --i) value = (value << 8) | p[i];
    return value;
}

std::uint32_t BigEndian(const unsigned char* p) {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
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

std::uint32_t Word(bool folder, std::uint32_t stored) {
    std::uint32_t word = stored & ~kDirectory & ~kNormal;
    if (folder) word |= kDirectory;
    return word == 0 ? kNormal : word;
}

bool Unsupported(int error) { return error == ENOTSUP || error == EOPNOTSUPP; }

// Where `path` is listed to hide it from file managers.
struct ListPlace {
    std::string folder;
    std::string name;
};

ListPlace PlaceInList(const std::string& path) {
    std::string trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
    const auto slash = trimmed.rfind('/');
    if (slash == std::string::npos) return {".", trimmed};
    return {trimmed.substr(0, slash + 1), trimmed.substr(slash + 1)};
}

bool Listed(const std::string& path) {
    const ListPlace place = PlaceInList(path);
    return CanListHiddenName(place.name) && IsHiddenNameListed(place.folder, place.name);
}

// The word of an existing path, read from its store.
std::uint32_t ReadWord(const std::string& path, bool folder, Store store) {
    unsigned char buffer[256];
    if (store == Store::kNtfsWord) {
        if (::getxattr(path.c_str(), kNtfsName, buffer, 4) == 4) return BigEndian(buffer);
        return Word(folder, 0);
    }
    const ssize_t size = ::getxattr(path.c_str(), kDosName, buffer, sizeof buffer);
    if (size > 0) return Word(folder, ParseDosAttrib(buffer, static_cast<std::size_t>(size)));
    // A drive that keeps no attributes keeps Hidden + System only in `.hidden`.
    if (size < 0 && Unsupported(errno) && Listed(path)) return Word(folder, kHidden | kSystem);
    return Word(folder, 0);
}

// Lists or unlists the folder's name in its parent's `.hidden`. A name a list cannot hold is left
// out unless the list is the only store.
Result MirrorHidden(const std::string& path, bool hidden, bool onlyStore) {
    const ListPlace place = PlaceInList(path);
    if (!CanListHiddenName(place.name)) {
        if (!onlyStore || !hidden) return Result::Ok();
        return Result::Fail("The name of \"" + path +
                            "\" cannot be written to a .hidden list, and its drive keeps no "
                            "attributes, so it cannot be hidden.");
    }
    return hidden ? ListHiddenName(place.folder, place.name)
                  : UnlistHiddenName(place.folder, place.name);
}

Result Failed(const std::string& path, bool hidden, const std::string& reason) {
    return Result::Fail(std::string(hidden ? "Cannot hide \"" : "Cannot reveal \"") + path +
                        "\": " + reason);
}

std::optional<std::string> RawValue(const std::string& path, const char* name) {
    char buffer[256];
    const ssize_t size = ::getxattr(path.c_str(), name, buffer, sizeof buffer);
    if (size < 0) return std::nullopt;
    return std::string(buffer, static_cast<std::size_t>(size));
}

int PutRaw(const std::string& path, const char* name, const std::optional<std::string>& value) {
    if (value) return ::setxattr(path.c_str(), name, value->data(), value->size(), 0);
    const int rc = ::removexattr(path.c_str(), name);
    return rc != 0 && errno == ENODATA ? 0 : rc;
}

Result SetNtfsWord(const std::string& path, std::uint32_t word) {
    const bool hide = (word & kHidden) != 0;
    const auto old = RawValue(path, kNtfsName);
    const std::uint32_t bits = word & ~kDirectory;
    const unsigned char bytes[4] = {
        static_cast<unsigned char>(bits >> 24), static_cast<unsigned char>(bits >> 16),
        static_cast<unsigned char>(bits >> 8), static_cast<unsigned char>(bits)};
    // Windows never reads the stream an older version left under user.DOSATTRIB. It goes first:
    // removing a stream marks the folder for archiving.
    (void)::removexattr(path.c_str(), kDosName);
    if (::setxattr(path.c_str(), kNtfsName, bytes, sizeof bytes, 0) != 0) {
        return Failed(path, hide, SystemErrorText(errno));
    }
    Result mirrored = MirrorHidden(path, hide, false);
    if (!mirrored && old) (void)PutRaw(path, kNtfsName, old);
    return mirrored ? mirrored : Failed(path, hide, mirrored.reason());
}

Result SetDosAttrib(const std::string& path, std::uint32_t word) {
    const bool hide = (word & kHidden) != 0;
    const std::uint32_t bits = word & kSettable;
    const auto old = RawValue(path, kDosName);
    std::optional<std::string> value;
    if (bits != 0) {
        char text[16];
        const int length = std::snprintf(text, sizeof text, "0x%x", bits);
        value.emplace(text, static_cast<std::size_t>(length));
    }
    if (PutRaw(path, kDosName, value) != 0) {
        const int error = errno;
        if (!Unsupported(error)) return Failed(path, hide, SystemErrorText(error));
        // No attribute store on this drive: `.hidden` is all there is.
        const Result listed = MirrorHidden(path, hide, true);
        return listed ? listed : Failed(path, hide, listed.reason());
    }
    Result mirrored = MirrorHidden(path, hide, false);
    if (!mirrored) (void)PutRaw(path, kDosName, old);
    return mirrored ? mirrored : Failed(path, hide, mirrored.reason());
}

// The store of the file system `path` lies on (device `device`). The file system's type rules
// out most drives without reading the mount table.
Store StoreOf(const std::string& path, dev_t device) {
    constexpr long kFuse = 0x65735546, kNtfs3 = 0x7366746e, kNtfs = 0x5346544e;
    struct statfs info {};
    if (::statfs(path.c_str(), &info) != 0) return Store::kDosAttrib;
    const long type = static_cast<long>(info.f_type);
    if (type != kFuse && type != kNtfs3 && type != kNtfs) return Store::kDosAttrib;
    return Mounts::Current().ForDevice(device);
}

}  // namespace

std::string ActingPath(const std::string& path) { return path; }

struct WordReader::Impl {
    Mounts mounts = Mounts::Current();

    // The word by stat, with the store of the file system found by its device.
    std::uint32_t Full(const std::string& path) {
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0) return kInvalid;
        return ReadWord(path, S_ISDIR(st.st_mode), mounts.ForDevice(st.st_dev));
    }
};

WordReader::WordReader() : impl_(std::make_unique<Impl>()) {}
WordReader::~WordReader() = default;

// One call per folder: a read through "path/" succeeds only for a directory, so its outcome says
// whether the path exists, is a folder and is hidden. Anything unclear takes the full way.
std::uint32_t WordReader::Read(const std::string& path) {
    if (path.empty()) return impl_->Full(path);
    const Store store = impl_->mounts.ForPath(path);
    const std::string folder = path + '/';
    unsigned char buffer[256];
    if (store == Store::kNtfsWord) {
        if (::getxattr(folder.c_str(), kNtfsName, buffer, 4) == 4) return BigEndian(buffer);
        return errno == ENOENT ? kInvalid : impl_->Full(path);
    }
    const ssize_t size = ::getxattr(folder.c_str(), kDosName, buffer, sizeof buffer);
    if (size >= 0) return Word(true, ParseDosAttrib(buffer, static_cast<std::size_t>(size)));
    if (errno == ENOENT) return kInvalid;
    if (errno != ENODATA) return impl_->Full(path);
    // A symbolic link may lead onto an NTFS drive, where user.DOSATTRIB is never the word.
    if (!impl_->mounts.AnyNtfs()) return kDirectory;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return kInvalid;
    if (impl_->mounts.ForDevice(st.st_dev) == Store::kDosAttrib) return kDirectory;
    return ReadWord(path, true, Store::kNtfsWord);
}

std::uint32_t GetFileAttributes(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return kInvalid;
    return ReadWord(path, S_ISDIR(st.st_mode), StoreOf(path, st.st_dev));
}

Result SetFileAttributes(const std::string& path, std::uint32_t word) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        return Result::Fail("Cannot read \"" + path + "\": " + SystemErrorText(errno));
    }
    if (StoreOf(path, st.st_dev) == Store::kNtfsWord) return SetNtfsWord(path, word);
    return SetDosAttrib(path, word);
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

}  // namespace hn::attr
