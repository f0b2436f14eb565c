#pragma once

// The program run on a pseudo-terminal, as a user runs it from a shell, without a display.
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <string>
#include <string_view>
#include <vector>

namespace hn::test {

// Everything the terminal shows until the program ends; `answer` is typed once `prompt` is shown,
// or at once, before the program has read anything, when `early`.
inline std::string OnTerminal(const char* program, const QByteArray& prompt,
                              const QByteArray& answer, bool early = false) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        if (!std::string_view(*e).starts_with("DISPLAY=") &&
            !std::string_view(*e).starts_with("WAYLAND_DISPLAY=")) {
            env.emplace_back(*e);
        }
    }
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    char arg0[] = "hidenooks";
    char arg1[] = "--reveal-all";
    char* argv[] = {arg0, arg1, nullptr};

    int terminal = -1;
    const pid_t child = ::forkpty(&terminal, nullptr, nullptr, nullptr);
    if (child == 0) {
        ::execve(program, argv, envp.data());
        ::_exit(127);
    }
    if (child < 0) return "forkpty failed";
    QByteArray shown;
    bool typed = false;
    if (early) {
        typed = true;
        (void)::write(terminal, answer.constData(), static_cast<std::size_t>(answer.size()));
    }
    for (;;) {
        pollfd ready{terminal, POLLIN, 0};
        if (::poll(&ready, 1, 60000) <= 0) break;  // only a hung program gets here
        char buffer[512];
        const ssize_t got = ::read(terminal, buffer, sizeof buffer);
        if (got <= 0) break;  // the program ended and the terminal closed
        shown.append(buffer, got);
        if (!typed && shown.contains(prompt)) {
            typed = true;
            (void)::write(terminal, answer.constData(), static_cast<std::size_t>(answer.size()));
        }
    }
    ::close(terminal);
    int status = 0;
    ::waitpid(child, &status, 0);
    return shown.toStdString() + "[status " +
           std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + "]";
}

}  // namespace hn::test
