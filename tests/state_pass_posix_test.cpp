// The state pass answers with one read per folder where it can; each answer must be the one the
// plain way (stat, then the attribute) gives.
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "folders/folder_ops.h"
#include "folders/mounts.h"
#include "tests/sandbox.h"

namespace hn {
namespace {

namespace fs = std::filesystem;

// Two calls: stat for existence, then the stored bits of a folder.
FolderState TwoCalls(const std::string& path) {
    struct stat st {};
    // stat follows symlinks, so `link` answers as the folder it points to; a failure of any kind,
    // a missing target or a search right denied alike, gives the default state.
    if (::stat(path.c_str(), &st) != 0) return {};
    // The buffer is zeroed and getxattr may fill at most 63 bytes, so the value stays
    // NUL-terminated for strcmp even though Store writes it without a terminator.
    char value[64] = {};
    const ssize_t size = ::getxattr(path.c_str(), "user.DOSATTRIB", value, sizeof value - 1);
    // Only the exact texts "0x6" and "0x16" count as hiding, and only on a directory: `readonly`
    // with "0x7" and `hiddenfile`, a file with "0x6", both answer as not hidden.
    const bool hiding =
        size > 0 && (std::strcmp(value, "0x6") == 0 || std::strcmp(value, "0x16") == 0);
    return {true, S_ISDIR(st.st_mode) && hiding};
}

class StatePassTest : public testing::Test {
protected:
    void SetUp() override {
        const auto at = [&](const char* name) { return sandbox_.path(name); };
        fs::create_directories(at("plain"));
        // `locked/inner` exists for the other-user test, where nobody but the owner may search
        // `locked`.
        fs::create_directories(at("locked/inner"));
        for (const char* name : {"hidden", "readonly"}) fs::create_directories(at(name));
        test::WriteFile(at("file"), "x");
        test::WriteFile(at("hiddenfile"), "x");
        Store(at("hidden"), "0x6");
        Store(at("readonly"), "0x7");
        Store(at("hiddenfile"), "0x6");
        // `inner` is marked as hidden, so an answer read through `locked` by mistake would differ
        // from the error-based answer of the two calls.
        Store(at("locked/inner"), "0x6");
        fs::create_directory_symlink(at("hidden"), at("link"));
        // `gone` is never created, so `dangling` points at nothing.
        fs::create_directory_symlink(at("gone"), at("dangling"));
        ::chmod(sandbox_.path().c_str(), 0755);
        ::chmod(at("locked").c_str(), 0700);

        const std::string root = sandbox_.path();
        // Trailing and doubled slashes, paths through a file, paths under missing or dangling
        // entries, and "." or ".." steps each test how the pass treats the text before it reads.
        for (const char* tail :
             {"/plain", "/hidden", "/hidden/", "/hidden//", "/readonly", "/file", "/hiddenfile",
              "/file/x", "/file/", "/gone", "/gone/x", "/link", "/link/", "/dangling", "/locked",
              "/locked/inner", "/locked/inner/x", "/hidden/..", "/hidden/."}) {
            paths_.push_back(root + tail);
        }
        // These paths are taken as they are, so the relative ones resolve against the process's
        // working directory in both ways of asking.
        for (const char* odd : {"", "/", "//", "..", ".", "relative-gone"}) paths_.push_back(odd);
    }
    // ASSERT_EQ in a void helper only returns from the helper, so SetUp goes on after a failed
    // setxattr and the test fails on that assertion.
    static void Store(const std::string& path, const char* value) {
        ASSERT_EQ(::setxattr(path.c_str(), "user.DOSATTRIB", value, std::strlen(value), 0), 0);
    }
    // Paths whose answers differ, as text.
    std::string Mismatches() const {
        // One line per differing path, shown as exists then hidden digits, for example "pass 10,
        // two calls 11"; an empty result means every answer agreed, and the EXPECT_EQ against ""
        // prints the list.
        std::string out;
        // One pass answers every path in turn, so the comparison also runs through queries that
        // follow one another.
        FolderStatePass pass;
        for (const std::string& path : paths_) {
            const FolderState one = pass.Query(path), two = TwoCalls(path);
            if (!(one == two)) {
                out += "\"" + path + "\": pass " + std::to_string(one.exists) +
                       std::to_string(one.hidden) + ", two calls " + std::to_string(two.exists) +
                       std::to_string(two.hidden) + "\n";
            }
        }
        return out;
    }

