#pragma once

#include <cstdint>

// What a walk on Windows does with a reparse point, and which existing folder a Create may take as
// its last level. Pure decisions, kept apart from the calls so that they can be checked as tables
// on every platform.
namespace hn::walk {

// Who owns a file system object, as far as trust goes.
enum class OwnerKind {
    kUser,            // the process's user, or the owner it gives what it makes
    kAdministrators,  // S-1-5-32-544
    kSystem,          // S-1-5-18
    kOther,           // anyone else, or an owner that could not be read
};

inline constexpr std::uint32_t kTagMountPoint = 0xA0000003u;  // a junction
inline constexpr std::uint32_t kTagSymlink = 0xA000000Cu;
// Set in the tag of every reparse point that stands for another name.
inline constexpr std::uint32_t kTagNameSurrogate = 0x20000000u;

enum class ReparseAction {
    kFollow,     // read its target and walk on from there
    kPlain,      // the object itself: its data is kept by a filter, its name leads nowhere else
    kUntrusted,  // a junction or link of someone else's: refused
    kUnknown,    // another kind of link, whose target cannot be read: refused
};

// Junctions and symbolic links are followed only when they are the user's, the Administrators' or
// SYSTEM's. Other tags that stand for a name (WSL links, container links) lead somewhere the walk
// cannot see, so they are refused; the rest (cloud files, deduplicated or compressed files) are
// the folders and files themselves and are used as they are.
ReparseAction ActionFor(OwnerKind owner, std::uint32_t tag);

enum class LastLevelAction {
    kUse,        // made by this call, or an existing folder of the user's own
    kNotFolder,  // something other than a folder is there
    kNotYours,   // an existing folder of someone else's is never adopted
};

// Whether Create may hide what it found at the last level of its path.
LastLevelAction LastLevel(bool madeNow, bool folder, OwnerKind owner);

}  // namespace hn::walk
