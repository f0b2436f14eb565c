// The three files the program writes on file systems that are full, read-only, or cannot make
// unnamed files: the real cause is reported and nothing is left behind.
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <vector>

#include "tests/ntfs_image.h"
#include "tests/written_files.h"

namespace hn::test {
namespace {

// Plants each kind's file, padded to one whole page so that even an append needs a new block.
std::string PlantPadded(const Kind& kind, const std::string& folder) {
    const std::string file = folder + "/" + kind.file;
    // kind.file may include subfolders, so its parent is made first.
    fs::create_directories(fs::path(file).parent_path());
    const std::string before = kind.before;
    // The padding goes before kind.before so the whole file is exactly 4096 bytes: e.g. a 100-byte
    // before gives pad 3996, and for settings.reg "#", 3994 'p' and "\n" fill it; for Hn.mhn the
    // prefix is a path line of p's then an empty comment line.
    const std::size_t pad = 4096 - before.size();
    std::string padded;
    if (file.ends_with("settings.reg")) {
        padded = "#" + std::string(pad - 2, 'p') + "\n" + before;
    } else if (file.ends_with("Hn.mhn")) {
        padded = std::string(pad - 4, 'p') + "\r\n\r\n" + before;
    } else {
        padded = std::string(pad - 1, 'p') + "\n" + before;
    }
    WriteFile(file, padded);
    return padded;
}

TEST_F(WrittenFilesTest, AFullOrReadOnlyFileSystemIsNamedAsTheCause) {
    const std::string mount = sandbox_.path("mnt");
    fs::create_directory(mount);
    // Skips unless running as root and the 256k mount succeeds; Unmount is built only after that,
    // so a skipped run detaches nothing.
    if (geteuid() != 0 || ::mount("hn-test", mount.c_str(), "tmpfs", 0, "size=256k") != 0) {
        GTEST_SKIP() << "mounting a small tmpfs needs root";
    }
    const struct Unmount {
        std::string at;
        // MNT_DETACH unmounts even while something under the mount is still open.
        ~Unmount() { umount2(at.c_str(), MNT_DETACH); }
    } unmount{mount};
    std::vector<std::string> planted;
    for (std::size_t i = 0; i < std::size(kKinds); ++i) {
        // Planting comes before the filler, so these files still find room.
        planted.push_back(PlantPadded(kKinds[i], mount + "/f" + std::to_string(i)));
    }
    const int filler = open((mount + "/filler").c_str(), O_WRONLY | O_CREAT, 0600);
    const std::string block(4096, 'f');
    // Writes whole pages until write returns 0 or -1, leaving no free block for any kind's write.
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
            // The file keeps its planted bytes and its folder holds only that file, so no
            // temporary was left.
            EXPECT_EQ(ReadFile(file), planted[i]) << kind.name;
            EXPECT_EQ(Entries(fs::path(file).parent_path()),
                      std::set<std::string>{fs::path(file).filename()})
                << kind.name;
        }
    }
}

TEST_F(WrittenFilesTest, WithoutUnnamedFilesANamedOneServesAndIsCleared) {
    const NtfsImage ntfs(sandbox_.path());
    if (!ntfs.mounted()) GTEST_SKIP() << "an ntfs-3g mount needs root and the ntfs-3g tools";
    for (std::size_t i = 0; i < std::size(kKinds); ++i) {
        const Kind& kind = kKinds[i];
        const std::string folder = ntfs.path() + "/f" + std::to_string(i);
        const std::string file = folder + "/" + kind.file;
        fs::create_directories(fs::path(file).parent_path());
        WriteFile(file, kind.before);
        // A leftover named temporary of the kind a writer here may make: the file's name, ".tmp-",
        // the pid, then "-0".
        const std::string stale = file + ".tmp-" + std::to_string(getpid()) + "-0";
        WriteFile(stale, "x");

        const Result result = kind.write(folder);
        ASSERT_TRUE(result.ok()) << kind.name << ": " << result.reason();
        EXPECT_TRUE(Written(kind, ReadFile(file))) << kind.name;
        // Only the kind named "hide" leaves the stale file; every other kind's write removes it.
        EXPECT_EQ(fs::exists(stale), std::string(kind.name) == "hide") << kind.name;
    }
}

}  // namespace
}  // namespace hn::test
