// Hiding a folder clears it from GTK's and KIO's recent files, the thumbnail cache and KDE's
// RecentDocuments: exactly the entries in that folder, every other byte kept, and nothing that
// cannot be read, or that is not the user's own, touched.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/folder_list.h"
#include "app/recent_cleaning.h"
#include "folders/folder_ops.h"
#include "folders/recent_places.h"
#include "tests/sandbox.h"

// Counts every path resolved in this process: the cleaning must act on what the hide reached, and
// a path resolved later may lead somewhere else by then.
std::atomic<int> resolvedPaths{0};
extern "C" char* realpath(const char* path, char* resolved) noexcept {
    ++resolvedPaths;
    using Real = char* (*)(const char*, char*);
    static const Real real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "realpath"));
    return real(path, resolved);
}

namespace hn::test {
namespace {

namespace fs = std::filesystem;

// Each entry of the recent lists, by the URI it names, and whether hiding "Secret" removes it.
struct Case {
    const char* what;
    std::string uri;  // after "file://" and the files' folder; "!" starts a whole URI
    bool gone;
};
const std::vector<Case> kCases = {
    {"a file in Secret", "/Secret/a.txt", true},
    {"a file deeper in Secret", "/Secret/sub/b.png", true},
    {"a percent-encoded name", "/Secret/caf%C3%A9%20menu.pdf", true},
    {"an escaped ampersand", "/Secret/a&amp;b.txt", true},
    {"an encoded letter of the folder", "/%53ecret/c.txt", true},
    {"Secret itself", "/Secret", true},
    {"Secret with a separator", "/Secret/", true},
    {"a doubled separator", "//Secret//d.txt", true},
    {"a folder that begins like it", "/Secret2/a.txt", false},
    {"a file named like it", "/Secret.txt", false},
    {"another folder", "/Other/a.txt", false},
    {"an encoded separator after a longer name", "/Secret2%2Fa.txt", false},
    {"a broken escape", "/Secret/%zz.txt", false},
    {"another machine", "!file://elsewhere{}/Secret/a.txt", false},
    {"another scheme", "!sftp://host{}/Secret/a.txt", false},
};

std::string Bookmark(const std::string& href, int n) {
    const std::string when = "2026-12-0" + std::to_string(n % 9 + 1) + "T10:00:00.000000Z";
    return "  <bookmark href=\"" + href + "\" added=\"" + when + "\" modified=\"" + when +
           "\" visited=\"" + when +
           "\">\n"
           "    <info>\n"
           "      <metadata owner=\"http://freedesktop.org\">\n"
           "        <mime:mime-type type=\"text/plain\"/>\n"
           "        <bookmark:applications>\n"
           "          <bookmark:application name=\"gedit\" exec=\"&apos;gedit %u&apos;\" "
           "modified=\"" +
           when +
           "\" count=\"1\"/>\n"
           "        </bookmark:applications>\n"
           "      </metadata>\n"
           "    </info>\n"
           "  </bookmark>\n";
}

std::string Xbel(const std::vector<std::string>& bookmarks) {
    std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<xbel version=\"1.0\"\n"
        "      xmlns:bookmark=\"http://www.freedesktop.org/standards/desktop-bookmarks\"\n"
        "      xmlns:mime=\"http://www.freedesktop.org/standards/shared-mime-info\"\n"
        ">\n";
    for (const std::string& b : bookmarks) text += b;
    return text + "</xbel>";
}

std::string Chunk(const std::string& type, const std::string& data) {
    std::string out;
    for (int shift = 24; shift >= 0; shift -= 8) {
        out += static_cast<char>((data.size() >> shift) & 0xff);
    }
    return out + type + data + std::string(4, '\0');
}

std::string Png(const std::string& uri) {
    return std::string("\x89PNG\r\n\x1a\n", 8) + Chunk("IHDR", std::string(13, '\1')) +
           Chunk("tEXt", std::string("Thumb::MTime\0") + "1700000000") +
           Chunk("tEXt", std::string("Thumb::URI", 10) + '\0' + uri) +
           Chunk("IDAT", std::string(2000, 'x')) + Chunk("IEND", "");
}

class RecentPlacesTest : public ::testing::Test {
protected:
    RecentPlacesTest() {
        places_.home = sandbox_.path("home");
        places_.data = sandbox_.path("data");
        places_.cache = sandbox_.path("cache");
        files_ = sandbox_.path("files");
        for (const char* folder :
             {"data/RecentDocuments", "cache/thumbnails/normal", "cache/thumbnails/large",
              "cache/thumbnails/fail/gnome-x", "files/Secret", "home"}) {
            fs::create_directories(sandbox_.path(folder));
        }
    }

