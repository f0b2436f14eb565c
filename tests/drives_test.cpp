// Paths are put on their drives by their text alone: two paths share a drive exactly when they
// share a thread in the state reads.
#include <gtest/gtest.h>

#include "folders/drives.h"
#include "platform_expect.h"
#include "sandbox.h"

namespace hn {
namespace {

TEST(DriveMap, PathsOnOneDriveShareItsName) {
    struct Case {
        const char* a;
        const char* b;
        bool same;
    };
    const std::initializer_list<Case> windows = {
        {"C:\\a", "c:/b/c", true},
        {"  C:\\a", "C:\\b", true},  // Windows ignores leading spaces
        {"C:\\a", "D:\\a", false},
        {"\\\\srv\\share\\x", "\\\\SRV\\Share\\y\\z", true},
        {"\\\\srv\\share\\x", "\\\\srv\\other\\x", false},
        {"\\\\srv\\share", "C:\\srv\\share", false},
        {"relative", "other\\relative", true},
    };
    // No mount of its own below / in these: each is on the root's drive or /proc's.
    const std::initializer_list<Case> posix = {
        {"/proc/self", "/proc/1/x/..", true},
        {"/proc/self", "/proc/../proc/self", true},
        {"/proc/self", "/procx/self", false},
    };
    const attr::DriveMap drives;
    for (const Case& c : test::OnWindows() ? windows : posix) {
        EXPECT_EQ(drives.DriveOf(c.a) == drives.DriveOf(c.b), c.same) << c.a << " | " << c.b;
    }
    test::Sandbox sandbox;
    EXPECT_EQ(drives.DriveOf(sandbox.path("a")), drives.DriveOf(sandbox.path("b/c")));
}

}  // namespace
}  // namespace hn
