// Which paths a hidden folder covers, and the one background worker that clears them: requests
// made while it works are gathered into its next round, and nobody waits for it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <vector>

#include "app/recent_cleaning.h"
#include "common/platform_files.h"
#include "folders/recent_places.h"
#include "tests/gate.h"

namespace hn::test {
namespace {

using namespace std::chrono_literals;

// An absolute path of this platform: "/base/a/b" or "C:\base\a\b".
std::string Path(const std::string& relative) {
    const char s = PathSeparator();
    std::string path = s == '/' ? "/base/" : "C:\\base\\";
    for (const char c : relative) path += c == '/' ? s : c;
    return path;
}

TEST(FolderMatcherTest, AFolderCoversItselfAndWhatLiesUnderIt) {
    const struct {
        const char* folder;
        const char* path;
        bool covered;
    } cases[] = {
        {"Secret", "Secret", true},
        {"Secret", "Secret/a.txt", true},
        {"Secret", "Secret/deep/er/a.txt", true},
        {"Secret/", "Secret/a.txt", true},
        {"Secret", "Secret//a.txt", true},
        {"Secret", "Secret2/a.txt", false},
        {"Secret", "Secret.txt", false},
        {"Secret", "Secre", false},
        {"Secret", "Other/Secret/a.txt", false},
        {"Secret/inner", "Secret/a.txt", false},
        {"a b", "a b/c", true},
    };
    for (const auto& c : cases) {
        recent::FolderMatcher matcher({{Path(c.folder), true}}, nullptr);
        EXPECT_EQ(matcher.Covers(Path(c.path)), c.covered) << c.folder << " / " << c.path;
    }
    // A root or a relative path would cover everything or nothing: it covers nothing.
    const std::string root = PathSeparator() == '/' ? "/" : "C:\\";
    recent::FolderMatcher roots({{root, true}, {"relative", true}}, nullptr);
    EXPECT_TRUE(roots.empty());
    EXPECT_FALSE(roots.Covers(Path("a")));
}

// One round at a time; what is asked meanwhile waits for the next, gathered into one.
TEST(RecentCleanerTest, RequestsMadeDuringARoundAreGatheredIntoTheNext) {
    Gate gate;
    std::mutex mutex;
    std::vector<RecentCleaner::Round> rounds;
    RecentCleaner cleaner([&](const RecentCleaner::Round& round) {
        {
            const std::lock_guard lock(mutex);
            rounds.push_back(round);
        }
        gate.Wait();
        return std::vector<std::string>{"problem " + round.begin()->first};
    });
    const auto asked = [](const char* path) { return recent::Folder(path, false); };
    const auto hidden = [](const char* path) { return recent::Folder(path, true); };
    cleaner.Forget({asked("a")});
    cleaner.Forget({hidden("b")});
    cleaner.Forget({asked("c"), asked("b")});
    cleaner.Forget({hidden("c")});
    EXPECT_FALSE(cleaner.WaitIdle(0ms));
    gate.Open();
    ASSERT_TRUE(cleaner.WaitIdle(60s));
    const std::lock_guard lock(mutex);
    ASSERT_GE(rounds.size(), 1u);
    ASSERT_LE(rounds.size(), 2u);
    std::map<std::string, bool> all;
    for (const auto& round : rounds) {
        for (const auto& [path, folder] : round) all[path] = all[path] || folder.justHidden;
    }
    // A folder just hidden is not asked again, whatever else was asked of it.
    EXPECT_EQ(all, (std::map<std::string, bool>{{"a", false}, {"b", true}, {"c", true}}));
    EXPECT_EQ(cleaner.Problems().size(), rounds.size());
}

// The cleaner's owner never waits for a round under way, and the round still ends well.
TEST(RecentCleanerTest, ItsOwnerDoesNotWaitForIt) {
    Gate gate, ended;
    std::atomic<int> runs{0};
    {
        RecentCleaner cleaner([&](const RecentCleaner::Round&) {
            gate.Wait();
            ++runs;
            ended.Open();
            return std::vector<std::string>{};
        });
        cleaner.Forget({recent::Folder("a")});
    }
    gate.Open();
    ended.Wait();
    EXPECT_EQ(runs.load(), 1);
}

}  // namespace
}  // namespace hn::test
