/*
 * Checks two decision tables of the walk with parameterised tests. ActionFor maps an owner kind
 * and a reparse tag to a ReparseAction. LastLevel maps three inputs to a LastLevelAction: whether
 * the last level was just made, whether it is a folder, and its owner. Each table is a list of
 * rows fed to one TEST_P body, which compares the function's answer with the row's expected value.
 * The PrintTo overloads let gtest name a failing row by its fields instead of dumping its raw
 * bytes.
 */
#include "common/link_rules.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>

namespace hn::walk {
namespace {

// The rows below expect kUnknown for the first of these four tags and kPlain for the other three,
// for every owner they are tried with.
constexpr std::uint32_t kTagWslLink = 0xA000001Du;      // a name surrogate of another kind
constexpr std::uint32_t kTagCloud = 0x9000001Au;        // OneDrive's placeholders
constexpr std::uint32_t kTagDedup = 0x80000013u;        // a deduplicated file
constexpr std::uint32_t kTagAppExecLink = 0x8000001Bu;  // not a name surrogate

// One row of the reparse table: the owner and tag handed to ActionFor, and the action it must
// return.
struct ReparseCase {
    OwnerKind owner;
    std::uint32_t tag;
    ReparseAction expected;
};

// gtest finds this overload by argument lookup when it reports a failing row. The owner is printed
// as its enum number and the tag in hex.
void PrintTo(const ReparseCase& c, std::ostream* out) {
    *out << "owner " << static_cast<int>(c.owner) << ", tag 0x" << std::hex << c.tag;
}

class ReparseTable : public ::testing::TestWithParam<ReparseCase> {};

// Runs once for each row listed in INSTANTIATE_TEST_SUITE_P below.
TEST_P(ReparseTable, Decides) {
    const ReparseCase& c = GetParam();
    EXPECT_EQ(ActionFor(c.owner, c.tag), c.expected);
}

// Mount points and symlinks are followed for the user, administrators and system, and any other
// owner gets kUntrusted. The tags of other kinds give the same answer whoever owns them.
INSTANTIATE_TEST_SUITE_P(
    OwnersAndTags, ReparseTable,
    ::testing::Values(ReparseCase{OwnerKind::kUser, kTagMountPoint, ReparseAction::kFollow},
                      ReparseCase{OwnerKind::kAdministrators, kTagMountPoint,
                                  ReparseAction::kFollow},
                      ReparseCase{OwnerKind::kSystem, kTagMountPoint, ReparseAction::kFollow},
                      ReparseCase{OwnerKind::kOther, kTagMountPoint, ReparseAction::kUntrusted},
                      ReparseCase{OwnerKind::kUser, kTagSymlink, ReparseAction::kFollow},
                      ReparseCase{OwnerKind::kAdministrators, kTagSymlink, ReparseAction::kFollow},
                      ReparseCase{OwnerKind::kSystem, kTagSymlink, ReparseAction::kFollow},
                      ReparseCase{OwnerKind::kOther, kTagSymlink, ReparseAction::kUntrusted},
                      // A link the walk cannot read is refused even when it is the user's own.
                      ReparseCase{OwnerKind::kUser, kTagWslLink, ReparseAction::kUnknown},
                      ReparseCase{OwnerKind::kOther, kTagWslLink, ReparseAction::kUnknown},
                      ReparseCase{OwnerKind::kUser, kTagCloud, ReparseAction::kPlain},
                      ReparseCase{OwnerKind::kOther, kTagCloud, ReparseAction::kPlain},
                      ReparseCase{OwnerKind::kOther, kTagDedup, ReparseAction::kPlain},
                      ReparseCase{OwnerKind::kSystem, kTagAppExecLink, ReparseAction::kPlain}));

// One row for LastLevel: whether the walk made the final folder itself, whether the entry is a
// folder, its owner, and the verdict expected.
struct LastLevelCase {
    bool madeNow;
    bool folder;
    OwnerKind owner;
    LastLevelAction expected;
};

// Names a failing row by its made or found state, its kind and the owner's enum number.
void PrintTo(const LastLevelCase& c, std::ostream* out) {
    *out << (c.madeNow ? "made" : "found") << (c.folder ? " folder" : " file") << ", owner "
         << static_cast<int>(c.owner);
}

class LastLevelTable : public ::testing::TestWithParam<LastLevelCase> {};

TEST_P(LastLevelTable, Decides) {
    const LastLevelCase& c = GetParam();
    EXPECT_EQ(LastLevel(c.madeNow, c.folder, c.owner), c.expected);
}

// A folder the walk just made, or a found one the user owns, is used. A found folder of any other
// owner is kNotYours. A found entry that is not a folder gives kNotFolder even for kOther, so the
// kind of entry decides before the owner does.
INSTANTIATE_TEST_SUITE_P(
    MadeOrFound, LastLevelTable,
    ::testing::Values(LastLevelCase{true, true, OwnerKind::kUser, LastLevelAction::kUse},
                      LastLevelCase{false, true, OwnerKind::kUser, LastLevelAction::kUse},
                      // Trusted enough to walk through, but not the user's: never adopted.
                      LastLevelCase{false, true, OwnerKind::kAdministrators,
                                    LastLevelAction::kNotYours},
                      LastLevelCase{false, true, OwnerKind::kSystem, LastLevelAction::kNotYours},
                      LastLevelCase{false, true, OwnerKind::kOther, LastLevelAction::kNotYours},
                      LastLevelCase{false, false, OwnerKind::kUser, LastLevelAction::kNotFolder},
                      LastLevelCase{false, false, OwnerKind::kOther, LastLevelAction::kNotFolder}));

}  // namespace
}  // namespace hn::walk
