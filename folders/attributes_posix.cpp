// The attribute word on POSIX. Its settable bits live in the extended attribute user.DOSATTRIB, in
// the text form Samba and Wine read ("0x6"); on NTFS drives in the drive's own word, which Windows
// reads; on drives that keep neither, only in `.hidden`. Hidden is mirrored into the parent's
// `.hidden` file, which Linux file managers honour.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <optional>

#include "common/files_at_posix.h"
#include "common/hex.h"
#include "common/platform_files.h"
#include "common/platform_files_common.h"
#include "common/walk_posix.h"
#include "folders/attributes.h"
#include "folders/hidden_list_posix.h"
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

// True when `path` is listed in its parent's `.hidden`.
bool Listed(const std::string& path) {
    std::string trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
    const auto slash = trimmed.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : trimmed.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
    return CanListHiddenName(name) && IsHiddenNameListed(folder, name);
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

// What one change of a word acts on: the object a walk found, open at `fd`, and the name it was
// given in its folder, which that folder's `.hidden` lists.
struct Change {
    const std::string& path;  // as given, for messages
    int fd;
    const walk::Entry& given;
    bool hide;

    Result Failed(const std::string& reason) const {
        return Result::Fail(std::string(hide ? "Cannot hide \"" : "Cannot reveal \"") + path +
                            "\": " + reason);
    }
};

// Lists or unlists the name in its folder's `.hidden`. A name a list cannot hold is left out
// unless the list is the only store.
Result MirrorHidden(const Change& change, bool onlyStore) {
    const std::string& name = change.given.name;
    if (!CanListHiddenName(name)) {
        if (!onlyStore || !change.hide) return Result::Ok();
        return Result::Fail("The name of \"" + change.path +
                            "\" cannot be written to a .hidden list, and its drive keeps no "
                            "attributes, so it cannot be hidden.");
    }
    const std::string& shown = change.given.shown;
    const std::string folder = shown.substr(0, std::max<std::size_t>(shown.rfind('/'), 1));
    return change.hide ? ListHiddenNameAt(change.given.folder.get(), folder, name)
                       : UnlistHiddenNameAt(change.given.folder.get(), folder, name);
}

std::optional<std::string> RawValue(int fd, const char* name) {
    char buffer[256];
    const ssize_t size = ::fgetxattr(fd, name, buffer, sizeof buffer);
    if (size < 0) return std::nullopt;
    return std::string(buffer, static_cast<std::size_t>(size));
}

int PutRaw(int fd, const char* name, const std::optional<std::string>& value) {
    if (value) return ::fsetxattr(fd, name, value->data(), value->size(), 0);
    const int rc = ::fremovexattr(fd, name);
    return rc != 0 && errno == ENODATA ? 0 : rc;
}

Result SetNtfsWord(const Change& change, std::uint32_t word) {
    const auto old = RawValue(change.fd, kNtfsName);
    const std::uint32_t bits = word & ~kDirectory;
    const unsigned char bytes[4] = {
        static_cast<unsigned char>(bits >> 24), static_cast<unsigned char>(bits >> 16),
        static_cast<unsigned char>(bits >> 8), static_cast<unsigned char>(bits)};
    // Windows never reads the stream an older version left under user.DOSATTRIB. It goes first:
    // removing a stream marks the folder for archiving.
    (void)::fremovexattr(change.fd, kDosName);
    if (::fsetxattr(change.fd, kNtfsName, bytes, sizeof bytes, 0) != 0) {
        return change.Failed(SystemErrorText(errno));
    }
    Result mirrored = MirrorHidden(change, false);
    if (!mirrored && old) (void)PutRaw(change.fd, kNtfsName, old);
    return mirrored ? mirrored : change.Failed(mirrored.reason());
}

Result SetDosAttrib(const Change& change, std::uint32_t word) {
    const std::uint32_t bits = word & kSettable;
    const auto old = RawValue(change.fd, kDosName);
    std::optional<std::string> value;
    if (bits != 0) {
        char text[16];
        const int length = std::snprintf(text, sizeof text, "0x%x", bits);
        value.emplace(text, static_cast<std::size_t>(length));
    }
    if (PutRaw(change.fd, kDosName, value) != 0) {
        const int error = errno;
        if (!Unsupported(error)) return change.Failed(SystemErrorText(error));
        // No attribute store on this drive: `.hidden` is all there is.
        const Result listed = MirrorHidden(change, true);
        return listed ? listed : change.Failed(listed.reason());
    }
    Result mirrored = MirrorHidden(change, false);
    if (!mirrored) (void)PutRaw(change.fd, kDosName, old);
    return mirrored ? mirrored : change.Failed(mirrored.reason());
}

// The store of the file system that `info` describes (device `device`). The file system's type
// rules out most drives without reading the mount table.
Store StoreOf(const struct statfs& info, dev_t device) {
    constexpr long kFuse = 0x65735546, kNtfs3 = 0x7366746e, kNtfs = 0x5346544e;
    const long type = static_cast<long>(info.f_type);
    if (type != kFuse && type != kNtfs3 && type != kNtfs) return Store::kDosAttrib;
    return Mounts::Current().ForDevice(device);
}

// Writes `word` to what `place` found, through descriptors only.
Result SetWordAt(const walk::Place& place, const std::string& path, std::uint32_t word,
                 Reached* reached) {
    if (reached) *reached = {place.target.shown, place.st.st_dev, place.st.st_ino};
    const bool hide = (word & kHidden) != 0;
    const char* what = hide ? "Cannot hide" : "Cannot reveal";
    Result opened = Result::Ok();
    walk::Fd fd;
    if (S_ISDIR(place.st.st_mode)) {
        fd.Reset(walk::OpenFolder(place.self.get()));
        if (!fd) opened = files::Failure(what, path, errno);
    } else {
        fd.Reset(files_at::OpenFound(place, what, path, O_RDONLY, opened));
    }
    if (!fd) return opened;
    const Change change{path, fd.get(), place.given, hide};
    struct statfs info {};
    const bool ntfs =
        ::fstatfs(fd.get(), &info) == 0 && StoreOf(info, place.st.st_dev) == Store::kNtfsWord;
    if (ntfs) return SetNtfsWord(change, word);
    return SetDosAttrib(change, word);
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
    struct statfs info {};
    if (::stat(path.c_str(), &st) != 0) return kInvalid;
    const Store store =
        ::statfs(path.c_str(), &info) == 0 ? StoreOf(info, st.st_dev) : Store::kDosAttrib;
    return ReadWord(path, S_ISDIR(st.st_mode), store);
}

Result SetFileAttributes(const std::string& path, std::uint32_t word, Reached* reached) {
    walk::Place place;
    const char* what = (word & kHidden) != 0 ? "Cannot hide" : "Cannot reveal";
    if (Result r = walk::Walk(path, what, place); !r) return r;
    if (!place.exists()) return files::Failure("Cannot read", path, ENOENT);
    return SetWordAt(place, path, word, reached);
}

bool PathFileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

bool CanMakeFolderIn(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
           ::faccessat(AT_FDCWD, path.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

MadeFolder CreateFolderPath(const std::string& path, std::uint32_t word, LastLevel last) {
    MadeFolder out;
    walk::Place place;
    const char* what = "Cannot create the folder";
    out.made = walk::Walk(path, what, place, walk::Missing::kCreate, 0777);
    if (!out.made) return out;
    if (!S_ISDIR(place.st.st_mode)) {
        out.made = files::Failure(what, path, ENOTDIR);
    } else if (last == LastLevel::kOwn && !place.made && place.st.st_uid != ::geteuid()) {
        // Made yours, it would stay the other user's: he could read and rename what goes in it.
        out.othersFolder = true;
        out.made = Result::Fail(std::string(what) + " \"" + path + "\": a folder of " +
                                walk::OwnerName(place.st.st_uid) +
                                " is already there; a folder is made only where none is, or "
                                "where one of yours is");
    }
    if (out.made) out.hidden = SetWordAt(place, path, word, &out.reached);
    return out;
}

}  // namespace hn::attr
