// The three files the program writes keep their links, owners and modes, refuse hostile
// stand-ins and leave no temporary files of dead writers behind.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "common/platform_files.h"
#include "tests/written_files.h"

namespace hn::test {
namespace {

// For each kind, the file is a link to a target in another folder. The write must reach the target
// and keep the link in place.
TEST_F(WrittenFilesTest, ALinkIsWrittenThroughAndStays) {
    for (const Kind& kind : kKinds) {
        const std::string folder = FolderFor(kind);
        const std::string file = folder + "/" + kind.file;
        const std::string elsewhere = sandbox_.path("t" + std::to_string(next_++) + "/target");
        fs::create_directory(fs::path(elsewhere).parent_path());
        WriteFile(elsewhere, kind.before);
        fs::create_symlink(elsewhere, file);

        const Result result = kind.write(folder);
        ASSERT_TRUE(result.ok()) << kind.name << ": " << result.reason();
        EXPECT_TRUE(fs::is_symlink(file)) << kind.name;
        EXPECT_EQ(fs::read_symlink(file), elsewhere) << kind.name;
        EXPECT_TRUE(Written(kind, ReadFile(elsewhere))) << kind.name;
        // Afterwards the target's folder must hold only "target", so no temporary file is left
        // beside it.
        EXPECT_EQ(Entries(fs::path(elsewhere).parent_path()), std::set<std::string>{"target"})
            << kind.name;
    }
}

// Links are followed one step at a time, so relative targets, "..", and a link to a link count.
TEST_F(WrittenFilesTest, AChainOfRelativeLinksIsWrittenThrough) {
    for (const Kind& kind : kKinds) {
        const std::string folder = FolderFor(kind);
        const std::string file = folder + "/" + kind.file;
        const std::string store = sandbox_.path("t" + std::to_string(next_++));
        fs::create_directories(store + "/sub");
        WriteFile(store + "/target", kind.before);
        fs::create_symlink("sub/../target", store + "/step");
        // The file links by a relative path to step, which links to sub/../target. Resolving each
        // link against the folder it sits in reaches store/target.
        fs::create_symlink(fs::relative(store + "/step", fs::path(file).parent_path()), file);

        const Result result = kind.write(folder);
        ASSERT_TRUE(result.ok()) << kind.name << ": " << result.reason();
        EXPECT_TRUE(Written(kind, ReadFile(store + "/target"))) << kind.name;
        // Both links of the chain must survive the write as links.
        EXPECT_TRUE(fs::is_symlink(file) && fs::is_symlink(store + "/step")) << kind.name;
    }
}

// Unlisting the only listed name rewrites .hidden through its link. The link stays, and its target
// becomes empty.
TEST_F(WrittenFilesTest, RevealingTheLastNameThroughALinkEmptiesItsTarget) {
    const std::string target = sandbox_.path("target");
    WriteFile(target, "Old\n");
    fs::create_symlink(target, sandbox_.path(".hidden"));
    ASSERT_TRUE(UnlistHiddenName(sandbox_.path(), "Old").ok());
    EXPECT_TRUE(fs::is_symlink(sandbox_.path(".hidden")));
    EXPECT_EQ(ReadFile(target), "");
}

// A link whose target's folder does not exist must fail with that reason and must not create the
// missing folder.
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

// The user's own file keeps its mode, but the list and the store are the user's alone; a file of
// someone else's, or one with a second name, is never written, whoever runs the program.
TEST_F(WrittenFilesTest, OnlyTheUsersOwnFileWithOneNameIsWrittenAndItsModeKept) {
    for (const Kind& kind : kKinds) {
        // Only .hidden keeps the 0664 set here. The list and the store are rewritten as 0600.
        const bool shared = std::string(kind.file) == ".hidden";
        const std::string folder = FolderFor(kind);
        const std::string file = folder + "/" + kind.file;
        WriteFile(file, kind.before);
        ASSERT_EQ(chmod(file.c_str(), 0664), 0);
        const Result result = kind.write(folder);
        ASSERT_TRUE(result.ok()) << kind.name << ": " << result.reason();
        struct stat st {};
        ASSERT_EQ(stat(file.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, shared ? 0664u : 0600u) << kind.name;
    }
    struct Stranger {
        const char* name;
        bool owned;  // by the user, with a second name; else by another user
    };
    // Two files the program must not write: one handed to uid 65534, which needs root to chown and
    // is skipped otherwise, and one of the user's own with a second hard link.
    for (const Stranger stranger :
         {Stranger{"another user's file", false}, Stranger{"a file with two names", true}}) {
        if (!stranger.owned && geteuid() != 0) continue;  // giving a file away needs root
        for (const Kind& kind : kKinds) {
            SCOPED_TRACE(std::string(kind.name) + ", " + stranger.name);
            const std::string folder = FolderFor(kind);
            const std::string file = folder + "/" + kind.file;
            WriteFile(file, kind.before);
            if (stranger.owned) {
                fs::create_hard_link(file, folder + "/second");
            } else {
                ASSERT_EQ(chown(file.c_str(), 65534, 65534), 0);
            }
            // Inode and link count are taken before the write. If they are unchanged afterwards,
            // the file was neither replaced by a rename nor unlinked.
            const struct stat before = [&] {
                struct stat st {};
                stat(file.c_str(), &st);
                return st;
            }();
            const Result result = kind.write(folder);
            EXPECT_FALSE(result.ok());
            // Each refusal must name its cause: the link count for the hard link, and the owner
            // for the handed-away file.
            const char* why = stranger.owned ? "has 2 names" : "belongs to the user";
            EXPECT_NE(result.reason().find(why), std::string::npos) << result.reason();
            struct stat after {};
            ASSERT_EQ(stat(file.c_str(), &after), 0);
            EXPECT_EQ(after.st_ino, before.st_ino);
            EXPECT_EQ(after.st_nlink, before.st_nlink);
            EXPECT_EQ(ReadFile(file), kind.before);
        }
    }
}

// Mode 0444 must make every kind fail, with either the program's read-only message or the system's
// Permission denied, and leave the contents as they were.
TEST_F(WrittenFilesTest, AReadOnlyFileIsLeftAsItWas) {
    for (const Kind& kind : kKinds) {
        const std::string folder = FolderFor(kind);
        const std::string file = folder + "/" + kind.file;
        WriteFile(file, kind.before);
        ASSERT_EQ(chmod(file.c_str(), 0444), 0);

        const Result result = kind.write(folder);
        EXPECT_FALSE(result.ok()) << kind.name;
        const bool saysWhy = result.reason().find("read-only") != std::string::npos ||
                             result.reason().find("Permission denied") != std::string::npos;
        EXPECT_TRUE(saysWhy) << kind.name << ": " << result.reason();
        EXPECT_EQ(ReadFile(file), kind.before) << kind.name;
    }
}

TEST_F(WrittenFilesTest, StaleTemporaryFilesOfDeadWritersGoAndNoOtherFile) {
    // A child that has exited and been reaped gives the id of a process that is no longer running.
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
        WriteFile(file, kind.before);
        // An earlier run with this very process id left its first temporary name behind.
        const std::set<std::string> stale = {name + ".tmp-" + me + "-0",
                                             name + ".tmp-" + gone + "-7",
                                             name + ".tmp-" + gone + "-0123456789abcdef"};
        // These stay: a live process id, no process id, a suffix that is not hex, no suffix at
        // all, another extension, and another base name.
        const std::set<std::string> others = {
            name + ".tmp-1-00ff",  // process 1 lives
            name + ".tmp-notes",  name + ".tmp-" + gone + "-xyz", name + ".tmp-" + gone,
            name + ".bak",        "other.tmp-" + gone + "-1"};
        for (const auto& set : {stale, others}) {
            for (const auto& extra : set) WriteFile(parent + "/" + extra, "x");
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
    // off_t{5} << 30 is 5 GiB for the list and off_t{80} << 20 is 80 MiB for .hidden, sizes each
    // check is expected to refuse.
    for (const Case& c : {Case{"Hn.mhn", off_t{5} << 30}, Case{".hidden", off_t{80} << 20}}) {
        const std::string file = sandbox_.path(c.file);
        WriteFile(file, "a\n");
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
        // The refused file is left at its full size and is only removed by the test.
        EXPECT_EQ(fs::file_size(file), static_cast<std::uintmax_t>(c.size));
        fs::remove(file);
    }
}

// The list and the store are the user's alone whatever the umask; `.hidden`, which file managers of
// everyone who browses the folder read, follows the umask.
TEST_F(WrittenFilesTest, NewFilesGetTheirModeWhateverTheUmask) {
    // Each kind is run under umask 022 and then under umask 0, creating its file fresh each time.
    for (const mode_t mask : {mode_t{022}, mode_t{0}}) {
        const mode_t old = umask(mask);
        for (const Kind& kind : kKinds) {
            if (std::string(kind.name) == "reveal") continue;  // reveals nothing in a missing list
            SCOPED_TRACE(std::string(kind.name) + ", umask " + std::to_string(mask));
            const std::string folder = FolderFor(kind);
            ASSERT_TRUE(kind.write(folder).ok());
            struct stat st {};
            ASSERT_EQ(stat((folder + "/" + kind.file).c_str(), &st), 0);
            // 0644 & ~022 and 0644 & ~0 are both 0644, so .hidden is expected at 0644 in both
            // rounds and the other files at 0600.
            const mode_t expected = std::string(kind.file) == ".hidden" ? 0644 & ~mask : 0600;
            EXPECT_EQ(st.st_mode & 07777, expected);
            // A list re-created at a save is as private as one made at the start.
            fs::remove(folder + "/" + kind.file);
            ASSERT_TRUE(kind.write(folder).ok());
            ASSERT_EQ(stat((folder + "/" + kind.file).c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, expected);
        }
        // The umask is put back after each round, so later tests see the old one.
        umask(old);
    }
}

}  // namespace
}  // namespace hn::test
