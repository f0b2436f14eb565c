// What another user of the machine can plant where the user hides, reveals and creates folders,
// tried with two real users: links and files of the other user's, hard links and devices are
// neither followed nor written, whatever the kernel's own link protection is set to, while the
// user's own links and root's keep working. The victim's files are checked byte for byte, with
// their inodes and link counts.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <thread>

#include "folders/folder_ops.h"
#include "folders/recent_places.h"
#include "tests/sandbox.h"
#include "tests/shared_scene.h"

namespace hn::test {
namespace {

namespace fs = std::filesystem;

// kMake is Create New Folder; kAdd hides a folder that is there, as Add Existing Folder does.
// kHideThenClean hides, lets `meanwhile` act, then clears the hidden folder from the victim's
// recent files. kRevealAll runs `hidenooks --reveal-all` with its data in "@/data" and its
// settings in "@/config", and kList `hidenooks --list` there, whose lines must be safe to print.
enum class Act { kHide, kReveal, kMake, kAdd, kHideThenClean, kRevealAll, kList };

// One scenario. plant builds the scene, act and path choose what the victim does, and then says or
// check judges the outcome. When says is set, the act must fail with that text, and the victim's
// home and the shared folder's list must stay as they were.
struct Case {
    const char* name;
    void (*plant)(const Scene&);
    Act act;
    const char* path;  // acted on; "~" is the victim's home, "@" the shared folder
    const char* says;  // what a refusal names; nullptr when the change is allowed
    // Runs only when says is nullptr.
    void (*check)(const Scene&) = nullptr;  // what an allowed change did
    // Used only by kHideThenClean; it runs after the hide and before the clean.
    void (*meanwhile)(const Scene&) = nullptr;
    // Perform starts a thread holding this folder and waits until it holds before acting.
    const char* held = nullptr;  // a folder the other user holds flock(LOCK_EX) on meanwhile
};

// The victim's recent files name a letter in his Documents.
std::string RecentFiles(const Scene& s) {
    // The one entry names a file in Documents, which the hidden folder does not contain, so the
    // clean must leave this text byte for byte.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xbel version=\"1.0\">\n"
           "  <bookmark href=\"file://" +
           s.home +
           "/Documents/letter.odt\" added=\"2026-01-01T00:00:00Z\" "
           "modified=\"2026-01-01T00:00:00Z\" visited=\"2026-01-01T00:00:00Z\"/>\n</xbel>\n";
}

// The victim's folder ~/Secret, hidden, and his list of it in `data`.
void HiddenSecret(const Scene& s, const std::string& data, const RealUser& listOwner) {
    s.Folder(s.home + "/Secret", s.victim, 0755);
    // The attribute is set to the value the checks below expect after a hide.
    ASSERT_EQ(::setxattr((s.home + "/Secret").c_str(), "user.DOSATTRIB", "0x6", 3, 0), 0);
    WriteFile(s.home + "/.hidden", "Secret\n");
    s.Own(s.home + "/.hidden", s.victim);
    s.Folder(s.shared, kRoot, 01777);
    s.Folder(data, listOwner, 0777);
    // The list's folder is private when the victim owns it, and open to everyone when the other
    // user does.
    s.Folder(data + "/hidenooks", listOwner, listOwner.uid == s.victim.uid ? 0700 : 0777);
    // The list is one line with the folder's path and one comment line, each ending in CRLF.
    WriteFile(data + "/hidenooks/Hn.mhn", s.home + "/Secret\r\nmine\r\n");
    s.Own(data + "/hidenooks/Hn.mhn", listOwner);
}

void GoneForALink(const Scene& s) {
    s.Folder(s.shared, kRoot, 01777);
    // The other user's link stands in the sticky folder under the name of a folder that was
    // listed, and points at the victim's Documents.
    s.Link(s.home + "/Documents", s.shared + "/gone", s.other);
}

const Case kCases[] = {
    {"another user's 0755 folder, .hidden his link to the victim's .bashrc",
     [](const Scene& s) {
         // The other user's own 0755 folder; his .hidden there is a link to the victim's .bashrc,
         // which must not be written through.
         s.Shared(s.other, 0755);
         s.Link(s.home + "/.bashrc", s.shared + "/.hidden", s.other);
     },
     Act::kHide, "@/b", "the symbolic link"},
    {"another user's 1777 folder, .hidden his link to the victim's .bashrc",
     [](const Scene& s) {
         s.Shared(s.other, 01777);
         s.Link(s.home + "/.bashrc", s.shared + "/.hidden", s.other);
     },
     Act::kHide, "@/b", "the symbolic link"},
    {"a root:group 2775 folder, .hidden a group member's link to the victim's .bashrc",
     [](const Scene& s) {
         // A setgid folder owned by root, where a group member can still plant a link as .hidden.
         s.Shared(kRoot, 02775);
         s.Link(s.home + "/.bashrc", s.shared + "/.hidden", s.other);
     },
     Act::kHide, "@/b", "the symbolic link"},
    {"a root:group 2775 folder, .hidden a group member's own file",
     [](const Scene& s) {
         s.Shared(kRoot, 02775);
         s.PlantedList("Music\n");
     },
     Act::kHide, "@/b", "belongs to the user"},
    {"another user's file listing the name, revealing",
     [](const Scene& s) {
         s.Shared(kRoot, 01777);
         // Revealing must refuse too, even though the planted list already names b.
         s.PlantedList("b\nMusic\n");
     },
     Act::kReveal, "@/b", "belongs to the user"},
    {".hidden a hard link to the victim's .profile",
     [](const Scene& s) {
         s.Shared(kRoot, 01777);
         // A hard link gives the victim's .profile a second name. The refusal is about the link
         // count, not an owner.
         fs::create_hard_link(s.home + "/.profile", s.shared + "/.hidden");
     },
     Act::kHide, "@/b", "has 2 names"},
    {"a listed folder gone, another user's link in its place to the victim's Documents",
     GoneForALink, Act::kHide, "@/gone", "the symbolic link"},
    {"the same, made anew", GoneForALink, Act::kMake, "@/gone", "the symbolic link"},
    {"a new folder through another user's link in a sticky folder",
     [](const Scene& s) {
         s.Folder(s.shared, kRoot, 01777);
         s.Link(s.home, s.shared + "/link", s.other);
     },
     Act::kMake, "@/link/newdir", "the symbolic link"},
    {"a device planted as .hidden",
     [](const Scene& s) {
         s.Shared(kRoot, 01777);
         const std::string node = s.shared + "/.hidden";
         // When mknod is refused, a FIFO is used. It is neither a regular file nor a link, so the
         // device watch below still applies.
         if (::mknod(node.c_str(), S_IFCHR | 0666, ::makedev(1, 3)) != 0) {
             ASSERT_EQ(::mkfifo(node.c_str(), 0666), 0);  // no devices here: a FIFO stands in
         }
         s.Own(node, s.other);
     },
     Act::kHide, "@/b", "not a regular file"},
    {"the victim's own link as .hidden",
     [](const Scene& s) {
         s.Folder(s.home + "/proj/b", s.victim, 0755);
         s.Own(s.home + "/proj", s.victim);
         // The victim's own link as .hidden is followed. The check shows b appended to the link's
         // target and the link left a link.
         s.Link(s.home + "/dotfiles/hidden", s.home + "/proj/.hidden", s.victim);
     },
     Act::kHide, "~/proj/b", nullptr,
     [](const Scene& s) {
         EXPECT_EQ(ReadFile(s.home + "/dotfiles/hidden"), "Music\nb\n");
         EXPECT_TRUE(fs::is_symlink(s.home + "/proj/.hidden"));
         EXPECT_EQ(Word(s.home + "/proj/b"), "0x6");
     }},
    {"a listed folder that is the victim's own link",
     [](const Scene& s) {
         s.Folder(s.home + "/data/Photos", s.victim, 0755);
         s.Own(s.home + "/data", s.victim);
         // ~/Photos is the victim's own link to data/Photos. The hide marks the target and lists
         // the link's name in ~/.hidden.
         s.Link(s.home + "/data/Photos", s.home + "/Photos", s.victim);
     },
     Act::kHide, "~/Photos", nullptr,
     [](const Scene& s) {
         EXPECT_EQ(ReadFile(s.home + "/.hidden"), "Photos\n");
         EXPECT_EQ(Word(s.home + "/data/Photos"), "0x6");
         EXPECT_TRUE(fs::is_symlink(s.home + "/Photos"));
     }},
    {"another user's 0777 folder in a sticky folder, made anew",
     [](const Scene& s) {
         s.Folder(s.shared, kRoot, 01777);
         // Making diary anew must refuse because another user's folder is already there, while the
         // next case shows that making a folder below it is allowed.
         s.Folder(s.shared + "/diary", s.other, 0777);
     },
     Act::kMake, "@/diary/", "is already there"},
    {"the same, a level below made anew",
     [](const Scene& s) {
         s.Folder(s.shared, kRoot, 01777);
         s.Folder(s.shared + "/diary", s.other, 0777);
     },
     Act::kMake, "@/diary/2026", nullptr,
     [](const Scene& s) {
         struct stat st {};
         ASSERT_EQ(::lstat((s.shared + "/diary/2026").c_str(), &st), 0);
         // The new folder belongs to the victim, not to the owner of the folder above it.
         EXPECT_EQ(st.st_uid, s.victim.uid);
         EXPECT_EQ(Word(s.shared + "/diary/2026"), "0x6");
     }},
    {"another user's folder, added as it is",
     [](const Scene& s) {
         s.Shared(kRoot, 01777);
         // kAdd passes LastLevel::kAnyOwner, so a last level owned by another user is hidden as it
         // is.
         s.Folder(s.shared + "/team", s.other, 0777);
     },
     Act::kAdd, "@/team", nullptr,
     [](const Scene& s) {
         EXPECT_EQ(Word(s.shared + "/team"), "0x6");
         EXPECT_EQ(ReadFile(s.shared + "/.hidden"), "team\n");
     }},
    {"the victim's own folder, made anew where it is",
     [](const Scene& s) { s.Folder(s.home + "/Letters", s.victim, 0700); }, Act::kMake, "~/Letters",
     nullptr, [](const Scene& s) { EXPECT_EQ(Word(s.home + "/Letters"), "0x6"); }},
    {"a team folder swapped for another member's link to the victim's Documents after its hide",
     [](const Scene& s) {
         // The recent-files list and a cache folder live in the victim's home, where the clean
         // reads and writes.
         s.Shared(kRoot, 02775);
         s.Folder(s.home + "/.local/share", s.victim, 0700);
         s.Folder(s.home + "/.cache", s.victim, 0700);
         WriteFile(s.home + "/.local/share/recently-used.xbel", RecentFiles(s));
         s.Own(s.home + "/.local/share/recently-used.xbel", s.victim);
     },
     Act::kHideThenClean, "@/b", nullptr,
     [](const Scene& s) {
         EXPECT_EQ(ReadFile(s.home + "/.local/share/recently-used.xbel"), RecentFiles(s));
     },
     [](const Scene& s) {
         // After the hide, b is moved aside and replaced by the other member's link to Documents.
         // The clean works from the device and inode that the hide reached, so the link's target
         // is not matched.
         fs::rename(s.shared + "/b", s.shared + "/b.real");
         s.Link(s.home + "/Documents", s.shared + "/b", s.other);
     }},
    {"another user's list in the data folder, naming the victim's hidden folder",
     [](const Scene& s) { HiddenSecret(s, s.shared + "/data", s.other); }, Act::kRevealAll, "@",
     "belongs to"},
    {"another user's settings with no password, beside the victim's own list",
     [](const Scene& s) {
         // The victim owns the list, but settings.reg in the config folder belongs to the other
         // user; reveal-all still refuses, naming that owner.
         HiddenSecret(s, s.shared + "/data", s.victim);
         s.Folder(s.shared + "/config/hidenooks", s.other, 0777);
         s.Own(s.shared + "/config", s.other);
         WriteFile(s.shared + "/config/hidenooks/settings.reg", "");
         s.Own(s.shared + "/config/hidenooks/settings.reg", s.other);
     },
     Act::kRevealAll, "@", "belongs to"},
    {"the victim's 0755 home held with flock by another user",
     [](const Scene& s) { s.Folder(s.home + "/Photos", s.victim, 0755); }, Act::kHide, "~/Photos",
     nullptr, [](const Scene& s) { EXPECT_EQ(Word(s.home + "/Photos"), "0x6"); }, nullptr, "~"},
    {"a team folder held with flock by another member, made anew in",
     [](const Scene& s) { s.Shared(kRoot, 02775); }, Act::kMake, "@/new", nullptr,
     [](const Scene& s) { EXPECT_EQ(Word(s.shared + "/new"), "0x6"); }, nullptr, "@"},
    {"another user's folder named to steer the victim's terminal, listed by him",
     [](const Scene& s) {
         s.Folder(s.shared, kRoot, 01777);
         // The folder's name holds escape sequences, a bell and tabs. The case passes only if
         // Unsafe of the --list output is empty.
         const std::string odd = s.shared + "/odd\x1b]0;owned\x07\x1b[2K\tname\t";
         s.Folder(odd, s.other, 0755);
         s.Folder(s.shared + "/data", s.victim, 0700);
         s.Folder(s.shared + "/data/hidenooks", s.victim, 0700);
         WriteFile(s.shared + "/data/hidenooks/Hn.mhn", odd + "\r\nits\tcomment\x1b[2K\r\n");
         s.Own(s.shared + "/data/hidenooks/Hn.mhn", s.victim);
     },
     Act::kList, "@", nullptr, [](const Scene&) {}},
    {"root's link in a sticky folder to the victim's folder",
     [](const Scene& s) {
         s.Folder(s.shared, kRoot, 01777);
         s.Folder(s.home + "/Music", s.victim, 0755);
         ASSERT_EQ(::setxattr((s.home + "/Music").c_str(), "user.DOSATTRIB", "0x6", 3, 0), 0);
         // A link owned by root in a sticky folder is followed, so the reveal clears the attribute
         // on ~/Music.
         s.Link(s.home + "/Music", s.shared + "/music", kRoot);
     },
     Act::kReveal, "@/music", nullptr,
     [](const Scene& s) { EXPECT_EQ(Word(s.home + "/Music"), ""); }},
};

// Hides `path`, lets the case's `meanwhile` act as root, then clears what the hide reached from
// the victim's recent files, as the program's cleaner does.
std::string HideThenClean(const Case& c, const Scene& s, const std::string& path, int* code) {
    // Filled by the hide with the path, device and inode it acted on.
    attr::Reached reached;
    // The first run hands back text: the reached path on one line, then its device and inode, or
    // "!" followed by the reason. This is parsed back so the clean can use it.
    std::string reason = RunAs(
        s.victim,
        [&] {
            const Result r = MakeFolderInvisible(path, &reached);
            return r ? reached.path + "\n" + std::to_string(reached.device) + " " +
                           std::to_string(reached.inode)
                     : "!" + r.reason();
        },
        code);
    // A failed run or a refused hide ends here with that text, so neither meanwhile nor the clean
    // runs.
    if (*code != 0 || reason[0] == '!') return reason;
    std::istringstream said(reason);
    std::getline(said, reached.path);
    said >> reached.device >> reached.inode;
    c.meanwhile(s);
    return RunAs(
        s.victim,
        [&] {
            // The matcher is built from the hidden path and what the hide reached. Each problem
            // the cleaner reports adds a line, so empty text means none.
            recent::FolderMatcher matcher({{path, true, reached}}, nullptr);
            const recent::Places places{s.home + "/.local/share", s.home + "/.cache", s.home, ""};
            std::string problems;
            for (const std::string& problem : recent::Forget(matcher, places).problems) {
                problems += problem + "\n";
            }
            return problems;
        },
        code);
}

// Returned when HN_PROGRAM is not defined; the test loop skips such cases.
constexpr const char* kNoProgram = "the program was not built";

std::string Perform(const Case& c, const Scene& s, const std::string& path, int* code) {
    if (c.held) {
        const Signal held, letGo;
        std::thread holder = Hold(s, Expand(c.held, s), held, letGo);
        held.Wait();
        // The copy has held cleared, so the recursion goes one level deep and acts as usual once
        // the folder is held.
        Case alone = c;
        alone.held = nullptr;
        std::string said = Perform(alone, s, path, code);
        // The holder is told to let go only after the act is done, so it holds for the whole act.
        letGo.Send();
        holder.join();
        return said;
    }
    if (c.act == Act::kHideThenClean) return HideThenClean(c, s, path, code);
    if (c.act == Act::kRevealAll || c.act == Act::kList) {
        // A copy the victim may run, wherever the build is.
        const std::string program = fs::path(s.home).parent_path() / "hidenooks";
#ifdef HN_PROGRAM
        fs::copy_file(HN_PROGRAM, program);
#else
        return kNoProgram;
#endif
        fs::permissions(program, fs::perms(0755));
        // A private folder owned by the victim is made beside the copy before the copy runs.
        s.Folder(fs::path(program).parent_path() / "run", s.victim, 0700);
        if (c.act == Act::kRevealAll) {
            return RunAs(
                s.victim, [&] { return RunProgram(s, program, "--reveal-all", 1); }, code);
        }
        return RunAs(
            s.victim, [&] { return Unsafe(RunProgram(s, program, "--list", 0)); }, code);
    }
    return RunAs(
        s.victim,
        [&] {
            // kAdd accepts a last level of any owner; kMake uses the default rule. Both report
            // through .made.
            const Result r = c.act == Act::kHide     ? MakeFolderInvisible(path)
                             : c.act == Act::kReveal ? MakeFolderVisible(path)
                             : c.act == Act::kAdd
                                 ? MakeHiddenFolder(path, attr::LastLevel::kAnyOwner).made
                                 : MakeHiddenFolder(path).made;
            // Success yields empty text, which the loop compares with "".
            return r ? std::string() : r.reason();
        },
        code);
}

std::string ReadSetting(const char* file) {
    // Reads the first line of a kernel setting under /proc/sys/fs, or "unknown" when it cannot be
    // read.
    std::ifstream in(std::string("/proc/sys/fs/") + file);
    std::string value;
    return std::getline(in, value) ? value : "unknown";
}

TEST(SharedFolder, OnlyTheUsersOwnAndRootsLinksAndTheUsersOwnFilesAreActedThrough) {
    // The program's rule does not depend on these; they are shown, never changed.
    std::cout << "fs.protected_symlinks = " << ReadSetting("protected_symlinks")
              << ", fs.protected_regular = " << ReadSetting("protected_regular")
              << ", fs.protected_hardlinks = " << ReadSetting("protected_hardlinks") << "\n";
    // Needs two real accounts; users[0] is the victim and users[1] the other user. Without them
    // the test is skipped.
    const RealUsers users(2);
    if (!users.ready()) GTEST_SKIP() << users.reason();
    int next = 0;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Sandbox sandbox;
        // The sandbox is opened to 0755 so both users can reach the case folders.
        ASSERT_EQ(::chmod(sandbox.path().c_str(), 0755), 0);
        // Each case gets its own numbered folder, so earlier cases leave nothing in its way.
        const std::string root = sandbox.path("case" + std::to_string(next++));
        const Scene scene{users[0], users[1], root + "/home", root + "/shared"};
        scene.Folder(scene.home, scene.victim, 0755);
        for (const char* dir : {"/Documents", "/dotfiles"}) {
            scene.Folder(scene.home + dir, scene.victim, 0755);
        }
        // The victim's files have known bytes, so the snapshots catch any write through a planted
        // name.
        const std::map<std::string, std::string> files = {{"/.bashrc", "export EDITOR=vi\n"},
                                                          {"/.profile", "PATH=$PATH:~/bin\n"},
                                                          {"/dotfiles/hidden", "Music\n"}};
        for (const auto& [name, bytes] : files) {
            WriteFile(scene.home + name, bytes);
            scene.Own(scene.home + name, scene.victim);
        }
        c.plant(scene);
        // A fatal failure inside plant only leaves the lambda, so it is checked here to end the
        // test.
        if (::testing::Test::HasFatalFailure()) return;
        const std::string planted = scene.shared + "/.hidden";
        // The watch is nonblocking. When .hidden is neither a regular file nor a link, any open of
        // it queues an event that the read below would return.
        const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        ASSERT_GE(watch, 0);
        struct stat node {};
        const bool device = ::lstat(planted.c_str(), &node) == 0 && !S_ISREG(node.st_mode) &&
                            !S_ISLNK(node.st_mode);
        if (device) {
            ASSERT_GE(::inotify_add_watch(watch, planted.c_str(), IN_OPEN), 0);
        }
        const auto homeBefore = Snapshot(scene.home);
        auto sharedBefore = fs::exists(scene.shared) ? Snapshot(scene.shared) : homeBefore;

        int code = 0;
        const std::string reason = Perform(c, scene, Expand(c.path, scene), &code);
        // Cases that need the built program are skipped when it was not built.
        if (reason == kNoProgram) continue;
        // A nonzero code means the run as the victim itself failed, apart from any refusal.
        ASSERT_EQ(code, 0) << reason;
        if (device) {
            inotify_event events[4];
            EXPECT_LT(::read(watch, events, sizeof events), 0) << "the planted device was opened";
        }
        ::close(watch);
        if (c.says == nullptr) {
            EXPECT_EQ(reason, "");
            c.check(scene);
            continue;
        }
        EXPECT_NE(reason.find(c.says), std::string::npos) << reason;
        // These two refusals are about the file's kind or its number of names, not its owner, so
        // their reason need not name the other user.
        if (std::string(c.says) != "not a regular file" && std::string(c.says) != "has 2 names") {
            EXPECT_NE(reason.find(scene.other.name), std::string::npos) << reason;
        }
        EXPECT_EQ(Snapshot(scene.home), homeBefore);
        if (fs::exists(scene.shared)) {
            auto sharedAfter = Snapshot(scene.shared);
            // The victim's own folder in the shared one may be hidden; its list may not change.
            for (auto* seen : {&sharedAfter, &sharedBefore}) seen->erase(scene.shared + "/b");
            EXPECT_EQ(sharedAfter, sharedBefore);
        }
    }
}

}  // namespace
}  // namespace hn::test