    std::string Uri(const Case& c) const {
        if (c.uri[0] != '!') return "file://" + files_ + c.uri;
        std::string uri = c.uri.substr(1);
        return uri.replace(uri.find("{}"), 2, files_);
    }
    std::string Xml(const Case& c) const { return Uri(c); }
    std::string Raw(const Case& c) const {
        std::string uri = Uri(c);
        const auto amp = uri.find("&amp;");
        return amp == std::string::npos ? uri : uri.replace(amp, 5, "&");
    }
    std::string XbelPath() const { return places_.data + "/recently-used.xbel"; }

    recent::Cleaned Forget(const std::string& folder = "/Secret",
                           std::function<bool(const std::string&)> hidden = nullptr) {
        recent::FolderMatcher matcher({{files_ + folder, !hidden}}, hidden);
        return recent::Forget(matcher, places_);
    }

    Sandbox sandbox_;
    recent::Places places_;
    std::string files_;
};

std::string Problems(const recent::Cleaned& cleaned) {
    std::string text;
    for (const std::string& p : cleaned.problems) text += p + "\n";
    return text;
}

TEST_F(RecentPlacesTest, OnlyTheFoldersEntriesGoFromEveryList) {
    std::vector<std::string> all, kept;
    std::map<std::string, std::pair<std::string, bool>> files;  // path -> bytes, gone
    int n = 0;
    for (const Case& c : kCases) {
        all.push_back(Bookmark(Xml(c), n));
        if (!c.gone) kept.push_back(all.back());
        const std::string id = std::to_string(n++);
        const char* size = n % 3 == 0 ? "large" : n % 3 == 1 ? "normal" : "fail/gnome-x";
        files[places_.cache + "/thumbnails/" + size + "/" + id + ".png"] = {Png(Raw(c)), c.gone};
        files[places_.data + "/RecentDocuments/" + id + ".desktop"] = {
            "[Desktop Entry]\nName=" + id + "\nType=Link\nURL[$e]=" + Raw(c) + "\n", c.gone};
    }
    // KDE writes the home folder as $HOME, escapes '$' as "$$", and may store a bare path.
    fs::create_directories(places_.home + "/Secret");
    files[places_.data + "/RecentDocuments/kde-home.desktop"] = {
        "[Desktop Entry]\nIcon=text-plain\nURL[$e]=file://$HOME/Secret/x.txt\n", false};
    files[places_.data + "/RecentDocuments/kde-path.desktop"] = {
        "[Desktop Entry]\nURL=" + files_ + "/Secret/y.txt\n", true};
    files[places_.data + "/RecentDocuments/kde-dollar.desktop"] = {
        "[Desktop Entry]\nURL[$e]=" + files_ + "/Secret$$2/y.txt\n", false};
    files[places_.data + "/RecentDocuments/other-group.desktop"] = {
        "[Desktop Entry]\nName=z\n[Other]\nURL=" + files_ + "/Secret/z.txt\n", false};
    files[places_.cache + "/thumbnails/normal/not-a-png.png"] = {"file://" + files_ + "/Secret",
                                                                 false};
    for (const auto& [path, file] : files) WriteFile(path, file.first);
    WriteFile(XbelPath(), Xbel(all));
    ::chmod(XbelPath().c_str(), 0644);

    const recent::Cleaned cleaned = Forget();
    EXPECT_TRUE(cleaned.problems.empty()) << Problems(cleaned);
    EXPECT_EQ(ReadFile(XbelPath()), Xbel(kept));
    std::size_t gone = all.size() - kept.size();
    for (const auto& [path, file] : files) {
        EXPECT_EQ(fs::exists(path), !file.second) << path;
        if (!file.second) {
            EXPECT_EQ(ReadFile(path), file.first) << path;
        }
        gone += file.second ? 1 : 0;
    }
    EXPECT_EQ(cleaned.removed, gone);
    struct stat st {};
    ASSERT_EQ(::stat(XbelPath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_FALSE(fs::exists(XbelPath() + ".lock"));

    // $HOME stands for the home folder: hiding the folder there clears the entry written so.
    places_.home = sandbox_.path("home");
    recent::FolderMatcher home({{places_.home + "/Secret", true}}, nullptr);
    EXPECT_EQ(recent::Forget(home, places_).removed, 1u);
    EXPECT_FALSE(fs::exists(places_.data + "/RecentDocuments/kde-home.desktop"));
}

// A file that cannot be read as a whole is left byte for byte; the other lists are still cleaned.
TEST_F(RecentPlacesTest, AnUnreadableXbelIsLeftAsItIs) {
    const Case& secret = kCases[0];
    const std::string whole = Xbel({Bookmark(Xml(secret), 0), Bookmark(Xml(kCases[10]), 1)});
    const std::string thumbnail = places_.cache + "/thumbnails/normal/a.png";
    for (const std::string& bad :
         {whole.substr(0, whole.size() / 2), whole.substr(0, whole.size() - 3),
          std::string(whole).replace(whole.find("</info>"), 7, "</inf>"),
          std::string(whole).replace(whole.find("added="), 6, "added "), whole + "<bookmark/>",
          std::string("garbage"), std::string()}) {
        WriteFile(XbelPath(), bad);
        WriteFile(thumbnail, Png(Raw(secret)));
        const recent::Cleaned cleaned = Forget();
        EXPECT_EQ(ReadFile(XbelPath()), bad);
        EXPECT_FALSE(fs::exists(thumbnail)) << bad;
        EXPECT_EQ(cleaned.removed, 1u);
        EXPECT_EQ(cleaned.problems.size(), 1u) << Problems(cleaned);
    }
}

// The folder counts only while it is hidden, and is asked once however many entries lie in it.
TEST_F(RecentPlacesTest, AFolderNoLongerHiddenKeepsItsEntries) {
    const std::string xbel = Xbel({Bookmark(Xml(kCases[0]), 0), Bookmark(Xml(kCases[1]), 1)});
    WriteFile(XbelPath(), xbel);
    WriteFile(places_.cache + "/thumbnails/normal/a.png", Png(Raw(kCases[0])));
    int asked = 0;
    const recent::Cleaned cleaned = Forget("/Secret", [&](const std::string& folder) {
        EXPECT_EQ(folder, files_ + "/Secret");
        ++asked;
        return false;
    });
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(cleaned.removed, 0u);
    EXPECT_EQ(ReadFile(XbelPath()), xbel);
    EXPECT_TRUE(fs::exists(places_.cache + "/thumbnails/normal/a.png"));
}

// Another name of a file, a link among the thumbnails, a file of another user, and a way to the
// lists through another user's link: none is followed or removed.
TEST_F(RecentPlacesTest, WhatIsNotTheUsersOwnIsLeftAlone) {
    const std::string elsewhere = sandbox_.path("elsewhere");
    fs::create_directories(elsewhere);
    const std::string png = Png(Raw(kCases[0]));
    WriteFile(elsewhere + "/target.png", png);
    fs::create_symlink(elsewhere + "/target.png", places_.cache + "/thumbnails/normal/link.png");
    fs::create_hard_link(elsewhere + "/target.png", places_.cache + "/thumbnails/large/hard.png");
    const std::string xbel = Xbel({Bookmark(Xml(kCases[0]), 0)});
    WriteFile(XbelPath(), xbel);
    fs::create_hard_link(XbelPath(), elsewhere + "/xbel-too");

    recent::Cleaned cleaned = Forget();
    EXPECT_EQ(cleaned.removed, 0u);
    EXPECT_EQ(ReadFile(XbelPath()), xbel);
    EXPECT_TRUE(fs::is_symlink(places_.cache + "/thumbnails/normal/link.png"));
    EXPECT_EQ(ReadFile(places_.cache + "/thumbnails/large/hard.png"), png);
    EXPECT_EQ(cleaned.problems.size(), 2u) << Problems(cleaned);  // both names refused, said why

    if (::geteuid() != 0) GTEST_SKIP() << "files of another user need root";
    constexpr uid_t kOther = 54321;
    fs::remove(elsewhere + "/xbel-too");
    const std::string theirs = places_.cache + "/thumbnails/normal/theirs.png";
    WriteFile(theirs, png);
    ASSERT_EQ(::lchown(theirs.c_str(), kOther, kOther), 0);
    const std::string real = places_.data;
    places_.data = sandbox_.path("their-link");
    fs::create_symlink(real, places_.data);
    ASSERT_EQ(::lchown(places_.data.c_str(), kOther, kOther), 0);
    cleaned = Forget();
    EXPECT_EQ(ReadFile(real + "/recently-used.xbel"), xbel);
    EXPECT_EQ(ReadFile(theirs), png);
    EXPECT_NE(Problems(cleaned).find("their-link"), std::string::npos) << Problems(cleaned);
}

// KIO's lock: held by a live process it is waited for and then given up; left by a dead one it
// is taken over, and removed afterwards.
TEST_F(RecentPlacesTest, KiosLockIsHonoured) {
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    const std::string xbel = Xbel({Bookmark(Xml(kCases[0]), 0), Bookmark(Xml(kCases[10]), 1)});
    WriteFile(XbelPath(), xbel);
    const std::string lock = XbelPath() + ".lock";
    WriteFile(lock, std::to_string(::getpid()) + "\nkate\n" + host + "\n");
    recent::Cleaned cleaned = Forget();
    EXPECT_EQ(ReadFile(XbelPath()), xbel);
    EXPECT_NE(Problems(cleaned).find("locked"), std::string::npos) << Problems(cleaned);

    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    WriteFile(lock, std::to_string(child) + "\nkate\n" + host + "\n");
    cleaned = Forget();
    EXPECT_TRUE(cleaned.problems.empty()) << Problems(cleaned);
    EXPECT_EQ(ReadFile(XbelPath()), Xbel({Bookmark(Xml(kCases[10]), 1)}));
    EXPECT_FALSE(fs::exists(lock));
}

// A folder hidden through a link of the user's is matched by both paths its hide's walk took, and
// neither is resolved again.
TEST_F(RecentPlacesTest, AFolderIsMatchedByThePathsItsHideReached) {
    fs::create_directory_symlink(files_, sandbox_.path("via"));
    WriteFile(places_.cache + "/thumbnails/normal/a.png", Png(Raw(kCases[0])));
    const std::string folder = sandbox_.path("via") + "/Secret/";
    attr::Reached reached;
    ASSERT_TRUE(MakeFolderInvisible(folder, &reached).ok());
    EXPECT_EQ(reached.path, files_ + "/Secret");
    resolvedPaths = 0;
    recent::FolderMatcher matcher({{folder, true, reached}}, nullptr);
    EXPECT_EQ(recent::Forget(matcher, places_).removed, 1u);
    EXPECT_EQ(resolvedPaths, 0);
}

// The folder just hidden is swapped for a link to another folder before the cleaning runs (another
// user of a shared folder can do this): nothing of the folder it now leads to goes.
TEST_F(RecentPlacesTest, AFolderSwappedAfterItsHideLeavesWhereItNowLeadsAlone) {
    const std::string documents = sandbox_.path("Documents");
    fs::create_directories(documents);
    const std::string thumbnail = places_.cache + "/thumbnails/normal/doc.png";
    WriteFile(thumbnail, Png("file://" + documents + "/letter.odt"));
    const std::string xbel = Xbel({Bookmark("file://" + documents + "/letter.odt", 0)});
    WriteFile(XbelPath(), xbel);
    const std::string folder = files_ + "/Secret";
    attr::Reached reached;
    ASSERT_TRUE(MakeFolderInvisible(folder, &reached).ok());
    fs::rename(folder, files_ + "/Secret.old");
    fs::create_directory_symlink(documents, folder);
    resolvedPaths = 0;
    const std::string before = ReadFile(thumbnail);
    recent::FolderMatcher matcher({{folder, true, reached}}, nullptr);
    const recent::Cleaned cleaned = recent::Forget(matcher, places_);
    EXPECT_EQ(cleaned.removed, 0u);
    EXPECT_EQ(ReadFile(thumbnail), before);
    EXPECT_EQ(ReadFile(XbelPath()), xbel);
    EXPECT_EQ(resolvedPaths, 0);
}

// Each command that hides a folder clears it; revealing one clears nothing. The program's cleaner
// is started once the list is open, as the windows start it, on this test's own places.
TEST_F(RecentPlacesTest, EveryCommandThatHidesAFolderClearsIt) {
    ::setenv("HOME", places_.home.c_str(), 1);
    ::setenv("XDG_DATA_HOME", places_.data.c_str(), 1);
    ::setenv("XDG_CACHE_HOME", places_.cache.c_str(), 1);
    FolderList list(sandbox_.path("Hn.mhn"));
    ASSERT_TRUE(list.Open().ok());
    for (const char* name : {"Added", "Hidden", "Revealed"}) {
        fs::create_directories(files_ + "/" + name);
    }
    const auto thumbnail = [&](const std::string& folder) {
        const std::string path = places_.cache + "/thumbnails/normal/" + folder + ".png";
        WriteFile(path, Png("file://" + files_ + "/" + folder + "/photo.jpg"));
        return path;
    };
    const std::string added = thumbnail("Added"), created = thumbnail("Created"),
                      hidden = thumbnail("Hidden"), revealed = thumbnail("Revealed");
    StartRecentCleaning(list.Shared());

    EXPECT_TRUE(list.AddExistingFolder(files_ + "/Added", [] { return "a"; }).hidden.ok());
    EXPECT_TRUE(list.CreateHiddenFolder(files_ + "/Created/", "c").made.ok());
    EXPECT_TRUE(FolderList::MakeInvisible(files_ + "/Hidden").ok());
    EXPECT_TRUE(FolderList::MakeVisible(files_ + "/Revealed").ok());
    ASSERT_TRUE(RecentCleaningDone(std::chrono::seconds(60)));
    EXPECT_FALSE(fs::exists(added));
    EXPECT_FALSE(fs::exists(created));
    EXPECT_FALSE(fs::exists(hidden));
    EXPECT_TRUE(fs::exists(revealed));
}

}  // namespace
}  // namespace hn::test
