// Times programs from outside, on an X server: from exec to the first drawing into a window with a
// given title. Two programs run alternately, so that both meet the same load; the medians and
// their ratio are printed.
// Usage: hn_first_paint ROUNDS TITLE_A "COMMAND A" TITLE_B "COMMAND B"   (commands split at spaces)
// A window that got its drawing is sent WM_DELETE_WINDOW; a program still running after that is
// killed.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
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
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

std::string TitleOf(Display* display, Window window) {
    const Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::string title;
    if (XGetWindowProperty(display, window, netName, 0, 1024, False, utf8, &type, &format, &count,
                           &after, &data) == Success &&
        data) {
        title.assign(reinterpret_cast<char*>(data), count);
    }
    if (data) XFree(data);
    return title;
}

bool Ended(pid_t pid, int ms) {
    for (int waited = 0; waited < ms; waited += 10) {
        if (::waitpid(pid, nullptr, WNOHANG) == pid) return true;
        ::usleep(10000);
    }
    return false;
}

// One start of `command`: milliseconds to the first drawing into a window titled `title`, or a
// negative number when none came within the time.
double TimeOne(Display* display, int damageEvent, const std::string& title,
               std::vector<std::string> command) {
    std::vector<char*> argv;
    for (std::string& word : command) argv.push_back(word.data());
    argv.push_back(nullptr);
    XSync(display, True);  // drop events from earlier runs
    const Clock::time_point start = Clock::now();
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &quiet, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&quiet);
    if (spawned != 0) return -1;

    std::vector<Damage> damages;
    Window painted = None;
    double ms = -1;
    const int fd = ConnectionNumber(display);
    while (painted == None && Clock::now() - start < std::chrono::seconds(30)) {
        if (!XPending(display)) {
            pollfd ready{fd, POLLIN, 0};
            ::poll(&ready, 1, 100);
            continue;
        }
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == CreateNotify) {
            damages.push_back(
                XDamageCreate(display, event.xcreatewindow.window, XDamageReportNonEmpty));
        } else if (event.type == damageEvent + XDamageNotify) {
            const auto* damage = reinterpret_cast<XDamageNotifyEvent*>(&event);
            const Clock::time_point now = Clock::now();
            if (TitleOf(display, damage->drawable) == title) {
                painted = damage->drawable;
                ms = std::chrono::duration<double, std::milli>(now - start).count();
            }
            XDamageSubtract(display, damage->damage, None, None);
        }
    }
    for (Damage damage : damages) XDamageDestroy(display, damage);
    if (painted != None) {
        XEvent close{};
        close.xclient.type = ClientMessage;
        close.xclient.window = painted;
        close.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
        close.xclient.format = 32;
        close.xclient.data.l[0] =
            static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
        close.xclient.data.l[1] = CurrentTime;
        XSendEvent(display, painted, False, NoEventMask, &close);
        XFlush(display);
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

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 6) {
        std::fprintf(stderr, "usage: %s ROUNDS TITLE_A \"COMMAND A\" TITLE_B \"COMMAND B\"\n",
                     argv[0]);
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
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    const std::string titles[2] = {argv[2], argv[4]};
    const std::vector<std::string> commands[2] = {Words(argv[3]), Words(argv[5])};
    std::vector<double> times[2];
    for (int round = 0; round < rounds; ++round) {
        for (int which = 0; which < 2; ++which) {
            const double ms = TimeOne(display, damageEvent, titles[which], commands[which]);
            if (ms < 0) {
                std::fprintf(stderr, "no window titled \"%s\" was drawn\n", titles[which].c_str());
                return 1;
            }
            times[which].push_back(ms);
        }
    }
    const double a = Median(times[0]);
    const double b = Median(times[1]);
    std::printf("first_paint a=%.2f b=%.2f ratio=%.3f rounds=%d\n", a, b, a / b, rounds);
    XCloseDisplay(display);
    return 0;
}
