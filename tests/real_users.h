#pragma once

// Real user accounts for tests about what one user can do to another: made with useradd when the
// test starts and removed with userdel when it ends, also when it fails. Needs root.
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace hn::test {

struct RealUser {
    std::string name;
    uid_t uid = 0;
    gid_t gid = 0;
    std::string runtime{};  // a private runtime folder, as a login session gives one
};

class RealUsers {
public:
    explicit RealUsers(int count) {
        if (::geteuid() != 0) {
            reason_ = "making real users with useradd needs root";
            return;
        }
        RemoveLeftovers();
        for (int i = 0; i < count; ++i) {
            const std::string name = kPrefix + std::to_string(::getpid()) + "-" + std::to_string(i);
            // Another useradd may hold the account files' lock for a moment.
            if (!Retry("useradd -M -N -s /usr/sbin/nologin " + name)) {
                reason_ = "useradd could not make the user " + name;
                return;
            }
            users_.push_back({name, 0, 0});
            const passwd* entry = ::getpwnam(name.c_str());
            if (entry == nullptr) {
                reason_ = "the new user " + name + " is not found";
                return;
            }
            users_.back().uid = entry->pw_uid;
            users_.back().gid = entry->pw_gid;
            char runtime[] = "/tmp/hn-run-XXXXXX";
            if (::mkdtemp(runtime) == nullptr ||
                ::chown(runtime, entry->pw_uid, entry->pw_gid) != 0) {
                reason_ = "cannot make a runtime folder for " + name;
                return;
            }
            users_.back().runtime = runtime;
        }
    }
    ~RealUsers() {
        for (const RealUser& user : users_) {
            std::error_code ignored;
            if (!user.runtime.empty()) std::filesystem::remove_all(user.runtime, ignored);
            (void)Retry("userdel " + user.name);
        }
    }
    RealUsers(const RealUsers&) = delete;
    RealUsers& operator=(const RealUsers&) = delete;

    bool ready() const { return reason_.empty(); }
    // Why the users could not be made.
    const std::string& reason() const { return reason_; }
    const RealUser& operator[](std::size_t i) const { return users_[i]; }

private:
    static constexpr const char* kPrefix = "hn-sec-";

    // Users of earlier runs that were killed before they could remove them: their process is gone.
    static void RemoveLeftovers() {
        std::vector<std::string> gone;
        ::setpwent();
        while (const passwd* entry = ::getpwent()) {
            const std::string name = entry->pw_name;
            if (name.rfind(kPrefix, 0) != 0) continue;
            char* end = nullptr;
            const long pid = std::strtol(name.c_str() + std::string(kPrefix).size(), &end, 10);
            const bool ours = pid > 0 && *end == '-' && std::strspn(end + 1, "0123456789") > 0 &&
                              end[1 + std::strspn(end + 1, "0123456789")] == '\0';
            if (ours && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) {
                gone.push_back(name);
            }
        }
        ::endpwent();
        for (const std::string& name : gone) (void)Retry("userdel " + name);
    }

    static bool Retry(const std::string& command) {
        const std::string quiet = command + " >/dev/null 2>&1";
        for (int attempt = 0; attempt < 20; ++attempt) {
            if (std::system(quiet.c_str()) == 0) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
        }
        return false;
    }

    std::vector<RealUser> users_;
    std::string reason_;
};

// Runs `work` in a child process that has become `user`, with the user's runtime folder, and
// returns the text it gives back. `code` gets the child's exit status (126 when it could not become
// the user).
inline std::string RunAs(const RealUser& user, const std::function<std::string()>& work,
                         int* code) {
    int ends[2];
    if (::pipe(ends) != 0) return *code = 126, "";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ends[0]);
        if (::setgroups(0, nullptr) != 0 || ::setresgid(user.gid, user.gid, user.gid) != 0 ||
            ::setresuid(user.uid, user.uid, user.uid) != 0) {
            ::_exit(126);
        }
        ::setenv("XDG_RUNTIME_DIR", user.runtime.c_str(), 1);
        const std::string text = work();
        const bool written =
            ::write(ends[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
        ::_exit(written ? 0 : 1);
    }
    ::close(ends[1]);
    std::string text;
    char buffer[512];
    for (ssize_t n; (n = ::read(ends[0], buffer, sizeof buffer)) > 0;) {
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(ends[0]);
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
        return *code = 126, text;
    }
    *code = WEXITSTATUS(status);
    return text;
}

}  // namespace hn::test
