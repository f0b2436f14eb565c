// Watches a program's windows from outside, on an X server: how long its window takes to answer
// _NET_WM_PING (the check a window manager makes before it calls a window "not responding"), and
// the time from a key press to the first drawing into a window with a given title, or to the end
// of a process.
// Usage: hn_window_watch [--key KEYSYM | --click X,Y] [--paint TITLE] [--ping TITLE]... [--gone
// PID]
//                        [--every MS] [--after S] [--seconds S]
//   --key     presses and releases KEYSYM (XTest) at the start; the times count from there
//   --click   clicks the first mouse button at X,Y on the screen instead
//   --paint   waits for the first damage of a window titled TITLE
//   --ping    pings, every MS milliseconds (25), the window titled TITLE; of several titles, the
//             last one present is pinged (the main window once it is there, say)
//   --gone    waits for process PID to end (a zombie counts as ended)
//   --after   keeps pinging S seconds after the paint (or the start) before it stops (3)
//   --seconds gives up after S seconds (30)
// Prints "paint_ms=P ping_max_ms=M pings=N answered=A lost=L gone_ms=G", -1 for what did not
// happen; a ping still unanswered at the end counts with its age, one to a window destroyed
// before it answered (lost) with its age then. Exits 1 when a waited-for event did not
// come.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "tests/x_window_title.h"

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A window gone between listing and asking is no error here.
int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

using hn::test::TitleOf;

// The top-level window with the latest of `titles` (children of the root: no window manager
// reparents them, or the first level below a frame would be needed).
Window Find(Display* display, const std::vector<std::string>& titles) {
    Window root = None;
    Window parent = None;
    Window* children = nullptr;
    unsigned int count = 0;
    Window found = None;
    std::size_t rank = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
        return None;
    }
    for (unsigned int i = 0; i < count; ++i) {
        const std::string title = TitleOf(display, children[i]);
        for (std::size_t t = 0; t < titles.size(); ++t) {
            if (title == titles[t] && (found == None || t + 1 >= rank)) {
                found = children[i];
                rank = t + 1;
            }
        }
    }
    if (children) XFree(children);
    return found;
}

