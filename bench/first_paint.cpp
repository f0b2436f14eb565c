// Times programs from outside, on an X server: from exec to the first drawing into a window with a
// given title. Two programs run alternately, so that both meet the same load; the medians, their
// spread and their ratio are printed.
// Usage: hn_first_paint [--login PASSWORD TITLE] ROUNDS TITLE_A "COMMAND A" TITLE_B "COMMAND B"
//   (commands split at spaces)
// With --login, once the first window is drawn and has the keyboard, PASSWORD is typed into it
// and Return pressed (XTest); the time is then from that Return to the first drawing into a
// window titled TITLE.
// The window last timed is sent WM_DELETE_WINDOW; a program still running after that is killed.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/x_window_title.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

struct Login {
    std::string password;
    std::string title;  // of the window that follows the password
};

using hn::test::TitleOf;

bool Ended(pid_t pid, int ms) {
    for (int waited = 0; waited < ms; waited += 10) {
        if (::waitpid(pid, nullptr, WNOHANG) == pid) return true;
        ::usleep(10000);
    }
    return false;
}

// Follows the new windows of one run and their drawing.
class Watch {
public:
    Watch(Display* display, int damageEvent) : display_(display), damageEvent_(damageEvent) {}
    ~Watch() {
        for (Damage damage : damages_) XDamageDestroy(display_, damage);
    }

    // The first window titled `title` drawn into before `deadline`, with when that was seen; None
    // when none was.
    Window AwaitDrawing(const std::string& title, Clock::time_point deadline,
                        Clock::time_point* when) {
        const int fd = ConnectionNumber(display_);
        while (Clock::now() < deadline) {
            if (!XPending(display_)) {
                pollfd ready{fd, POLLIN, 0};
                ::poll(&ready, 1, 100);
                continue;
            }
            XEvent event;
            XNextEvent(display_, &event);
            if (event.type == CreateNotify) {
                damages_.push_back(
                    XDamageCreate(display_, event.xcreatewindow.window, XDamageReportNonEmpty));
            } else if (event.type == damageEvent_ + XDamageNotify) {
                const auto* damage = reinterpret_cast<XDamageNotifyEvent*>(&event);
                const Clock::time_point now = Clock::now();
                XDamageSubtract(display_, damage->damage, None, None);
                if (TitleOf(display_, damage->drawable) == title) {
                    *when = now;
                    return damage->drawable;
                }
            }
        }
        return None;
    }

private:
    Display* display_;
    int damageEvent_;
    std::vector<Damage> damages_;
};

void Key(Display* display, const char* name) {
    const KeyCode code = XKeysymToKeycode(display, XStringToKeysym(name));
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
}

// Types the password into `window` once it has the keyboard, and leaves time for it to arrive.
bool TypePassword(Display* display, Window window, const std::string& password) {
    for (int waited = 0;; waited += 10) {
        Window focus = None;
        int revert = 0;
        XGetInputFocus(display, &focus, &revert);
        if (focus == window) break;
        if (waited > 5000) return false;
        ::usleep(10000);
    }
    for (const char c : password) Key(display, std::string(1, c).c_str());
    XSync(display, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    return true;
}

void Close(Display* display, Window window) {
    XEvent close{};
    close.xclient.type = ClientMessage;
    close.xclient.window = window;
    close.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    close.xclient.format = 32;
    close.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    close.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &close);
    XFlush(display);
}

