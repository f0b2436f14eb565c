// Hiding and revealing in a folder that other users can write, with two real users: a `.hidden`
// that another user planted there, as a link to the victim's own file or as a plain file, is
// neither followed nor written, whatever the kernel's own link protection is set to.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>

#include "folders/folder_ops.h"
#include "tests/real_users.h"
#include "tests/sandbox.h"

namespace hn::test {
namespace {

namespace fs = std::filesystem;

enum class Planter { kOther, kVictim, kFolderOwner };

struct Case {
    const char* name;
    bool hide;
    bool link;  // a link to the victim's file, else a plain file of the planter
    Planter planter;
    const char* bytes;  // the victim's file, or the plain file
    const char* after;  // what the victim's file holds when the write is allowed
};

const Case kCases[] = {
    {"the other user's link to the victim's file, hiding", true, true, Planter::kOther,
     "export EDITOR=vi\n", nullptr},
    {"the other user's link to a victim's file listing the name, revealing", false, true,
     Planter::kOther, "Photos\nLetters\n", nullptr},
    {"the other user's plain file, hiding", true, false, Planter::kOther, "Music\n", nullptr},
    {"the other user's plain file listing the name, revealing", false, false, Planter::kOther,
     "Photos\nMusic\n", nullptr},
    {"the other user's plain file listing only the name, revealing", false, false, Planter::kOther,
     "Photos\n", nullptr},
    {"the victim's own link", true, true, Planter::kVictim, "Music\n", "Music\nPhotos\n"},
    {"the folder owner's link", false, true, Planter::kFolderOwner, "Photos\nMusic\n", "Music\n"},
};

std::string ReadSetting(const char* file) {
    std::ifstream in(std::string("/proc/sys/fs/") + file);
    std::string value;
    return std::getline(in, value) ? value : "unknown";
}

struct stat Lstat(const std::string& path) {
    struct stat st {};
    ::lstat(path.c_str(), &st);
    return st;
}

std::set<std::string> Entries(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

TEST(SharedFolder, PlantedListsAreNeitherFollowedNorWritten) {
    // The program's rule does not depend on these; they are shown, never changed.
    std::cout << "fs.protected_symlinks = " << ReadSetting("protected_symlinks")
              << ", fs.protected_regular = " << ReadSetting("protected_regular") << "\n";
    const RealUsers users(2);
    if (!users.ready()) GTEST_SKIP() << users.reason();
    const RealUser& victim = users[0];
    const RealUser& other = users[1];
    Sandbox sandbox;
    const std::string home = sandbox.path("home");
    fs::create_directory(home);
    ASSERT_EQ(::chown(home.c_str(), victim.uid, victim.gid), 0);

    int next = 0;
    for (const unsigned folderMode : {01777u, 0777u}) {
        for (const Case& c : kCases) {
            char mode[8];
            std::snprintf(mode, sizeof mode, "%o", folderMode);
            SCOPED_TRACE(std::string(c.name) + ", folder mode " + mode);
            const std::string shared = sandbox.path("shared" + std::to_string(next));
            const std::string victimFile = home + "/file" + std::to_string(next++);
            const std::string folder = shared + "/Photos";
            const std::string list = shared + "/.hidden";
            fs::create_directories(folder);
            ASSERT_EQ(::chmod(shared.c_str(), folderMode), 0);
            ASSERT_EQ(::chown(folder.c_str(), victim.uid, victim.gid), 0);
            const RealUser& planter = c.planter == Planter::kOther ? other : victim;
            if (c.link) {
                WriteFile(victimFile, c.bytes);
                ASSERT_EQ(::chown(victimFile.c_str(), victim.uid, victim.gid), 0);
                fs::create_symlink(victimFile, list);
            } else {
                WriteFile(list, c.bytes);
                ASSERT_EQ(::chmod(list.c_str(), 0666), 0);
            }
            if (c.planter != Planter::kFolderOwner) {
                ASSERT_EQ(::lchown(list.c_str(), planter.uid, planter.gid), 0);
            }
            const std::string watched = c.link ? victimFile : list;
            const struct stat before = Lstat(watched);

            int code = 0;
            const std::string reason = RunAs(
                victim,
                [&] {
                    const Result r =
                        c.hide ? MakeFolderInvisible(folder) : MakeFolderVisible(folder);
                    return r ? std::string() : r.reason();
                },
                &code);
            ASSERT_EQ(code, 0) << reason;

            EXPECT_EQ(Entries(shared), (std::set<std::string>{".hidden", "Photos"}));
            if (c.after) {
                EXPECT_EQ(reason, "");
                EXPECT_EQ(ReadFile(victimFile), c.after);
                continue;
            }
            const struct stat after = Lstat(watched);
            EXPECT_EQ(after.st_ino, before.st_ino);
            EXPECT_EQ(after.st_uid, before.st_uid);
            EXPECT_EQ(ReadFile(watched), c.bytes);
            EXPECT_EQ(reason.rfind(c.hide ? "Cannot hide \"" : "Cannot reveal \"", 0), 0u)
                << reason;
            for (const std::string& named :
                 {std::string("the user ") + other.name, std::string("other users can write"),
                  c.link ? "symbolic link \"" + list + "\"" : std::string("it belongs")}) {
                EXPECT_NE(reason.find(named), std::string::npos) << named << " in: " << reason;
            }
            if (c.link) {
                EXPECT_EQ(fs::read_symlink(list), victimFile);
            }
        }
    }
}

}  // namespace
}  // namespace hn::test
