// Saves that fail or are cut short must leave the old list whole.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "catalogue/folder_table.h"
#include "tests/sandbox.h"

namespace hn {
namespace {

// The old list in CR LF form, which every failing save below must leave byte for byte.
constexpr char kOld[] = "/old/one\r\nkept\r\n";

// Each entry is "/folder/" plus 40 fill characters plus its index, with a 30-character comment.
// Serialized as path CR LF comment CR LF, an entry takes about 85 bytes, so 200 entries come to
// roughly 17000 bytes.
FolderTable BigTable(char fill, int entries) {
    FolderTable table;
    for (int i = 0; i < entries; ++i) {
        EXPECT_TRUE(table
                        .Append("/folder/" + std::string(40, fill) + std::to_string(i),
                                std::string(30, fill))
                        .ok());
    }
    return table;
}

// Runs `body` in a child process and returns its exit status (or -1 when it died otherwise).
template <typename Body>
int InChild(Body body) {
    const pid_t pid = fork();
    // `_exit` ends the child with the body's return value without running the exit handlers it
    // inherited from the test process.
    if (pid == 0) _exit(body());
    int status = 0;
    waitpid(pid, &status, 0);
    // A child killed by a signal gives -1, which never equals any code a body returns.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(SaveFolderListFailure, ReadOnlyFolderKeepsTheOldFile) {
    test::Sandbox sandbox;
    const std::string file = sandbox.path("Hn.mhn");
    test::WriteFile(file, kOld);
    // With mode 0555 nothing new can be made in the folder, so a save cannot place a new file
    // beside the old one.
    chmod(sandbox.path().c_str(), 0555);
    // As root, the file and folder are handed to uid and gid 65534, the user the child becomes
    // before saving.
    if (geteuid() == 0) {
        // The saver's own list, in a folder of his own.
        ASSERT_EQ(chown(file.c_str(), 65534, 65534), 0);
        ASSERT_EQ(chown(sandbox.path().c_str(), 65534, 65534), 0);
    }
    const int status = InChild([&] {
        // Root writes anywhere, so the save runs as an ordinary user.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) return 3;
        const Result result = SaveFolderList(BigTable('a', 3), file);
        // Exit codes: 1 means the save wrongly succeeded, 2 means it failed for another reason, 0
        // means it failed with "Permission denied", and 3 means the child could not leave root.
        return result.ok()                                                      ? 1
               : result.reason().find("Permission denied") == std::string::npos ? 2
                                                                                : 0;
    });
    chmod(sandbox.path().c_str(), 0755);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(test::ReadFile(file), kOld);
}

TEST(SaveFolderListFailure, FileSizeLimitKeepsTheOldFileAndCleansUp) {
    test::Sandbox sandbox;
    const std::string file = sandbox.path("Hn.mhn");
    test::WriteFile(file, kOld);
    const int status = InChild([&] {
        // With SIGXFSZ ignored, going past the size limit makes the write fail with an error
        // instead of killing the child.
        signal(SIGXFSZ, SIG_IGN);
        // 4096 bytes is far below the roughly 17000 that 200 entries serialize to, so the save
        // must hit the limit.
        const rlimit limit{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        const Result result = SaveFolderList(BigTable('b', 200), file);
        return result.ok() ? 1 : result.reason().find("too large") == std::string::npos ? 2 : 0;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(test::ReadFile(file), kOld);
    // The single remaining entry is Hn.mhn itself, so no partial or temporary file was left.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(sandbox.root()),
                            std::filesystem::directory_iterator()),
              1);
}

TEST(SaveFolderListFailure, KilledWhileSavingLeavesTheOldOrTheNewList) {
    test::Sandbox sandbox;
    const std::string file = sandbox.path("Hn.mhn");
    // Tables this large make each save take long enough for a kill to land in the middle of one.
    const FolderTable first = BigTable('x', 20000);
    const FolderTable second = BigTable('y', 15000);
    const std::string firstBytes = SerializeFolderList(first);
    const std::string secondBytes = SerializeFolderList(second);
    ASSERT_TRUE(SaveFolderList(first, file).ok());

    for (int round = 0; round < 12; ++round) {
        const pid_t pid = fork();
        if (pid == 0) {
            // The child never returns; it alternates second, first, second, and so on until it is
            // killed.
            for (int i = 0;; ++i) (void)SaveFolderList(i % 2 ? first : second, file);
        }
        // The wait grows from 5 ms to 82 ms over the 12 rounds, so kills fall at different stages
        // of a save.
        std::this_thread::sleep_for(std::chrono::milliseconds(5 + 7 * round));
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        const std::string now = test::ReadFile(file);
        ASSERT_TRUE(now == firstBytes || now == secondBytes)
            << "round " << round << ": a list of " << now.size() << " bytes";
    }
}

}  // namespace
}  // namespace hn
