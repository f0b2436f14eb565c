// The Linux back end against the Windows one: the Windows build's probe runs under Wine on the
// same folders, and Wine's registry gets the same settings as our own store. Wine implements the
// Windows calls for real and reads the attribute word from user.DOSATTRIB, as we do.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "folders/attributes.h"
#include "folders/folder_ops.h"
#include "settings/settings.h"
#include "tests/hex_text.h"
#include "tests/sandbox.h"
#include "tests/settings_env.h"

namespace hn {
namespace {

using hn::test::FromHex;
using hn::test::ToHex;

namespace fs = std::filesystem;

std::string FromEnvironment(const char* name, const char* fallback) {
    const char* value = std::getenv(name);
    // An empty variable counts as unset, so the fallback applies.
    return value && *value ? value : fallback;
}

std::string ShellQuoted(const std::string& text) {
    std::string quoted = "'";
    // Each embedded quote becomes '\'' (close, escaped quote, reopen), so it's becomes 'it'\''s'
    // and the shell passes it as one word.
    for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// The same folder as Wine names it: its Z: drive is the Linux root.
std::string WinePath(std::string path) {
    // For example, /tmp/a becomes Z:\tmp\a.
    for (char& c : path) {
        if (c == '/') c = '\\';
    }
    return "Z:" + path;
}

class WineCrossCheck : public testing::Test {
protected:
    void SetUp() override {
        // The compile-time HN_WINDOWS_BUILD_DIR is only the default; the environment variable of
        // the same name overrides it.
        const std::string build = FromEnvironment("HN_WINDOWS_BUILD_DIR", HN_WINDOWS_BUILD_DIR);
        probe_ = build + "/tests/wine_probe.exe";
        prefix_ = build + "/wine-prefix";
        wine_ = FromEnvironment("HN_WINE", "/usr/lib/wine/wine64");
        // Missing tools skip the fixture's tests instead of failing them, so a Linux-only build
        // still passes.
        if (!fs::exists(probe_)) {
            GTEST_SKIP() << "no Windows build at " << build
                         << " (scripts/windows/test-core.sh makes one); cross checks skipped";
        }
        if (!fs::exists(wine_)) GTEST_SKIP() << "Wine not found at " << wine_ << "; skipped";
    }

    // Runs the Windows probe under Wine; one output line per operation.
    std::vector<std::string> Wine(const std::vector<std::string>& args) const {
        // The command named by HN_WINE_RUN gets the Wine binary, the prefix and the probe, then
        // the operations. Every part is quoted, so paths with spaces stay single arguments.
        std::string command = ShellQuoted(HN_WINE_RUN) + " " + ShellQuoted(wine_) + " " +
                              ShellQuoted(prefix_) + " " + ShellQuoted(probe_);
        for (const auto& arg : args) command += " " + ShellQuoted(arg);
        FILE* pipe = ::popen(command.c_str(), "r");
        if (pipe == nullptr) {
            ADD_FAILURE() << "cannot start " << command;
            return {};
        }
        std::vector<std::string> lines;
        std::string line;
        // Carriage returns are dropped so Windows line endings compare equal to plain text. Text
        // after the last newline is never pushed.
        for (int c; (c = std::fgetc(pipe)) != EOF;) {
            if (c == '\r') continue;
            if (c != '\n') {
                line += static_cast<char>(c);
                continue;
            }
            lines.push_back(line);
            line.clear();
        }
        // A nonzero exit adds a failure but still returns the lines read, so callers' size checks
        // report what came back.
        const int status = ::pclose(pipe);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << command << " ended with status " << status;
        return lines;
    }

    std::string WineGet(const std::string& path) const {
        const auto lines = Wine({"get", WinePath(path)});
        // An empty string when the probe printed nothing, so comparisons fail instead of indexing
        // an empty vector.
        return lines.empty() ? "" : lines.front();
    }

private:
    std::string probe_, prefix_, wine_;
};

TEST_F(WineCrossCheck, AttributeWordsAgreeBothWays) {
    enum Side { kLinux, kWine };
    struct Step {
        Side side;
        std::uint32_t word;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::uint32_t word;  // what both sides read afterwards
    };
    // With the Windows values directory 16, hidden 2 and system 4, a lone hidden flag reads 18 and
    // a lone system flag reads 20. Setting attr::kNormal on a folder reads back as
    // attr::kDirectory.
    const Case cases[] = {
        {"never touched", {}, attr::kDirectory},
        {"hidden on Linux", {{kLinux, kHidingWord}}, kHiddenState},
        {"hidden under Wine", {{kWine, kHidingWord}}, kHiddenState},
        {"hidden on Linux, revealed under Wine",
         {{kLinux, kHidingWord}, {kWine, attr::kNormal}},
         attr::kDirectory},
        {"hidden under Wine, revealed on Linux",
         {{kWine, kHidingWord}, {kLinux, attr::kNormal}},
         attr::kDirectory},
        {"revealed on Linux, hidden again under Wine",
         {{kLinux, kHidingWord}, {kLinux, attr::kNormal}, {kWine, kHidingWord}},
         kHiddenState},
        {"hidden flag alone, set under Wine", {{kWine, attr::kHidden}}, 18},
        {"system flag alone, set on Linux", {{kLinux, attr::kSystem}}, 20},
    };
    test::Sandbox sandbox;
    std::vector<std::string> readAll;
    int n = 0;
    for (const Case& c : cases) {
        // Each case gets its own folder. Its steps run in order, switching sides, so each side
        // must read what the other last wrote.
        const std::string folder = sandbox.path("case" + std::to_string(n++));
        fs::create_directory(folder);
        for (const Step& step : c.steps) {
            if (step.side == kLinux) {
                ASSERT_TRUE(attr::SetFileAttributes(folder, step.word).ok()) << c.name;
            } else {
                const auto out = Wine({"set", WinePath(folder), std::to_string(step.word)});
                ASSERT_EQ(out, std::vector<std::string>{"ok"}) << c.name;
            }
        }
        // All reads go into one Wine run. Its output then holds exactly one line per case, in case
        // order.
        readAll.push_back("get");
        readAll.push_back(WinePath(folder));
    }
    const auto words = Wine(readAll);
    ASSERT_EQ(words.size(), std::size(cases));
    n = 0;
    for (const Case& c : cases) {
        // The counter is reset so the same folder names are rebuilt in the same order.
        const std::string folder = sandbox.path("case" + std::to_string(n));
        EXPECT_EQ(attr::GetFileAttributes(folder), c.word) << c.name << ", read on Linux";
        EXPECT_EQ(words[static_cast<std::size_t>(n)], std::to_string(c.word))
            << c.name << ", read by GetFileAttributesA under Wine";
        // Only the full hiding state counts as hidden; the 18 and 20 cases, with one flag, do not.
        EXPECT_EQ(IsFolderHidden(folder), c.word == kHiddenState) << c.name;
        ++n;
    }
}

// Wine names a folder of another Linux user's as ANONYMOUS LOGON's, which stands in for another
// account's folder on Windows: Create never hides it, though it may make folders inside it, and
// the program never takes it for its own folder.
TEST_F(WineCrossCheck, CreateUnderWineNeverAdoptsAnotherUsersFolder) {
    if (::geteuid() != 0) GTEST_SKIP() << "giving a folder to another user needs root";
    test::Sandbox sandbox;
    const std::string theirs = sandbox.path("theirs");
    const std::string mine = sandbox.path("mine");
    fs::create_directory(theirs);
    fs::create_directory(mine);
    // The folder is handed to a uid and gid other than root's, which Wine reports as another
    // account.
    ASSERT_EQ(::chown(theirs.c_str(), 65534, 65534), 0);
    // One Wine run holds all four operations, so the output must be exactly four lines, in this
    // order.
    const auto out =
        Wine({"create", WinePath(theirs), std::to_string(kHidingWord), "create",
              WinePath(theirs + "/inner"), std::to_string(kHidingWord), "create", WinePath(mine),
              std::to_string(kHidingWord), "make-private", WinePath(theirs)});
    ASSERT_EQ(out.size(), 4u);
    // rfind from position 0 is a prefix test for "fail: ".
    EXPECT_EQ(out[0].rfind("fail: ", 0), 0u) << out[0];
    EXPECT_NE(out[0].find("belongs to NT AUTHORITY\\ANONYMOUS LOGON"), std::string::npos) << out[0];
    // The refused create leaves the folder's word untouched, with no hiding bits.
    EXPECT_EQ(attr::GetFileAttributes(theirs), attr::kDirectory);
    EXPECT_EQ(out[1], "ok");
    // A new folder inside the other user's folder is still made and hidden, since only that last
    // level has to be the test's own.
    EXPECT_EQ(attr::GetFileAttributes(theirs + "/inner"), kHiddenState);
    EXPECT_EQ(out[2], "ok");
    EXPECT_EQ(attr::GetFileAttributes(mine), kHiddenState);
    // Nor is it taken as the program's own folder.
    EXPECT_EQ(out[3].rfind("fail: ", 0), 0u) << out[3];
}

TEST_F(WineCrossCheck, WritesUnderWineOnlyTheUsersOwnFiles) {
    if (::geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
    test::Sandbox sandbox;
    const std::string theirs = sandbox.path("theirs.mhn");
    const std::string mine = sandbox.path("mine.mhn");
    test::WriteFile(theirs, "old");
    test::WriteFile(mine, "old");
    ASSERT_EQ(::chown(theirs.c_str(), 65534, 65534), 0);
    const auto out = Wine(
        {"write-file", WinePath(theirs), ToHex("new"), "write-file", WinePath(mine), ToHex("new")});
    ASSERT_EQ(out.size(), 2u);
    EXPECT_NE(out[0].find("belongs to NT AUTHORITY\\ANONYMOUS LOGON"), std::string::npos) << out[0];
    // The refused write leaves the other user's file content as it was.
    EXPECT_EQ(test::ReadFile(theirs), "old");
    EXPECT_EQ(out[1], "ok");
    EXPECT_EQ(test::ReadFile(mine), "new");
}

TEST_F(WineCrossCheck, MissingPathsFailOnBothSides) {
    test::Sandbox sandbox;
    const std::string gone = sandbox.path("gone");
    // A missing path reads as attr::kInvalid under both back ends.
    EXPECT_EQ(WineGet(gone), std::to_string(attr::kInvalid));
    EXPECT_EQ(attr::GetFileAttributes(gone), attr::kInvalid);
}

TEST_F(WineCrossCheck, RegistryEdgeCasesReadTheSame) {
    struct Case {
        const char* name;
        std::string written;
        std::string read;  // through the 255-byte buffer, on both sides
    };
    const Case cases[] = {
        {"plain", "secret", "secret"},
        {"empty", "", ""},
        {"leading spaces", "   lead", "lead"},
        {"trailing spaces", "trail   ", "trail   "},
        {"leading and trailing spaces", "  both  ", "both  "},
        {"only spaces", "     ", ""},
        {"high bytes", "\x80\xa0\xe9\xfe\xff", "\x80\xa0\xe9\xfe\xff"},
        {"254 characters", std::string(253, 'x') + "y", std::string(253, 'x') + "y"},
        {"256 characters", std::string(256, 'x'), ""},
    };
    test::SettingsSandbox settings;
    const std::string& section = settings.section();

    std::vector<std::string> script;
    for (const Case& c : cases) {
        ASSERT_TRUE(WriteSetting(section, c.name, c.written, false).ok()) << c.name;
        // Each case is written on Linux and then again under Wine with the same hex text. The
        // reads below then check Wine's write against both readers.
        script.insert(script.end(), {"write", section, c.name, ToHex(c.written)});
    }
    for (const Case& c : cases) script.insert(script.end(), {"read", section, c.name});
    script.insert(script.end(), {"read", section, "never written"});
    script.insert(script.end(), {"read", section + "Missing", "Password"});
    // Wine prints one line per operation; writes answer "ok".
    const auto out = Wine(script);
    // One "ok" per write, one line per case read, and two for the missing value and key.
    ASSERT_EQ(out.size(), 2 * std::size(cases) + 2);

    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(out[i], "ok") << c.name << ", written under Wine";
        EXPECT_EQ(ReadSetting(section, c.name, false), c.read) << c.name << ", read on Linux";
        // substr(1) drops the leading "=" before decoding the hex.
        EXPECT_EQ(FromHex(out[std::size(cases) + i].substr(1)), c.read)
            << c.name << ", read under Wine";
    }
    EXPECT_EQ(ReadSetting(section, "never written", false), "");
    // A missing value and a missing key both print "=" with nothing after, the same empty string
    // Linux returns.
    EXPECT_EQ(out[2 * std::size(cases)], "=") << "missing value, under Wine";
    EXPECT_EQ(ReadSetting(section + "Missing", "Password", false), "");
    EXPECT_EQ(out[2 * std::size(cases) + 1], "=") << "missing key, under Wine";
}

// Wine's RegSetValueExA keeps a NUL after the 255 characters, so the query finds no room for it
// and the read is empty; Windows' registry drops the last character, as our store does.
TEST_F(WineCrossCheck, A255CharacterValueIsTheKnownDifference) {
    test::SettingsSandbox settings;
    // This is 255 characters: the Linux store drops the final y, while Wine's read comes back
    // empty.
    const std::string text = std::string(254, 'x') + "y";
    ASSERT_TRUE(WriteSetting(settings.section(), "v", text, false).ok());
    EXPECT_EQ(ReadSetting(settings.section(), "v", false), std::string(254, 'x'));
    const auto out =
        Wine({"write", settings.section(), "v", ToHex(text), "read", settings.section(), "v"});
    EXPECT_EQ(out, (std::vector<std::string>{"ok", "="}));
}

TEST_F(WineCrossCheck, ScrambledPasswordsStoreTheSameBytes) {
    test::SettingsSandbox settings;
    const std::string& section = settings.section();
    const std::string password = "Quiet Hollow 42";
    ASSERT_TRUE(WriteSetting(section, "Password", password, true).ok());
    const auto out = Wine({"write-scrambled", section, "Password", ToHex(password), "read", section,
                           "Password", "read-unscrambled", section, "Password"});
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0], "ok");
    // Wine's plain read must equal the Linux store's plain read byte for byte, so both sides
    // scramble alike. out[2] then proves Wine can unscramble it.
    EXPECT_EQ(out[1], "=" + ToHex(ReadSetting(section, "Password", false)));
    EXPECT_EQ(FromHex(out[2].substr(1)), password);
    EXPECT_EQ(ReadSetting(section, "Password", true), password);
}

}  // namespace
}  // namespace hn
