// Where the user's folder list lives, and how a list kept beside the program moves there.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "catalogue/data_file.h"
#include "catalogue/folder_table.h"
#include "tests/sandbox.h"

namespace hn {
namespace {

namespace fs = std::filesystem;

// Masks with 07777 so set-id and sticky bits count too, making 0600 an exact match; a path stat
// cannot reach reads as 0, which no expected mode equals.
unsigned ModeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Sets an environment variable (or unsets it for nullopt) for the life of the object.
class ScopedEnv {
public:
    // The old value is copied into old_ before setenv or unsetenv runs, because the pointer getenv
    // returned may not stay valid once the environment changes.
    ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) {
            ::setenv(name, value->c_str(), 1);
        } else {
            ::unsetenv(name);
        }
    }
    // Puts back what the constructor found: the saved value, or no variable at all when there was
    // none.
    ~ScopedEnv() {
        if (old_) {
            ::setenv(name_, old_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }

private:
    // Kept as a pointer, not a copy: the name passed in must outlive the object, as the string
    // literals used here do.
    const char* name_;
    std::optional<std::string> old_;
};

TEST(UserDataFileLocation, FollowsXdgDataHomeAndFallsBackToTheHomeFolder) {
    struct Case {
        std::optional<std::string> xdg;
        std::string folder;
    } cases[] = {
        {"/data/me", "/data/me/hidenooks"},
        {std::nullopt, "/home/me/.local/share/hidenooks"},
        {"", "/home/me/.local/share/hidenooks"},
        {"relative/data", "/home/me/.local/share/hidenooks"},  // relative values are ignored
    };
    // HOME stays set for the whole loop, while each case's XDG_DATA_HOME is set and restored
    // within one iteration; an empty or relative value falls back to HOME, e.g. "relative/data"
    // still gives /home/me/.local/share/hidenooks.
    const ScopedEnv home("HOME", "/home/me");
    for (const Case& c : cases) {
        const ScopedEnv xdg("XDG_DATA_HOME", c.xdg);
        const DataFileLocation where = UserDataFileLocation();
        EXPECT_EQ(where.folder, c.folder) << c.xdg.value_or("(unset)");
        EXPECT_EQ(where.path, c.folder + "/Hn.mhn");
        // The former path follows neither variable: in every case it is the fixed default beside
        // the program.
        EXPECT_EQ(where.formerPath, DefaultDataFilePath());
    }
}

// Two CRLF-ended lines, a folder path and its comment, so a moved copy can be compared byte for
// byte.
constexpr char kFormer[] = "/srv/photos\r\nholiday\r\n";

struct Layout {
    test::Sandbox sandbox;
    // sandbox is declared first and so built first, which where needs since its paths come from
    // it; the fields are path, folder and formerPath in that order.
    DataFileLocation where{sandbox.path("data/hidenooks/Hn.mhn"), sandbox.path("data/hidenooks"),
                           sandbox.path("bin/Hn.mhn")};
    // Only bin exists, so PrepareDataFile must make data/hidenooks itself.
    Layout() { fs::create_directory(sandbox.path("bin")); }
};

TEST(PrepareDataFile, MovesANonEmptyFormerListInOnce) {
    Layout layout;
    test::WriteFile(layout.where.formerPath, kFormer);

    const PreparedDataFile first = PrepareDataFile(layout.where);
    EXPECT_TRUE(first.problem.ok()) << first.problem.reason();
    EXPECT_TRUE(first.movedIn);
    EXPECT_EQ(first.path, layout.where.path);
    EXPECT_EQ(test::ReadFile(layout.where.path), kFormer);
    EXPECT_EQ(ModeOf(layout.where.path), 0600u);
    EXPECT_EQ(ModeOf(layout.where.folder), 0700u);
    EXPECT_EQ(test::ReadFile(layout.where.formerPath), kFormer);  // a copy: the old one stays

    // The next start finds the user's list and leaves it, whatever lies beside the program.
    test::WriteFile(layout.where.path, "/mine\r\n\r\n");
    // The user's list now differs from the former one, so any second copy would show in the file's
    // bytes.
    const PreparedDataFile second = PrepareDataFile(layout.where);
    EXPECT_FALSE(second.movedIn);
    EXPECT_EQ(second.path, layout.where.path);
    EXPECT_EQ(test::ReadFile(layout.where.path), "/mine\r\n\r\n");
}

TEST(PrepareDataFile, WithoutAFormerListCreatesAnEmptyPrivateOne) {
    // A missing former list and an empty one are treated alike: nothing is moved and a fresh empty
    // file with mode 0600 is made.
    for (const bool emptyFormer : {false, true}) {
        Layout layout;
        if (emptyFormer) test::WriteFile(layout.where.formerPath, "");
        const PreparedDataFile prepared = PrepareDataFile(layout.where);
        EXPECT_TRUE(prepared.problem.ok()) << prepared.problem.reason();
        EXPECT_FALSE(prepared.movedIn);
        EXPECT_EQ(prepared.path, layout.where.path);
        EXPECT_TRUE(fs::is_regular_file(layout.where.path));
        EXPECT_EQ(fs::file_size(layout.where.path), 0u);
        EXPECT_EQ(ModeOf(layout.where.path), 0600u);
    }
}

TEST(PrepareDataFile, AnExistingListIsLeftAsItIs) {
    Layout layout;
    fs::create_directories(layout.where.folder);
    test::WriteFile(layout.where.path, "");  // empty is a list too
    ::chmod(layout.where.path.c_str(), 0644);
    test::WriteFile(layout.where.formerPath, kFormer);
    const PreparedDataFile prepared = PrepareDataFile(layout.where);
    EXPECT_FALSE(prepared.movedIn);
    EXPECT_EQ(test::ReadFile(layout.where.path), "");
    // The 0644 set above survives, so an existing list's mode is not tightened, unlike its folder
    // in the next test.
    EXPECT_EQ(ModeOf(layout.where.path), 0644u);
}

// The list's folder is the user's alone whatever the umask, and is made so again when it is not.
TEST(PrepareDataFile, TheListsFolderIsPrivate) {
    struct Case {
        mode_t umask;
        bool listThere;  // in a folder others could read
    };
    // A permissive umask 0 and the common 022, each with and without a list already sitting in a
    // 0755 folder.
    for (const Case c : {Case{0, false}, Case{022, false}, Case{022, true}, Case{0, true}}) {
        SCOPED_TRACE("umask " + std::to_string(c.umask) + (c.listThere ? ", list there" : ""));
        Layout layout;
        if (c.listThere) {
            fs::create_directories(layout.where.folder);
            ::chmod(layout.where.folder.c_str(), 0755);
            test::WriteFile(layout.where.path, "");
        }
        // The umask is changed only around the call and restored at once, so it cannot leak into
        // the next case or the rest of the run.
        const mode_t old = ::umask(c.umask);
        const PreparedDataFile prepared = PrepareDataFile(layout.where);
        ::umask(old);
        EXPECT_TRUE(prepared.problem.ok()) << prepared.problem.reason();
        EXPECT_EQ(ModeOf(layout.where.folder), 0700u);
        // The file's mode is checked only when PrepareDataFile made it; an existing list keeps its
        // own.
        if (!c.listThere) {
            EXPECT_EQ(ModeOf(layout.where.path), 0600u);
        }
    }
}

TEST(PrepareDataFile, AFolderThatCannotBeMadeKeepsTheFormerListInUse) {
    for (const bool hasFormer : {true, false}) {
        Layout layout;
        // A plain file named data stops data/hidenooks from being made.
        test::WriteFile(layout.sandbox.path("data"), "a file where a folder belongs");
        if (hasFormer) test::WriteFile(layout.where.formerPath, kFormer);
        const PreparedDataFile prepared = PrepareDataFile(layout.where);
        EXPECT_FALSE(prepared.problem.ok());
        EXPECT_NE(prepared.problem.reason().find(layout.sandbox.path("data")), std::string::npos)
            << prepared.problem.reason();
        EXPECT_FALSE(prepared.movedIn);
        // The former list stays in use only when there is one; otherwise the path is still the
        // user's, though its folder could not be made.
        EXPECT_EQ(prepared.path, hasFormer ? layout.where.formerPath : layout.where.path);
        if (hasFormer) {
            EXPECT_EQ(test::ReadFile(layout.where.formerPath), kFormer);
        }
    }
}

}  // namespace
}  // namespace hn
