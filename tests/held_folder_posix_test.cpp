// A folder held by another process while the user changes it: another user who can read it must
// not be able to stall the user's changes, while another change of the user's own keeps this one
// waiting, for a bounded time.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <thread>

#include "common/folder_lock_posix.h"
#include "folders/folder_ops.h"
#include "tests/child_process.h"
#include "tests/hidden_state_posix.h"
#include "tests/real_users.h"
#include "tests/sandbox.h"

namespace hn::test {
namespace {

namespace fs = std::filesystem;

Result Change(const std::string& folder, bool hide) {
    return hide ? MakeFolderInvisible(folder) : MakeFolderVisible(folder);
}

// What another process holds while the user changes a folder in `parent`.
enum class Hold {
    kTheFolder,  // flock on the folder itself, as anyone who can read it may take
    kTheLock,    // the user's own lock of the folder, as another change of the user's takes
};

struct HeldCase {
    const char* name;
    bool hide;
    Hold hold;
    friend void PrintTo(const HeldCase& c, std::ostream* out) { *out << c.name; }
};

// Takes `hold` on `parent` in this process; an empty text when it is held.
std::string Take(Hold hold, const std::string& parent, walk::Fd& fd, walk::FolderLock& lock) {
    if (hold == Hold::kTheFolder) {
        fd = walk::Fd(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (fd && ::flock(fd.get(), LOCK_EX) == 0) return {};
        return "cannot lock: " + std::string(std::strerror(errno));
    }
    fd = walk::Fd(::open(parent.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    const Result r = walk::FolderLock::Take(fd.get(), parent, lock);
    return r ? std::string() : r.reason();
}

class HeldParent : public testing::TestWithParam<HeldCase> {};

// Only a change of the user's own keeps another waiting, and then for a bounded time.
TEST_P(HeldParent, OnlyTheUsersOwnLockRefusesAfterTheBoundedWait) {
    const bool hide = GetParam().hide;
    const bool refuses = GetParam().hold == Hold::kTheLock;
    Sandbox sandbox;
    const std::string parent = sandbox.path("parent");
    const std::string folder = parent + "/Photos";
    const std::string list = parent + "/.hidden";
    fs::create_directories(folder);
    WriteFile(list, "Music\nLetters");
    if (!hide) {
        ASSERT_TRUE(MakeFolderInvisible(folder).ok());
    }
    const std::string bytes = ReadFile(list);
    const std::string attribute = Attribute(folder);

    const Signal held, letGo;
    Child holder([&] {
        walk::Fd fd;
        walk::FolderLock lock;
        const std::string failure = Take(GetParam().hold, parent, fd, lock);
        held.Send();
        if (failure.empty()) letGo.Wait();
        return failure;
    });
    held.Wait();
    const auto start = std::chrono::steady_clock::now();
    Result r = Change(folder, hide);
    const auto waited = std::chrono::steady_clock::now() - start;
    if (refuses) {
        ASSERT_FALSE(r.ok());
        EXPECT_NE(r.reason().find("the folder \"" + parent + "\" is held by another change"),
                  std::string::npos)
            << r.reason();
        EXPECT_GE(waited, walk::FolderLock::kLongestWait);
        EXPECT_EQ(ReadFile(list), bytes);
        EXPECT_EQ(Attribute(folder), attribute);
    }
    letGo.Send();
    EXPECT_EQ(holder.Finish(), "");
    if (refuses) r = Change(folder, hide);
    EXPECT_TRUE(r.ok()) << r.reason();
    EXPECT_EQ(Attribute(folder), AttributeOf(hide));
    std::set<std::string> listed = {"Letters", "Music"};
    if (hide) listed.insert("Photos");
    EXPECT_EQ(Misses(list, listed), "");
}

INSTANTIATE_TEST_SUITE_P(ByAnotherProcess, HeldParent,
                         testing::Values(HeldCase{"HideInAFolderHeld", true, Hold::kTheFolder},
                                         HeldCase{"RevealInAFolderHeld", false, Hold::kTheFolder},
                                         HeldCase{"HideWhileTheLockIsHeld", true, Hold::kTheLock},
                                         HeldCase{"RevealWhileTheLockIsHeld", false,
                                                  Hold::kTheLock}),
                         [](const auto& info) { return std::string(info.param.name); });

// Another user who can read the victim's folder holds flock on it for as long as he likes; the
// victim's changes there go through all the same.
TEST(HeldByAnotherUser, HideRevealAndCreateGoThrough) {
    const RealUsers users(2);
    if (!users.ready()) GTEST_SKIP() << users.reason();
    const RealUser& victim = users[0];
    const RealUser& other = users[1];
    Sandbox sandbox;
    const std::string home = sandbox.path("home");
    fs::create_directories(home + "/Photos");
    WriteFile(home + "/.hidden", "Music\n");
    for (const std::string& path : {home, home + "/Photos", home + "/.hidden"}) {
        ASSERT_EQ(::chown(path.c_str(), victim.uid, victim.gid), 0) << path;
    }
    ASSERT_EQ(::chmod(home.c_str(), 0755), 0);

    const Signal held, letGo;
    int otherCode = 0;
    std::string holding;
    std::thread hold([&] {
        holding = RunAs(
            other,
            [&] {
                walk::Fd fd;
                walk::FolderLock unused;
                const std::string failure = Take(Hold::kTheFolder, home, fd, unused);
                held.Send();
                if (failure.empty()) letGo.Wait();
                return failure;
            },
            &otherCode);
        held.Send();  // in case the other user never started
    });
    held.Wait();
    struct Step {
        const char* name;
        std::function<Result()> act;
    };
    const Step steps[] = {
        {"hide", [&] { return MakeFolderInvisible(home + "/Photos"); }},
        {"reveal", [&] { return MakeFolderVisible(home + "/Photos"); }},
        {"create", [&] { return MakeHiddenFolder(home + "/New").made; }},
    };
    int victimCode = 0;
    const std::string said = RunAs(
        victim,
        [&] {
            std::string out;
            for (const Step& step : steps) {
                const Result r = step.act();
                if (!r) out += std::string(step.name) + ": " + r.reason() + "\n";
            }
            return out;
        },
        &victimCode);
    letGo.Send();
    hold.join();
    ASSERT_EQ(otherCode, 0) << holding;
    EXPECT_EQ(holding, "");
    ASSERT_EQ(victimCode, 0) << said;
    EXPECT_EQ(said, "");
    EXPECT_EQ(Attribute(home + "/Photos"), AttributeOf(false));
    EXPECT_EQ(Attribute(home + "/New"), AttributeOf(true));
    EXPECT_EQ(Misses(home + "/.hidden", {"Music", "New"}), "");
}

}  // namespace
}  // namespace hn::test