// One start of `command`: milliseconds to the first drawing into a window titled `title` (with
// `login`, from Return to the window that follows), or a negative number when none came in time.
double TimeOne(Display* display, int damageEvent, const std::string& title,
               std::vector<std::string> command, const Login* login) {
    std::vector<char*> argv;
    for (std::string& word : command) argv.push_back(word.data());
    argv.push_back(nullptr);
    XSync(display, True);  // drop events from earlier runs
    Clock::time_point start = Clock::now();
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &quiet, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&quiet);
    if (spawned != 0) return -1;

    double ms = -1;
    {
        Watch watch(display, damageEvent);
        const Clock::time_point deadline = start + std::chrono::seconds(30);
        Clock::time_point drawn;
        Window painted = watch.AwaitDrawing(title, deadline, &drawn);
        if (painted != None && login) {
            if (TypePassword(display, painted, login->password)) {
                start = Clock::now();
                Key(display, "Return");
                XFlush(display);
                painted =
                    watch.AwaitDrawing(login->title, start + std::chrono::seconds(60), &drawn);
            } else {
                painted = None;
            }
        }
        if (painted != None) {
            ms = std::chrono::duration<double, std::milli>(drawn - start).count();
            Close(display, painted);
        }
    }
    if (!Ended(pid, 3000)) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    return ms;
}

std::vector<std::string> Words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

// The value below which `fraction` of the sorted `values` lie (linear between neighbours).
double Quantile(const std::vector<double>& values, double fraction) {
    const double at = fraction * static_cast<double>(values.size() - 1);
    const std::size_t low = static_cast<std::size_t>(at);
    const std::size_t high = std::min(low + 1, values.size() - 1);
    return values[low] + (values[high] - values[low]) * (at - static_cast<double>(low));
}

}  // namespace

int main(int argc, char** argv) {
    Login login;
    bool withLogin = false;
    if (argc > 3 && std::strcmp(argv[1], "--login") == 0) {
        login = {argv[2], argv[3]};
        withLogin = true;
        argc -= 3;
        argv += 3;
    }
    if (argc != 6) {
        std::fprintf(stderr,
                     "usage: hn_first_paint [--login PASSWORD TITLE] ROUNDS TITLE_A \"COMMAND A\" "
                     "TITLE_B \"COMMAND B\"\n");
        return 2;
    }
    const int rounds = std::atoi(argv[1]);
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "no X display\n");
        return 1;
    }
    int damageEvent = 0;
    int damageError = 0;
    if (!XDamageQueryExtension(display, &damageEvent, &damageError)) {
        std::fprintf(stderr, "the X server has no DAMAGE extension\n");
        return 1;
    }
    int xtest[4];
    if (withLogin && !XTestQueryExtension(display, &xtest[0], &xtest[1], &xtest[2], &xtest[3])) {
        std::fprintf(stderr, "the X server has no XTEST extension\n");
        return 1;
    }
    // A window may go before its damage object is destroyed, which the server reports: no matter.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    const std::string titles[2] = {argv[2], argv[4]};
    const std::vector<std::string> commands[2] = {Words(argv[3]), Words(argv[5])};
    std::vector<double> times[2];
    for (int round = 0; round < rounds; ++round) {
        for (int which = 0; which < 2; ++which) {
            const double ms = TimeOne(display, damageEvent, titles[which], commands[which],
                                      withLogin ? &login : nullptr);
            if (ms < 0) {
                std::fprintf(stderr, "no window titled \"%s\" was drawn\n",
                             withLogin ? login.title.c_str() : titles[which].c_str());
                return 1;
            }
            times[which].push_back(ms);
        }
    }
    for (std::vector<double>& values : times) std::sort(values.begin(), values.end());
    const double a = Quantile(times[0], 0.5);
    const double b = Quantile(times[1], 0.5);
    std::printf("first_paint a=%.2f b=%.2f ratio=%.3f rounds=%d", a, b, a / b, rounds);
    const char* names[2] = {"a", "b"};
    for (int which = 0; which < 2; ++which) {
        const std::vector<double>& values = times[which];
        std::printf(" %s_min=%.2f %s_q1=%.2f %s_q3=%.2f %s_max=%.2f", names[which], values.front(),
                    names[which], Quantile(values, 0.25), names[which], Quantile(values, 0.75),
                    names[which], values.back());
    }
    std::printf("\n");
    XCloseDisplay(display);
    return 0;
}
