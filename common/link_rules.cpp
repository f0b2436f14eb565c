/*
 * Pure decisions for Windows walks: what a reparse tag leads to, and whether Create may take its
 * last level.
 */
#include "common/link_rules.h"

namespace hn::walk {

ReparseAction ActionFor(OwnerKind owner, std::uint32_t tag) {
    // A tag without the name-surrogate bit is plain, whoever owns it.
    if ((tag & kTagNameSurrogate) == 0) return ReparseAction::kPlain;
    if (tag != kTagMountPoint && tag != kTagSymlink) return ReparseAction::kUnknown;
    return owner == OwnerKind::kOther ? ReparseAction::kUntrusted : ReparseAction::kFollow;
}

LastLevelAction LastLevel(bool madeNow, bool folder, OwnerKind owner) {
    if (!folder) return LastLevelAction::kNotFolder;
    if (madeNow || owner == OwnerKind::kUser) return LastLevelAction::kUse;
    return LastLevelAction::kNotYours;
}

}  // namespace hn::walk
