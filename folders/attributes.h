#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "common/result.h"

// The file attribute word and folder creation, as the platform offers them. On Windows these are
// the system's own calls, changes made through handles; elsewhere a layer of our own keeps the
// word's settable bits.
namespace hn::attr {

inline constexpr std::uint32_t kReadOnly = 1;
inline constexpr std::uint32_t kHidden = 2;
inline constexpr std::uint32_t kSystem = 4;
inline constexpr std::uint32_t kDirectory = 16;
inline constexpr std::uint32_t kArchive = 32;
inline constexpr std::uint32_t kNormal = 128;
inline constexpr std::uint32_t kInvalid = 0xFFFFFFFFu;  // the query's failure value

// The path an operation on `path` acts on. Windows ignores leading and trailing spaces, so they
// are trimmed there; elsewhere the path is taken exactly as given.
std::string ActingPath(const std::string& path);

// Reads the attribute words of many paths, learning what it needs about the mounted file systems
// once, when it is made. Mounts made or removed later are not seen: make one per pass.
class WordReader {
public:
    WordReader();
    ~WordReader();
    WordReader(const WordReader&) = delete;
    WordReader& operator=(const WordReader&) = delete;

    // As GetFileAttributes(path).
    std::uint32_t Read(const std::string& path);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The attribute word of `path`, or kInvalid when it cannot be read (for instance it does not
// exist).
std::uint32_t GetFileAttributes(const std::string& path);
// What a change reached, as its walk found it, so that later work names that very object without
// resolving the path again.
struct Reached {
    std::string path;          // the names opened on the way, links left out; empty if unknown
    std::uint64_t device = 0;  // with `inode`, the object itself; both 0 if unknown
    std::uint64_t inode = 0;
};

// Replaces the attribute word of `path`. Where the platform keeps Hidden in a second place as well
// (`.hidden` on POSIX), both change or neither does. `reached`, when given, gets what was changed.
Result SetFileAttributes(const std::string& path, std::uint32_t word, Reached* reached = nullptr);
// True when `path` names an existing file or folder.
bool PathFileExists(const std::string& path);
// True when `path` is a folder the user may make folders in, as the system's own access check
// answers it; nothing is written.
bool CanMakeFolderIn(const std::string& path);
// What CreateFolderPath did: whether every level exists, and whether the last then took the word.
struct MadeFolder {
    Result made = Result::Ok();
    Result hidden = Result::Ok();  // Ok as well when the word was not reached
    Reached reached;               // the last level, once it took the word
    bool othersFolder = false;     // refused: another user's folder stands at the last level
    explicit operator bool() const { return made.ok(); }
};

// Whose folder the last level of CreateFolderPath may already be.
enum class LastLevel {
    kAnyOwner,  // hiding a folder that is there: anyone's may be hidden
    kOwn,       // making one: a folder there is taken only when it is the user's own, never adopted
};

// Creates every missing level of `path`, top down, then writes `word` to the last level, which must
// be a folder. Levels made before a failure stay. The path is walked once, and the word written
// through what that walk found.
MadeFolder CreateFolderPath(const std::string& path, std::uint32_t word, LastLevel last);

}  // namespace hn::attr
