#pragma once

// A machine with two real users for tests about what one can do to the other: the victim's files
// as they stand, the folders and links each owns, and the program run as the victim.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <thread>

#include "tests/child_process.h"
#include "tests/real_users.h"
#include "tests/sandbox.h"

namespace hn::test {

namespace fs = std::filesystem;

// Everything under a folder as it stands: each entry's kind, bytes, inode, link count and word.
struct Seen {
    mode_t type;
    std::string bytes;
    ino_t inode;
    nlink_t links;
    std::string word;
    bool operator==(const Seen&) const = default;
};

inline std::map<std::string, Seen> Snapshot(const std::string& folder) {
    std::map<std::string, Seen> seen;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string path = entry.path().string();
        struct stat st {};
        ::lstat(path.c_str(), &st);
        char word[64] = {};
        const ssize_t size = ::lgetxattr(path.c_str(), "user.DOSATTRIB", word, sizeof word);
        seen[path] = {st.st_mode & S_IFMT, S_ISREG(st.st_mode) ? ReadFile(path) : "", st.st_ino,
                      st.st_nlink, size > 0 ? std::string(word, size) : ""};
    }
    return seen;
}

// The machine the cases run on: the victim's home, and another user beside him.
struct Scene {
    const RealUser& victim;
    const RealUser& other;
    std::string home;
    std::string shared;  // the folder the case plants in

    void Own(const std::string& path, const RealUser& user) const {
        ASSERT_EQ(::lchown(path.c_str(), user.uid, user.gid), 0) << path;
    }
    // A folder of `owner` with `mode`.
    void Folder(const std::string& path, const RealUser& owner, mode_t mode) const {
        fs::create_directories(path);
        Own(path, owner);
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    }
    void Link(const std::string& target, const std::string& link, const RealUser& owner) const {
        fs::create_symlink(target, link);
        Own(link, owner);
    }
    // The shared folder, holding the victim's folder `b`; a set-group-id one is the victim's
    // group's, which the other user is in too.
    void Shared(const RealUser& owner, mode_t mode) const {
        Folder(shared, owner, mode);
        if (mode & S_ISGID) {
            ASSERT_EQ(::chown(shared.c_str(), owner.uid, victim.gid), 0);
            ASSERT_EQ(::chmod(shared.c_str(), mode), 0);
        }
        Folder(shared + "/b", victim, 0755);
    }
    // A `.hidden` of the other user's own, that anyone may write.
    void PlantedList(const char* bytes) const {
        WriteFile(shared + "/.hidden", bytes);
        Own(shared + "/.hidden", other);
        ASSERT_EQ(::chmod((shared + "/.hidden").c_str(), 0666), 0);
    }
};

inline std::string Word(const std::string& path) {
    char word[64] = {};
    const ssize_t size = ::getxattr(path.c_str(), "user.DOSATTRIB", word, sizeof word);
    return size > 0 ? std::string(word, static_cast<std::size_t>(size)) : "";
}

inline const RealUser kRoot{"root", 0, 0};

inline std::string Expand(const char* path, const Scene& scene) {
    const std::string text = path;
    if (text[0] == '~') return scene.home + text.substr(1);
    return scene.shared + text.substr(1);
}

// Why `text` is not safe to print, or nothing: a line of three fields, and no control character.
inline std::string Unsafe(const std::string& text) {
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (std::count(line.begin(), line.end(), '\t') != 2) return "not three fields: " + line;
        for (std::size_t i = 0; i < line.size(); ++i) {
            const auto byte = static_cast<unsigned char>(line[i]);
            const bool c1 = byte == 0xC2 && i + 1 < line.size() &&
                            static_cast<unsigned char>(line[i + 1]) < 0xA0;
            if ((byte < 0x20 && byte != '\t') || byte == 0x7F || c1) return "raw: " + line;
        }
    }
    return text.empty() ? "nothing listed" : "";
}

// The program run by the victim with `option`: its output when it ends with `status`, else why not.
inline std::string RunProgram(const Scene& s, const std::string& program, const char* option,
                              int status) {
    const std::string run = fs::path(program).parent_path() / "run";
    const std::string command = "env -i PATH=/usr/bin:/bin HOME='" + s.home + "' XDG_DATA_HOME='" +
                                s.shared + "/data' XDG_CONFIG_HOME='" + s.shared +
                                "/config' XDG_RUNTIME_DIR='" + run + "' '" + program + "' " +
                                option + " </dev/null 2>&1";
    FILE* out = ::popen(command.c_str(), "r");
    if (!out) return "cannot run " + program;
    std::string text;
    char buffer[512];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, out)) > 0;)
        text.append(buffer, n);
    const int ended = ::pclose(out);
    if (WIFEXITED(ended) && WEXITSTATUS(ended) == status) return text;
    return "status " + std::to_string(WEXITSTATUS(ended)) + ", not " + std::to_string(status) +
           ": " + text;
}

// The other user holds flock(LOCK_EX) on `folder` until the returned news is sent.
inline std::thread Hold(const Scene& s, const std::string& folder, const Signal& held,
                        const Signal& letGo) {
    return std::thread([&s, folder, &held, &letGo] {
        int code = 0;
        const std::string said = RunAs(
            s.other,
            [&] {
                const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
                if (fd < 0 || ::flock(fd, LOCK_EX) != 0) return std::string("cannot hold");
                held.Send();
                letGo.Wait();
                return std::string();
            },
            &code);
        EXPECT_EQ(said, "");
        held.Send();  // in case the other user never got there
    });
}

}  // namespace hn::test
