#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "ui/console.h"

namespace hn::ui::console {
namespace {

void WriteAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t written = ::write(fd, text.data(), text.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;
        text.remove_prefix(static_cast<std::size_t>(written));
    }
}

// The terminal's settings while echo is off, put back by a signal that ends the program there.
termios saved{};
constexpr int kEnding[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
struct sigaction previous[sizeof kEnding / sizeof kEnding[0]];

extern "C" void PutBackAndEnd(int signal) {
    (void)::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    ::signal(signal, SIG_DFL);
    (void)::raise(signal);
}

// Turns echo off for the life of the object. The line end typed is still shown. Nothing typed is
// flushed away: a password typed before the prompt shows is still read.
class EchoOff {
public:
    EchoOff() {
        if (::tcgetattr(STDIN_FILENO, &saved) != 0) return;
        struct sigaction put {};
        put.sa_handler = PutBackAndEnd;
        sigemptyset(&put.sa_mask);
        for (std::size_t i = 0; i < std::size(kEnding); ++i) {
            ::sigaction(kEnding[i], &put, &previous[i]);
        }
        termios quiet = saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK);
        quiet.c_lflag |= ECHONL;
        on_ = ::tcsetattr(STDIN_FILENO, TCSANOW, &quiet) == 0;
    }
    ~EchoOff() {
        if (on_) (void)::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
        for (std::size_t i = 0; i < std::size(kEnding); ++i) {
            ::sigaction(kEnding[i], &previous[i], nullptr);
        }
    }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;

private:
    bool on_ = false;
};

// One byte at a time, so that nothing after the line is taken from a shared input.
std::optional<std::string> ReadLine() {
    std::string line;
    line.reserve(256);  // no copies of a password left behind by growing
    for (;;) {
        char c = 0;
        const ssize_t got = ::read(STDIN_FILENO, &c, 1);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            if (line.empty()) return std::nullopt;
            break;
        }
        if (c == '\n') break;
        line += c;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

}  // namespace

bool Reachable() { return true; }

void Out(std::string_view text) { WriteAll(STDOUT_FILENO, text); }

void Err(std::string_view text) { WriteAll(STDERR_FILENO, text); }

void Alert(std::string_view text) { Err(text); }

std::optional<std::string> ReadSecretLine(std::string_view prompt) {
    if (!::isatty(STDIN_FILENO)) return ReadLine();
    // Echo goes off before the prompt shows: what is typed once it shows is not echoed.
    const EchoOff quiet;
    Err(prompt);
    return ReadLine();
}

}  // namespace hn::ui::console