// Ended: gone, or a zombie without threads left (a leader that ended before a thread stuck in a
// call still has the process's files, its X connection too).
bool Gone(long pid) {
    const std::string folder = "/proc/" + std::to_string(pid);
    std::ifstream stat(folder + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return true;
    const std::size_t name = line.rfind(')');
    if (name == std::string::npos || line.compare(name, 3, ") Z") != 0) return false;
    std::ifstream status(folder + "/status");
    while (std::getline(status, line)) {
        if (line.rfind("Threads:", 0) == 0) return std::atoi(line.c_str() + 8) <= 1;
    }
    return true;
}

struct Options {
    std::string key;
    std::string click;
    std::string paint;
    std::vector<std::string> ping;
    long gone = 0;
    int everyMs = 25;
    double afterS = 3;
    double seconds = 30;
};

bool Parse(int argc, char** argv, Options& options) {
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        const char* value = argv[i + 1];
        if (flag == "--key") {
            options.key = value;
        } else if (flag == "--click") {
            options.click = value;
        } else if (flag == "--paint") {
            options.paint = value;
        } else if (flag == "--ping") {
            options.ping.push_back(value);
        } else if (flag == "--gone") {
            options.gone = std::atol(value);
        } else if (flag == "--every") {
            options.everyMs = std::max(1, std::atoi(value));
        } else if (flag == "--after") {
            options.afterS = std::atof(value);
        } else if (flag == "--seconds") {
            options.seconds = std::atof(value);
        } else {
            return false;
        }
    }
    return argc % 2 == 1;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!Parse(argc, argv, options)) {
        std::fprintf(
            stderr,
            "usage: %s [--key KEYSYM | --click X,Y] [--paint TITLE] [--ping TITLE]... [--gone PID] "
            "[--every MS] [--after S] [--seconds S]\n",
            argv[0]);
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "no X display\n");
        return 2;
    }
    XSetErrorHandler(IgnoreErrors);
    int damageEvent = 0;
    int damageError = 0;
    if (!XDamageQueryExtension(display, &damageEvent, &damageError)) {
        std::fprintf(stderr, "the X server has no DAMAGE extension\n");
        return 2;
    }
    const Window rootWindow = DefaultRootWindow(display);
    // New windows are reported here; a window sends a ping back to the root, for those who
    // select structure changes on it (Qt) or below it.
    XSelectInput(display, rootWindow, StructureNotifyMask | SubstructureNotifyMask);
    std::vector<Damage> damages;
    if (!options.paint.empty()) {
        Window root = None;
        Window parent = None;
        Window* children = nullptr;
        unsigned int count = 0;
        XQueryTree(display, rootWindow, &root, &parent, &children, &count);
        for (unsigned int i = 0; i < count; ++i) {
            damages.push_back(XDamageCreate(display, children[i], XDamageReportNonEmpty));
        }
        if (children) XFree(children);
    }
    const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    const Atom pingAtom = XInternAtom(display, "_NET_WM_PING", False);
    XSync(display, False);

    const Clock::time_point start = Clock::now();
    if (!options.key.empty()) {
        const KeyCode code = XKeysymToKeycode(display, XStringToKeysym(options.key.c_str()));
        if (code == 0) {
            std::fprintf(stderr, "no key %s\n", options.key.c_str());
            return 2;
        }
        XTestFakeKeyEvent(display, code, True, CurrentTime);
        XTestFakeKeyEvent(display, code, False, CurrentTime);
        XFlush(display);
    } else if (!options.click.empty()) {
        int x = 0;
        int y = 0;
        if (std::sscanf(options.click.c_str(), "%d,%d", &x, &y) != 2) return 2;
        XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
        XTestFakeButtonEvent(display, 1, True, CurrentTime);
        XTestFakeButtonEvent(display, 1, False, CurrentTime);
        XFlush(display);
    }

    double paintMs = -1;
    double goneMs = -1;
    double pingMax = 0;
    long sent = 0;
    long answered = 0;
    long lost = 0;
    struct Ping {
        Clock::time_point sent;
        Window window;
    };
    std::map<long, Ping> waiting;  // by the number a ping carries
    Clock::time_point nextPing = start;
    const int fd = ConnectionNumber(display);
    auto finished = [&] {
        const double now = MsSince(start);
        if (now >= options.seconds * 1000) return true;
        if (!options.paint.empty() && paintMs < 0) return false;
        if (options.gone && goneMs < 0) return false;
        if (!options.ping.empty() && now < std::max(paintMs, 0.0) + options.afterS * 1000) {
            return false;
        }
        return true;
    };
    auto HandleEvents = [&] {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == CreateNotify && !options.paint.empty()) {
                damages.push_back(
                    XDamageCreate(display, event.xcreatewindow.window, XDamageReportNonEmpty));
            } else if (event.type == damageEvent + XDamageNotify) {
                const auto* damage = reinterpret_cast<XDamageNotifyEvent*>(&event);
                if (paintMs < 0 && TitleOf(display, damage->drawable) == options.paint) {
                    paintMs = MsSince(start);
                }
                XDamageSubtract(display, damage->damage, None, None);
            } else if (event.type == ClientMessage && event.xclient.message_type == protocols &&
                       static_cast<Atom>(event.xclient.data.l[0]) == pingAtom) {
                const auto found = waiting.find(event.xclient.data.l[1]);
                if (found != waiting.end()) {
                    pingMax = std::max(pingMax, MsSince(found->second.sent));
                    waiting.erase(found);
                    ++answered;
                }
            } else if (event.type == DestroyNotify) {
                // Pings to a window that is gone are lost; they waited at least this long.
                for (auto ping = waiting.begin(); ping != waiting.end();) {
                    if (ping->second.window != event.xdestroywindow.window) {
                        ++ping;
                        continue;
                    }
                    pingMax = std::max(pingMax, MsSince(ping->second.sent));
                    ping = waiting.erase(ping);
                    ++lost;
                }
            }
        }
    };
    while (!finished()) {
        if (options.gone && goneMs < 0 && Gone(options.gone)) goneMs = MsSince(start);
        if (!options.ping.empty() && Clock::now() >= nextPing) {
            nextPing += std::chrono::milliseconds(options.everyMs);
            const Window target = Find(display, options.ping);
            if (target != None) {
                XEvent ping{};
                ping.xclient.type = ClientMessage;
                ping.xclient.window = target;
                ping.xclient.message_type = protocols;
                ping.xclient.format = 32;
                ping.xclient.data.l[0] = static_cast<long>(pingAtom);
                ping.xclient.data.l[1] = ++sent;
                ping.xclient.data.l[2] = static_cast<long>(target);
                waiting[sent] = {Clock::now(), target};
                XSendEvent(display, target, False, NoEventMask, &ping);
                XFlush(display);
            }
        }
        HandleEvents();
        pollfd ready{fd, POLLIN, 0};
        ::poll(&ready, 1, options.gone ? 2 : 5);
    }
    // The last pings get a second to come back; what stays out counts with its age.
    const Clock::time_point drain = Clock::now();
    while (!waiting.empty() && MsSince(drain) < 1000) {
        HandleEvents();
        pollfd ready{fd, POLLIN, 0};
        ::poll(&ready, 1, 5);
    }
    for (const auto& [number, ping] : waiting) pingMax = std::max(pingMax, MsSince(ping.sent));
    std::printf("paint_ms=%.1f ping_max_ms=%.1f pings=%ld answered=%ld lost=%ld gone_ms=%.1f\n",
                paintMs, options.ping.empty() ? -1.0 : pingMax, sent, answered, lost, goneMs);
    for (Damage damage : damages) XDamageDestroy(display, damage);
    XCloseDisplay(display);
    const bool missed = (!options.paint.empty() && paintMs < 0) || (options.gone && goneMs < 0) ||
                        (!options.ping.empty() && answered == 0);
    return missed ? 1 : 0;
}
