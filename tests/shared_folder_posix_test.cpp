// What another user of the machine can plant where the user hides, reveals and creates folders,
// tried with two real users: links and files of the other user's, hard links and devices are
// neither followed nor written, whatever the kernel's own link protection is set to, while the
// user's own links and root's keep working. The victim's files are checked byte for byte, with
// their inodes and link counts.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>

#include "folders/folder_ops.h"
#include "tests/real_users.h"
#include "tests/sandbox.h"

namespace hn::test {
namespace {

namespace fs = std::filesystem;

// Everything under a folder as it stands: each entry's kind, bytes, inode, link count and word.
struct Seen {
    mode_t type;
    std::string bytes;
    ino_t inode;
    nlink_t links;
    std::string word;
    bool operator==(const Seen&) const = default;
};

std::map<std::string, Seen> Snapshot(const std::string& folder) {
    std::map<std::string, Seen> seen;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string path = entry.path().string();
        struct stat st {};
        ::lstat(path.c_str(), &st);
        char word[64] = {};
        const ssize_t size = ::lgetxattr(path.c_str(), "user.DOSATTRIB", word, sizeof word);
        seen[path] = {st.st_mode & S_IFMT, S_ISREG(st.st_mode) ? ReadFile(path) : "", st.st_ino,
                      st.st_nlink, size > 0 ? std::string(word, size) : ""};
    }
    return seen;
}

// The machine the cases run on: the victim's home, and another user beside him.
struct Scene {
    const RealUser& victim;
    const RealUser& other;
    std::string home;
    std::string shared;  // the folder the case plants in

    void Own(const std::string& path, const RealUser& user) const {
        ASSERT_EQ(::lchown(path.c_str(), user.uid, user.gid), 0) << path;
    }
    // A folder of `owner` with `mode`.
    void Folder(const std::string& path, const RealUser& owner, mode_t mode) const {
        fs::create_directories(path);
        Own(path, owner);
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    }
    void Link(const std::string& target, const std::string& link, const RealUser& owner) const {
        fs::create_symlink(target, link);
        Own(link, owner);
    }
    // The shared folder, holding the victim's folder `b`; a set-group-id one is the victim's
    // group's, which the other user is in too.
    void Shared(const RealUser& owner, mode_t mode) const {
        Folder(shared, owner, mode);
        if (mode & S_ISGID) {
            ASSERT_EQ(::chown(shared.c_str(), owner.uid, victim.gid), 0);
            ASSERT_EQ(::chmod(shared.c_str(), mode), 0);
        }
        Folder(shared + "/b", victim, 0755);
    }
    // A `.hidden` of the other user's own, that anyone may write.
    void PlantedList(const char* bytes) const {
        WriteFile(shared + "/.hidden", bytes);
        Own(shared + "/.hidden", other);
        ASSERT_EQ(::chmod((shared + "/.hidden").c_str(), 0666), 0);
    }
};

enum class Act { kHide, kReveal, kMake };

struct Case {
    const char* name;
    void (*plant)(const Scene&);
    Act act;
    const char* path;  // acted on; "~" is the victim's home, "@" the shared folder
    const char* says;  // what a refusal names; nullptr when the change is allowed
    void (*check)(const Scene&) = nullptr;  // what an allowed change did
};

std::string Word(const std::string& path) {
    char word[64] = {};
    const ssize_t size = ::getxattr(path.c_str(), "user.DOSATTRIB", word, sizeof word);
    return size > 0 ? std::string(word, static_cast<std::size_t>(size)) : "";
}

const RealUser kRoot{"root", 0, 0};

void GoneForALink(const Scene& s) {
    s.Folder(s.shared, kRoot, 01777);
    s.Link(s.home + "/Documents", s.shared + "/gone", s.other);
}

const Case kCases[] = {
    {"another user's 0755 folder, .hidden his link to the victim's .bashrc",
     [](const Scene& s) {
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
         s.PlantedList("b\nMusic\n");
     },
     Act::kReveal, "@/b", "belongs to the user"},
    {".hidden a hard link to the victim's .profile",
     [](const Scene& s) {
         s.Shared(kRoot, 01777);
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
         s.Link(s.home + "/data/Photos", s.home + "/Photos", s.victim);
     },
     Act::kHide, "~/Photos", nullptr,
     [](const Scene& s) {
         EXPECT_EQ(ReadFile(s.home + "/.hidden"), "Photos\n");
         EXPECT_EQ(Word(s.home + "/data/Photos"), "0x6");
         EXPECT_TRUE(fs::is_symlink(s.home + "/Photos"));
     }},
    {"root's link in a sticky folder to the victim's folder",
     [](const Scene& s) {
         s.Folder(s.shared, kRoot, 01777);
         s.Folder(s.home + "/Music", s.victim, 0755);
         ASSERT_EQ(::setxattr((s.home + "/Music").c_str(), "user.DOSATTRIB", "0x6", 3, 0), 0);
         s.Link(s.home + "/Music", s.shared + "/music", kRoot);
     },
     Act::kReveal, "@/music", nullptr,
     [](const Scene& s) { EXPECT_EQ(Word(s.home + "/Music"), ""); }},
};

std::string Expand(const char* path, const Scene& scene) {
    const std::string text = path;
    if (text[0] == '~') return scene.home + text.substr(1);
    return scene.shared + text.substr(1);
}

std::string ReadSetting(const char* file) {
    std::ifstream in(std::string("/proc/sys/fs/") + file);
    std::string value;
    return std::getline(in, value) ? value : "unknown";
}

TEST(SharedFolder, OnlyTheUsersOwnAndRootsLinksAndTheUsersOwnFilesAreActedThrough) {
    // The program's rule does not depend on these; they are shown, never changed.
    std::cout << "fs.protected_symlinks = " << ReadSetting("protected_symlinks")
              << ", fs.protected_regular = " << ReadSetting("protected_regular")
              << ", fs.protected_hardlinks = " << ReadSetting("protected_hardlinks") << "\n";
    const RealUsers users(2);
    if (!users.ready()) GTEST_SKIP() << users.reason();
    int next = 0;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Sandbox sandbox;
        ASSERT_EQ(::chmod(sandbox.path().c_str(), 0755), 0);
        const std::string root = sandbox.path("case" + std::to_string(next++));
        const Scene scene{users[0], users[1], root + "/home", root + "/shared"};
        scene.Folder(scene.home, scene.victim, 0755);
        for (const char* dir : {"/Documents", "/dotfiles"}) {
            scene.Folder(scene.home + dir, scene.victim, 0755);
        }
        const std::map<std::string, std::string> files = {{"/.bashrc", "export EDITOR=vi\n"},
                                                          {"/.profile", "PATH=$PATH:~/bin\n"},
                                                          {"/dotfiles/hidden", "Music\n"}};
        for (const auto& [name, bytes] : files) {
            WriteFile(scene.home + name, bytes);
            scene.Own(scene.home + name, scene.victim);
        }
        c.plant(scene);
        if (::testing::Test::HasFatalFailure()) return;
        const std::string planted = scene.shared + "/.hidden";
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

        const std::string path = Expand(c.path, scene);
        int code = 0;
        const std::string reason = RunAs(
            scene.victim,
            [&] {
                const Result r = c.act == Act::kHide     ? MakeFolderInvisible(path)
                                 : c.act == Act::kReveal ? MakeFolderVisible(path)
                                                         : MakeHiddenFolder(path).made;
                return r ? std::string() : r.reason();
            },
            &code);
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
