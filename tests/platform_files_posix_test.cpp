// The three files the program writes (the list, the settings store, a folder's `.hidden`) keep
// their links, owners and modes, refuse hostile stand-ins and report the real cause of a failure.
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <vector>

#include "catalogue/folder_table.h"
#include "common/platform_files.h"
#include "folders/hidden_names.h"
#include "settings/settings.h"
#include "tests/ntfs_image.h"
#include "tests/sandbox.h"

namespace hn {
namespace {

namespace fs = std::filesystem;

constexpr char kStoreBefore[] =
    "[\"HKEY_LOCAL_MACHINE\\x5cSOFTWARE\\x5cOrvane\\x5cHNConfig\"]\n\"Note\"=\"old\"\n";

// One way the program writes one of its files inside a folder.
struct Kind {
    const char* name;
    const char* file;    // inside the folder
    const char* before;  // planted content
    Result (*write)(const std::string& folder);
    const char* after;  // text the written file holds
    const char* gone;   // text it no longer holds ("" when none)
};

const Kind kKinds[] = {
    {"list save", "Hn.mhn", "old\r\n\r\n",
     [](const std::string& folder) {
         FolderTable table;
         (void)table.Append("new", "");
         return SaveFolderList(table, folder + "/Hn.mhn");
     },
     "new\r\n\r\n", "old"},
    {"settings store", "hidenooks/settings.reg", kStoreBefore,
     [](const std::string& folder) {
         setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
         return WriteSetting("HNConfig", "Note", "new", false);
     },
     "\"Note\"=\"new\"", "\"old\""},
    {"hide", ".hidden", "Old\n",
     [](const std::string& folder) { return ListHiddenName(folder, "New"); }, "Old\nNew\n", ""},
    {"reveal", ".hidden", "Old\nKeep\n",
     [](const std::string& folder) { return UnlistHiddenName(folder, "Old"); }, "Keep\n", "Old"},
};

bool Written(const Kind& kind, const std::string& content) {
    return content.find(kind.after) != std::string::npos &&
           (*kind.gone == '\0' || content.find(kind.gone) == std::string::npos);
}

std::set<std::string> Entries(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

class WrittenFilesTest : public testing::Test {
protected:
    ~WrittenFilesTest() override { unsetenv("XDG_CONFIG_HOME"); }

    // A fresh folder for `kind` with its file's parent made.
    std::string FolderFor(const Kind& kind) {
        const std::string folder = sandbox_.path(std::string("f") + std::to_string(next_++));
        fs::create_directories(fs::path(folder + "/" + kind.file).parent_path());
        return folder;
    }

    test::Sandbox sandbox_;
    int next_ = 0;
};

TEST_F(WrittenFilesTest, ALinkIsWrittenThroughAndStays) {
    for (const Kind& kind : kKinds) {
        const std::string folder = FolderFor(kind);
        const std::string file = folder + "/" + kind.file;
        const std::string elsewhere = sandbox_.path("t" + std::to_string(next_++) + "/target");
        fs::create_directory(fs::path(elsewhere).parent_path());
        test::WriteFile(elsewhere, kind.before);
        fs::create_symlink(elsewhere, file);

        const Result result = kind.write(folder);
        ASSERT_TRUE(result.ok()) << kind.name << ": " << result.reason();
        EXPECT_TRUE(fs::is_symlink(file)) << kind.name;
        EXPECT_EQ(fs::read_symlink(file), elsewhere) << kind.name;
        EXPECT_TRUE(Written(kind, test::ReadFile(elsewhere))) << kind.name;
        EXPECT_EQ(Entries(fs::path(elsewhere).parent_path()), std::set<std::string>{"target"})
            << kind.name;
    }
}

TEST_F(WrittenFilesTest, RevealingTheLastNameThroughALinkEmptiesItsTarget) {
    const std::string target = sandbox_.path("target");
    test::WriteFile(target, "Old\n");
    fs::create_symlink(target, sandbox_.path(".hidden"));
    ASSERT_TRUE(UnlistHiddenName(sandbox_.path(), "Old").ok());
    EXPECT_TRUE(fs::is_symlink(sandbox_.path(".hidden")));
    EXPECT_EQ(test::ReadFile(target), "");
}

TEST_F(WrittenFilesTest, ADanglingLinkIsRefusedAndNothingIsCreated) {
    for (const Kind& kind : kKinds) {
        const std::string folder = FolderFor(kind);
        const std::string file = folder + "/" + kind.file;
        const std::string missing = sandbox_.path("nowhere/target");
        fs::create_symlink(missing, file);

        const Result result = kind.write(folder);
        EXPECT_FALSE(result.ok()) << kind.name;
        EXPECT_NE(result.reason().find("link to a file that does not exist"), std::string::npos)
            << kind.name << ": " << result.reason();
        EXPECT_TRUE(fs::is_symlink(file)) << kind.name;
        EXPECT_FALSE(fs::exists(sandbox_.path("nowhere"))) << kind.name;
    }
}

TEST_F(WrittenFilesTest, OwnerAndModeAreKeptAndTheStoreStaysPrivate) {
    if (geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
    for (const Kind& kind : kKinds) {
        const std::string folder = FolderFor(kind);
        const std::string file = folder + "/" + kind.file;
        test::WriteFile(file, kind.before);
        ASSERT_EQ(chown(file.c_str(), 65534, 65534), 0);
        ASSERT_EQ(chmod(file.c_str(), 0664), 0);

        const Result result = kind.write(folder);
        ASSERT_TRUE(result.ok()) << kind.name << ": " << result.reason();
        struct stat st {};
        ASSERT_EQ(stat(file.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, 65534u) << kind.name;
        EXPECT_EQ(st.st_gid, 65534u) << kind.name;
        const bool store = std::string(kind.file).ends_with("settings.reg");
        EXPECT_EQ(st.st_mode & 07777, store ? 0600u : 0664u) << kind.name;
    }
}

TEST_F(WrittenFilesTest, AReadOnlyFileIsLeftAsItWas) {
    for (const Kind& kind : kKinds) {
        const std::string folder = FolderFor(kind);
        const std::string file = folder + "/" + kind.file;
        test::WriteFile(file, kind.before);
        ASSERT_EQ(chmod(file.c_str(), 0444), 0);

        const Result result = kind.write(folder);
        EXPECT_FALSE(result.ok()) << kind.name;
        const bool saysWhy = result.reason().find("read-only") != std::string::npos ||
                             result.reason().find("Permission denied") != std::string::npos;
        EXPECT_TRUE(saysWhy) << kind.name << ": " << result.reason();
        EXPECT_EQ(test::ReadFile(file), kind.before) << kind.name;
    }
}

TEST_F(WrittenFilesTest, StaleTemporaryFilesOfDeadWritersGoAndNoOtherFile) {
    const pid_t dead = fork();
    if (dead == 0) _exit(0);
    waitpid(dead, nullptr, 0);
    const std::string me = std::to_string(getpid());
    const std::string gone = std::to_string(dead);
    for (const Kind& kind : kKinds) {
        const std::string folder = FolderFor(kind);
        const std::string file = folder + "/" + kind.file;
        const std::string name = fs::path(file).filename().string();
        const std::string parent = fs::path(file).parent_path().string();
        test::WriteFile(file, kind.before);
        // An earlier run with this very process id left its first temporary name behind.
        const std::set<std::string> stale = {name + ".tmp-" + me + "-0",
                                             name + ".tmp-" + gone + "-7",
                                             name + ".tmp-" + gone + "-0123456789abcdef"};
        const std::set<std::string> others = {
            name + ".tmp-1-00ff",  // process 1 lives
            name + ".tmp-notes",  name + ".tmp-" + gone + "-xyz", name + ".tmp-" + gone,
            name + ".bak",        "other.tmp-" + gone + "-1"};
        for (const auto& set : {stale, others}) {
            for (const auto& extra : set) test::WriteFile(parent + "/" + extra, "x");
        }

        const Result result = kind.write(folder);
        ASSERT_TRUE(result.ok()) << kind.name << ": " << result.reason();
        std::set<std::string> expected = others;
        expected.insert(name);
        // Appending makes no temporary file, so hiding does not look for them.
        if (std::string(kind.name) == "hide") expected.insert(stale.begin(), stale.end());
        EXPECT_EQ(Entries(parent), expected) << kind.name;
    }
}

TEST_F(WrittenFilesTest, PlantedStandInsAreRefusedWithoutWaiting) {
    alarm(20);  // a FIFO that blocks would otherwise hang the run
    for (const Kind& kind : kKinds) {
        for (const char* standIn : {"fifo", "device"}) {
            const std::string folder = FolderFor(kind);
            const std::string file = folder + "/" + kind.file;
            if (std::string(standIn) == "fifo") {
                ASSERT_EQ(mkfifo(file.c_str(), 0666), 0);
            } else {
                fs::create_symlink("/dev/zero", file);
            }
            const Result result = kind.write(folder);
            EXPECT_FALSE(result.ok()) << kind.name << ", " << standIn;
            EXPECT_NE(result.reason().find("not a regular file"), std::string::npos)
                << kind.name << ", " << standIn << ": " << result.reason();
            EXPECT_EQ(fs::symlink_status(file).type(),
                      *standIn == 'f' ? fs::file_type::fifo : fs::file_type::symlink);

            FolderTable table;
            EXPECT_FALSE(LoadFolderList(table, file).ok()) << standIn;
            EXPECT_FALSE(EnsureDataFile(file).ok()) << standIn;
            EXPECT_FALSE(IsHiddenNameListed(folder, "Old")) << standIn;
            setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
            EXPECT_EQ(ReadSetting("HNConfig", "Note", false), "") << standIn;
        }
    }
    alarm(0);
}

TEST_F(WrittenFilesTest, FilesBeyondTheirSizeLimitAreRefused) {
    struct Case {
        const char* file;
        off_t size;
    };
    for (const Case& c : {Case{"Hn.mhn", off_t{5} << 30}, Case{".hidden", off_t{80} << 20}}) {
        const std::string file = sandbox_.path(c.file);
        test::WriteFile(file, "a\n");
        ASSERT_EQ(truncate(file.c_str(), c.size), 0);  // sparse: takes no room
        if (std::string(c.file) == "Hn.mhn") {
            FolderTable table;
            const Result load = LoadFolderList(table, file);
            EXPECT_FALSE(load.ok());
            EXPECT_NE(load.reason().find("larger than"), std::string::npos) << load.reason();
        } else {
            const Result hide = ListHiddenName(sandbox_.path(), "New");
            EXPECT_FALSE(hide.ok());
            EXPECT_NE(hide.reason().find("larger than"), std::string::npos) << hide.reason();
        }
        EXPECT_EQ(fs::file_size(file), static_cast<std::uintmax_t>(c.size));
        fs::remove(file);
    }
}

TEST_F(WrittenFilesTest, NewFilesGetTheirModeUnderTheUmask) {
    const mode_t old = umask(022);
    for (const Kind& kind : kKinds) {
        if (std::string(kind.name) == "reveal") continue;  // reveals nothing in a missing list
        const std::string folder = FolderFor(kind);
        ASSERT_TRUE(kind.write(folder).ok()) << kind.name;
        struct stat st {};
        ASSERT_EQ(stat((folder + "/" + kind.file).c_str(), &st), 0);
        const mode_t expected = std::string(kind.file) == ".hidden"  ? 0644
                                : std::string(kind.file) == "Hn.mhn" ? 0644
                                                                     : 0600;
        EXPECT_EQ(st.st_mode & 07777, expected) << kind.name;
    }
    umask(old);
}

// Plants each kind's file, padded to one whole page so that even an append needs a new block.
std::string PlantPadded(const Kind& kind, const std::string& folder) {
    const std::string file = folder + "/" + kind.file;
    fs::create_directories(fs::path(file).parent_path());
    const std::string before = kind.before;
    const std::size_t pad = 4096 - before.size();
    std::string padded;
    if (file.ends_with("settings.reg")) {
        padded = "#" + std::string(pad - 2, 'p') + "\n" + before;
    } else if (file.ends_with("Hn.mhn")) {
        padded = std::string(pad - 4, 'p') + "\r\n\r\n" + before;
    } else {
        padded = std::string(pad - 1, 'p') + "\n" + before;
    }
    test::WriteFile(file, padded);
    return padded;
}

TEST_F(WrittenFilesTest, AFullOrReadOnlyFileSystemIsNamedAsTheCause) {
    const std::string mount = sandbox_.path("mnt");
    fs::create_directory(mount);
    if (geteuid() != 0 || ::mount("hn-test", mount.c_str(), "tmpfs", 0, "size=256k") != 0) {
        GTEST_SKIP() << "mounting a small tmpfs needs root";
    }
    const struct Unmount {
        std::string at;
        ~Unmount() { umount2(at.c_str(), MNT_DETACH); }
    } unmount{mount};
    std::vector<std::string> planted;
    for (std::size_t i = 0; i < std::size(kKinds); ++i) {
        planted.push_back(PlantPadded(kKinds[i], mount + "/f" + std::to_string(i)));
    }
    const int filler = open((mount + "/filler").c_str(), O_WRONLY | O_CREAT, 0600);
    const std::string block(4096, 'f');
    while (write(filler, block.data(), block.size()) > 0) {
    }
    close(filler);

    struct Case {
        const char* cause;
        unsigned long flags;
    };
    for (const Case& c : {Case{"No space left on device", 0},
                          Case{"Read-only file system", MS_REMOUNT | MS_RDONLY}}) {
        if (c.flags != 0) {
            ASSERT_EQ(::mount(nullptr, mount.c_str(), nullptr, c.flags, nullptr), 0);
        }
        for (std::size_t i = 0; i < std::size(kKinds); ++i) {
            const Kind& kind = kKinds[i];
            const std::string folder = mount + "/f" + std::to_string(i);
            const std::string file = folder + "/" + kind.file;
            const Result result = kind.write(folder);
            EXPECT_FALSE(result.ok()) << kind.name;
            EXPECT_NE(result.reason().find(c.cause), std::string::npos)
                << kind.name << ": " << result.reason();
            EXPECT_EQ(test::ReadFile(file), planted[i]) << kind.name;
            EXPECT_EQ(Entries(fs::path(file).parent_path()),
                      std::set<std::string>{fs::path(file).filename()})
                << kind.name;
        }
    }
}

TEST_F(WrittenFilesTest, WithoutUnnamedFilesANamedOneServesAndIsCleared) {
    const test::NtfsImage ntfs(sandbox_.path());
    if (!ntfs.mounted()) GTEST_SKIP() << "an ntfs-3g mount needs root and the ntfs-3g tools";
    for (std::size_t i = 0; i < std::size(kKinds); ++i) {
        const Kind& kind = kKinds[i];
        const std::string folder = ntfs.path() + "/f" + std::to_string(i);
        const std::string file = folder + "/" + kind.file;
        fs::create_directories(fs::path(file).parent_path());
        test::WriteFile(file, kind.before);
        const std::string stale = file + ".tmp-" + std::to_string(getpid()) + "-0";
        test::WriteFile(stale, "x");

        const Result result = kind.write(folder);
        ASSERT_TRUE(result.ok()) << kind.name << ": " << result.reason();
        EXPECT_TRUE(Written(kind, test::ReadFile(file))) << kind.name;
        EXPECT_EQ(fs::exists(stale), std::string(kind.name) == "hide") << kind.name;
    }
}

}  // namespace
}  // namespace hn
