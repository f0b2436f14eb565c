// The private folder where the user's locks live, and the lock file a change of a folder takes
// there: another user must not be able to take either.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "common/runtime_folder_posix.h"
#include "folders/folder_ops.h"
#include "tests/hidden_state_posix.h"
#include "tests/sandbox.h"

namespace hn::test {
namespace {

namespace fs = std::filesystem;

// Sets an environment variable for the life of the object, or unsets it.
class Env {
public:
    Env(const char* name, const std::optional<std::string>& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) {
            ::setenv(name, value->c_str(), 1);
        } else {
            ::unsetenv(name);
        }
    }
    ~Env() {
        if (old_) {
            ::setenv(name_, old_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }
    Env(const Env&) = delete;
    Env& operator=(const Env&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

unsigned ModeOf(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

void Folder(const std::string& path, unsigned mode) {
    fs::create_directories(path);
    ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
}

struct RuleCase {
    const char* name;
    const char* runtime;    // XDG_RUNTIME_DIR in the sandbox: "private", "open", "link", "others",
                            // "relative" (names "private" relatively), or nullptr for unset
    unsigned fallbackMode;  // the fallback folder, made first with this mode when not 0
    bool fallbackLink;      // the fallback folder is a link to "private"
    const char* expected;   // "private", "fallback", or what the reason says
    friend void PrintTo(const RuleCase& c, std::ostream* out) { *out << c.name; }
};

class RuntimeRule : public testing::TestWithParam<RuleCase> {};

TEST_P(RuntimeRule, IsPrivateOrSaysWhy) {
    const RuleCase& c = GetParam();
    Sandbox sandbox;
    Folder(sandbox.path("private"), 0700);
    Folder(sandbox.path("open"), 0755);
    Folder(sandbox.path("others"), 0700);
    fs::create_directory_symlink(sandbox.path("private"), sandbox.path("link"));
    if (std::string(c.name) == "AnotherUsers") {
        if (::geteuid() != 0) GTEST_SKIP() << "giving a folder to another user needs root";
        ASSERT_EQ(::chown(sandbox.path("others").c_str(), 65534, 65534), 0);
    }
    const std::string cache = sandbox.path("cache");
    const std::string fallback = cache + "/hidenooks/runtime";
    if (c.fallbackMode != 0) Folder(fallback, c.fallbackMode);
    if (c.fallbackLink) {
        fs::create_directories(cache + "/hidenooks");
        fs::create_directory_symlink(sandbox.path("private"), fallback);
    }
    std::optional<std::string> runtime;
    if (c.runtime != nullptr) {
        runtime = std::string(c.runtime) == "relative" ? "private" : sandbox.path(c.runtime);
    }
    const Env runtimeDir("XDG_RUNTIME_DIR", runtime);
    const Env cacheHome("XDG_CACHE_HOME", cache);

    walk::RuntimeFolder folder;
    const Result r = walk::FindRuntimeFolder(folder);
    const std::string expected = c.expected;
    if (expected == "private" || expected == "fallback") {
        ASSERT_TRUE(r.ok()) << r.reason();
        const std::string path = expected == "private" ? sandbox.path("private") : fallback;
        EXPECT_EQ(folder.path, path);
        EXPECT_EQ(ModeOf(path), 0700u);
        struct stat held {
        }, named{};
        ASSERT_EQ(::fstat(folder.fd.get(), &held), 0);
        ASSERT_EQ(::lstat(path.c_str(), &named), 0);
        EXPECT_EQ(held.st_ino, named.st_ino);
    } else {
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.reason(), "\"" + fallback + "\" cannot be used: " + expected + ".");
        EXPECT_FALSE(folder.fd);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RuntimeRule,
    testing::Values(RuleCase{"Private", "private", 0, false, "private"},
                    RuleCase{"OpenToOthers", "open", 0, false, "fallback"},
                    RuleCase{"ALink", "link", 0, false, "fallback"},
                    RuleCase{"AnotherUsers", "others", 0, false, "fallback"},
                    RuleCase{"Relative", "relative", 0, false, "fallback"},
                    RuleCase{"UnsetFallbackMade", nullptr, 0, false, "fallback"},
                    RuleCase{"UnsetFallbackKept", nullptr, 0700, false, "fallback"},
                    RuleCase{"UnsetFallbackOpen", nullptr, 0755, false,
                             "its mode is 0755, not 0700"},
                    RuleCase{"UnsetFallbackALink", nullptr, 0, true, "it is a symbolic link"}),
    [](const auto& info) { return std::string(info.param.name); });

// A fixture with a folder to hide in and a private runtime folder for its lock.
class FolderLockFile : public testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(parent_ + "/Photos");
        Folder(runtime_, 0700);
        struct stat st {};
        ASSERT_EQ(::stat(parent_.c_str(), &st), 0);
        lock_ = runtime_ + "/folder-" + std::to_string(st.st_dev) + "-" +
                std::to_string(st.st_ino) + ".lock";
    }

    Sandbox sandbox_;
    const std::string parent_ = sandbox_.path("parent");
    const std::string runtime_ = sandbox_.path("run");
    const Env runtimeDir_{"XDG_RUNTIME_DIR", runtime_};
    std::string lock_;
};

// The lock file goes with the change, so the folder under the cache does not fill up.
TEST_F(FolderLockFile, IsRemovedWhenTheChangeEnds) {
    for (const bool hide : {true, false}) {
        const Result r = hide ? MakeFolderInvisible(parent_ + "/Photos")
                              : MakeFolderVisible(parent_ + "/Photos");
        EXPECT_TRUE(r.ok()) << r.reason();
    }
    EXPECT_TRUE(fs::is_empty(runtime_));
}

struct PlantCase {
    const char* name;
    void (*plant)(const std::string& lock, const std::string& sandbox);
    const char* says;
};

const PlantCase kPlants[] = {
    {"a link",
     [](const std::string& lock, const std::string& sandbox) {
         fs::create_symlink(sandbox + "/x", lock);
     },
     "is a symbolic link"},
    {"a FIFO", [](const std::string& lock, const std::string&) { ::mkfifo(lock.c_str(), 0600); },
     "is not a regular file"},
    {"a second name of another file",
     [](const std::string& lock, const std::string& sandbox) {
         WriteFile(sandbox + "/x", "keep");
         fs::create_hard_link(sandbox + "/x", lock);
     },
     "has 2 names"},
};

// What stands at the lock file's name is never used unless it is a file of the user's with one
// name: the change fails and says why, and nothing changes.
TEST_F(FolderLockFile, ThatIsNoPlainFileOfTheUsersIsRefused) {
    for (const PlantCase& c : kPlants) {
        SCOPED_TRACE(c.name);
        c.plant(lock_, sandbox_.path());
        const Result r = MakeFolderInvisible(parent_ + "/Photos");
        ASSERT_FALSE(r.ok());
        EXPECT_NE(r.reason().find("\"" + lock_ + "\" " + c.says), std::string::npos) << r.reason();
        EXPECT_FALSE(fs::exists(parent_ + "/.hidden"));
        EXPECT_EQ(Attribute(parent_ + "/Photos"), AttributeOf(false));
        fs::remove(lock_);
        fs::remove(sandbox_.path("x"));
    }
}

// Without a private folder for the lock, a change fails with the reason and changes nothing.
TEST(NoRuntimeFolder, AChangeFailsAndSaysWhy) {
    Sandbox sandbox;
    const std::string folder = sandbox.path("parent/Photos");
    fs::create_directories(folder);
    const std::string fallback = sandbox.path("cache/hidenooks/runtime");
    Folder(fallback, 0755);
    const Env runtimeDir("XDG_RUNTIME_DIR", std::nullopt);
    const Env cacheHome("XDG_CACHE_HOME", sandbox.path("cache"));
    const Result r = MakeFolderInvisible(folder);
    ASSERT_FALSE(r.ok());
    EXPECT_NE(r.reason().find("needs a private folder, and \"" + fallback +
                              "\" cannot be used: its mode is 0755, not 0700."),
              std::string::npos)
        << r.reason();
    EXPECT_FALSE(fs::exists(sandbox.path("parent/.hidden")));
    EXPECT_EQ(Attribute(folder), AttributeOf(false));
}

}  // namespace
}  // namespace hn::test
