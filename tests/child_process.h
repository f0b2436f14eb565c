#pragma once

// Other processes for tests about changes that meet: news between them over pipes, and children
// that hand back what they found.
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <stdexcept>
#include <string>

namespace hn::test {

// One-way news between processes over a pipe: each Send lets one Wait through.
class Signal {
public:
    Signal() {
        if (::pipe(ends_) != 0) throw std::runtime_error("cannot make a pipe");
    }
    ~Signal() {
        ::close(ends_[0]);
        ::close(ends_[1]);
    }
    Signal(const Signal&) = delete;
    Signal& operator=(const Signal&) = delete;

    void Send() const {
        const char byte = 1;
        while (::write(ends_[1], &byte, 1) < 0 && errno == EINTR) {
        }
    }
    void Wait() const {
        char byte = 0;
        while (::read(ends_[0], &byte, 1) < 0 && errno == EINTR) {
        }
    }
    // True when a Send has come, without waiting for one.
    bool Sent() const {
        pollfd ready{ends_[0], POLLIN, 0};
        return ::poll(&ready, 1, 0) == 1;
    }

private:
    int ends_[2];
};

// A forked process that runs `work`; Finish hands back the text it returned. One that is never
// finished, as when an assertion ends the test, is killed.
class Child {
public:
    explicit Child(const std::function<std::string()>& work) {
        int ends[2];
        if (::pipe(ends) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ends[0]);
            const std::string text = work();
            const bool written =
                ::write(ends[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
            ::_exit(written ? 0 : 1);
        }
        ::close(ends[1]);
        out_ = ends[0];
    }
    ~Child() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (out_ >= 0) ::close(out_);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    std::string Finish() {
        std::string text;
        char buffer[4096];
        for (ssize_t n; out_ >= 0 && (n = ::read(out_, buffer, sizeof buffer)) > 0;) {
            text.append(buffer, static_cast<std::size_t>(n));
        }
        int status = 0;
        const bool ended = pid_ > 0 && ::waitpid(pid_, &status, 0) == pid_;
        pid_ = -1;
        if (!ended || !WIFEXITED(status) || WEXITSTATUS(status) != 0) text += "<ended badly>";
        return text;
    }

private:
    pid_t pid_ = -1;
    int out_ = -1;
};

}  // namespace hn::test