    test::Sandbox sandbox_;
    std::vector<std::string> paths_;
};

TEST_F(StatePassTest, MatchesTwoCalls) {
    EXPECT_EQ(Mismatches(), "");
    FolderStatePass pass;
    EXPECT_EQ(pass.Query(sandbox_.path("hidden")), (FolderState{true, true}));
    // The link reads as hidden because both the pass and stat go through to `hidden`.
    EXPECT_EQ(pass.Query(sandbox_.path("link")), (FolderState{true, true}));
    EXPECT_EQ(pass.Query(sandbox_.path("readonly")), (FolderState{true, false}));
    EXPECT_EQ(pass.Query(sandbox_.path("hiddenfile")), (FolderState{true, false}));
    EXPECT_EQ(pass.Query(sandbox_.path("dangling")), (FolderState{false, false}));
}

// `locked` cannot be searched by anyone but its owner, so the answers below it come from errors.
TEST_F(StatePassTest, MatchesTwoCallsForAnotherUser) {
    int pipeEnds[2];
    // gtest cannot report from the forked child, so the child sends its mismatch text back through
    // this pipe.
    ASSERT_EQ(::pipe(pipeEnds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(pipeEnds[0]);
        // Only root can switch to nobody: groups are dropped first and the gid is set before the
        // uid, because once the uid is dropped the rights to change groups are gone. Without root
        // the child stays the owner, and exit code 77 asks the parent to skip.
        if (::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setresgid(65534, 65534, 65534) != 0 ||
             ::setresuid(65534, 65534, 65534) != 0)) {
            ::_exit(77);
        }
        // _exit leaves the copied process without running its atexit handlers and static
        // destructors.
        const std::string text = Mismatches();
        const bool written =
            ::write(pipeEnds[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
        ::_exit(written ? 0 : 1);
    }
    ::close(pipeEnds[1]);
    std::string text;
    char buffer[512];
    // read sees end of file only once every write end is closed, which is why the parent closed
    // its own end before this loop; the child's end closes when it exits.
    for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;) {
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(pipeEnds[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // 77 is the child's sign that it could not become nobody.
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "cannot switch to the user nobody (65534)";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(text, "");
}

// Lexical places a path by its text alone: it joins a relative path to the given folder, collapses
// repeated slashes, and resolves "." and ".." steps, with ".." at the root staying there. For
// example "x/../y" becomes "/cwd/x/../y", then "/cwd/y".
TEST(Mounts, PathsArePlacedByTheirText) {
    struct Case {
        const char* path;
        const char* lexical;
    };
    for (const Case& c :
         {Case{"/a/b", "/a/b"}, Case{"//a///b/", "/a/b"}, Case{"/a/./b/..", "/a"}, Case{"/..", "/"},
          Case{"", "/cwd"}, Case{"x/../y", "/cwd/y"}, Case{"../..", "/"}, Case{"/", "/"}}) {
        EXPECT_EQ(attr::Mounts::Lexical(c.path, "/cwd"), c.lexical) << c.path;
    }
}

TEST(Mounts, OnlyPlainFuseAndNtfsMountsMayHoldTheNtfsWord) {
    const std::string plain =
        "22 1 0:21 / / rw - ext4 /dev/sda1 rw\n"
        "23 22 0:22 / /tmp rw shared:5 - tmpfs tmpfs rw\n";
    // In each line the type comes after the " - " separator, followed by the source.
    EXPECT_FALSE(attr::Mounts::Parse(plain).AnyNtfs());
    for (const char* type : {"fuse.sshfs", "fuse.gvfsd-fuse", "fuse.portal", "vfat", "exfat"}) {
        EXPECT_FALSE(
            attr::Mounts::Parse(plain + "40 22 0:40 / /mnt/d rw - " + type + " d rw\n").AnyNtfs())
            << type;
    }
    for (const char* type : {"fuseblk", "fuse", "ntfs3", "ntfs", "fuseblk.lowntfs-3g"}) {
        // The mount point escapes its space as \040, as mountinfo lines do, and ForPath is asked
        // with a real space.
        attr::Mounts mounts = attr::Mounts::Parse(plain + "40 22 0:40 / /mnt/My\\040Drive rw - " +
                                                  type + " /dev/sdb1 rw\n");
        EXPECT_TRUE(mounts.AnyNtfs()) << type;
        // Nothing is mounted there really: asked, the folder keeps no NTFS word.
        EXPECT_EQ(mounts.ForPath("/mnt/My Drive/x"), attr::Store::kDosAttrib) << type;
    }
}

// Those Qt's own volume list offers: devices, network shares and tmpfs, each once; never the
// kernel's own file systems.
TEST(Mounts, VolumesAreTheMountsFoldersAreMadeOn) {
    const attr::Mounts mounts = attr::Mounts::Parse(
        "22 1 0:21 / / rw - ext4 /dev/sda1 rw\n"
        "23 22 0:22 / /proc rw - proc proc rw\n"
        "24 22 0:23 / /sys rw - sysfs sysfs rw\n"
        "25 22 0:24 / /dev/shm rw - tmpfs tmpfs rw\n"
        "26 22 0:25 / /run rw - tmpfs tmpfs rw\n"
        "27 22 0:26 / /media/My\\040Stick rw - vfat /dev/sdb1 rw\n"
        "28 22 0:27 / /net/share rw - cifs //server/share rw\n"
        "29 22 0:28 / /run/user/1000/doc rw - fuse.portal portal rw\n"
        "30 22 0:29 / /mnt/slow rw - fuse.ntfs-slow /opt/hn_slowfs rw\n"
        "31 22 0:30 / /var/lib/rpc rw - rpc_pipefs /dev/rpc rw\n"
        "32 22 0:21 / / rw - ext4 /dev/sda1 rw\n");
    // The expected list drops proc, sysfs, rpc_pipefs, fuse.portal and /dev/shm, keeps /run among
    // the tmpfs mounts, and lists the repeated root once, in the order of the lines.
    EXPECT_EQ(mounts.Volumes(), (std::vector<std::string>{"/", "/run", "/media/My Stick",
                                                          "/net/share", "/mnt/slow"}));
}

TEST(Mounts, APathLiesOnItsDeepestMount) {
    const attr::Mounts mounts = attr::Mounts::Parse(
        "22 1 0:21 / / rw - ext4 /dev/sda1 rw\n"
        "40 22 0:40 / /mnt/d rw - fuse.slow slow rw\n"
        "41 40 0:41 / /mnt/d/inner rw - tmpfs tmpfs rw\n");
    struct Case {
        const char* path;
        const char* point;
    };
    for (const Case& c :
         {Case{"/home/a", "/"}, Case{"/mnt/d", "/mnt/d"}, Case{"/mnt/d/x", "/mnt/d"},
          Case{"/mnt/dd/x", "/"}, Case{"/mnt/d/inner/y", "/mnt/d/inner"},
          Case{"/mnt/d/inner/../z", "/mnt/d"}}) {
        // A point matches whole components only, so "/mnt/dd/x" falls to "/". ".." is resolved
        // before matching, so "/mnt/d/inner/../z" lies on "/mnt/d".
        EXPECT_EQ(mounts.PointOf(c.path), c.point) << c.path;
    }
}

}  // namespace
}  // namespace hn
