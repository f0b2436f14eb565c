// Window benchmarks, each beside its floor in the same run:
// - Startup: process start to the first painted Password_Form, against the same for a window that
//   draws one label (text is what costs), runs alternating, medians compared (target 1.15x);
// - Rebuild/N: MainForm's rebuild over N real folders, half hidden, until every row shows the state
//   its thread read, alternating round by round with its floor, a plain stat + getxattr loop over
//   the same folders (target 0.7x at 10,000 and 100,000); PopListviewPainted/N is the rebuild up to
//   the view's repaint, with the rows on screen known and the rest still being read;
// - Memory: the program through the real password step to MainForm showing 100,000 folders. Its
//   resident memory once the main window shows every state, against a minimal Qt window's (target
//   +12 MiB); the transient that Argon2id's 64 MiB adds to the peak is reported apart; the same
//   window over an empty list splits the rest into the window's share and the folders'.
// Fixtures live in one temporary folder, are built once per size and removed at exit.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/folder_list.h"
#include "bench/scratch.h"
#include "catalogue/folder_table.h"
#include "folders/folder_ops.h"
#include "settings/password.h"
#include "ui/MainForm.h"

extern char** environ;

namespace {

const hn::bench::Scratch scratch("hn-uibench");

std::string FolderPathFor(int i) { return scratch.FolderPathFor(i); }

// N real folders, every other one hidden, listed in a data file of their own.
struct Fixture {
    std::vector<std::string> paths;
    std::string dataFile;
};

const Fixture& FixtureFor(int count) {
    static std::map<int, Fixture> built;
    auto found = built.find(count);
    if (found != built.end()) return found->second;
    Fixture fixture;
    hn::FolderTable table;
    table.Reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const std::string path = FolderPathFor(i);
        std::filesystem::create_directories(path);
        if (i % 2 == 0) (void)hn::MakeFolderInvisible(path);
        (void)table.Append(path, "comment " + std::to_string(i));
        fixture.paths.push_back(path);
    }
    fixture.dataFile = scratch.root() + "/Hn-" + std::to_string(count) + ".mhn";
    if (!hn::SaveFolderList(table, fixture.dataFile)) std::exit(1);
    return built.emplace(count, std::move(fixture)).first->second;
}

struct Window {
    hn::FolderList list;
    std::unique_ptr<hn::ui::MainForm> form;
};

// Main windows by folder count; they go before the application does, at the end of main.
std::map<int, std::unique_ptr<Window>> windows;

hn::ui::MainForm& MainFormFor(int count) {
    auto& window = windows[count];
    if (!window) {
        window = std::make_unique<Window>(Window{hn::FolderList(FixtureFor(count).dataFile), {}});
        window->form = std::make_unique<hn::ui::MainForm>(window->list);
        window->form->show();
        QApplication::processEvents();
    }
    return *window->form;
}

void PopListviewPainted(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    hn::ui::MainForm& form = MainFormFor(count);
    for (auto _ : state) {
        form.PopListview();
        form.XPLV1->viewport()->repaint();
    }
    state.SetItemsProcessed(state.iterations() * count);
}

// The floor: what any state pass must at least ask of each folder.
int StatePassFloor(const Fixture& fixture) {
    int hidden = 0;
    for (const std::string& path : fixture.paths) {
        struct stat st {};
        char value[64];
        if (::stat(path.c_str(), &st) == 0 &&
            ::getxattr(path.c_str(), "user.DOSATTRIB", value, sizeof value) > 0) {
            ++hidden;
        }
    }
    return hidden;
}

double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

double Seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// The rebuild and its floor, one after the other in each round, so both meet the same machine.
void Rebuild(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const Fixture& fixture = FixtureFor(count);
    hn::ui::MainForm& form = MainFormFor(count);
    std::vector<double> rebuild;
    std::vector<double> floor;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(StatePassFloor(fixture));
        const auto t1 = std::chrono::steady_clock::now();
        form.PopListview();
        while (!form.StatesSettled())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const auto t2 = std::chrono::steady_clock::now();
        floor.push_back(Seconds(t1 - t0));
        rebuild.push_back(Seconds(t2 - t1));
    }
    if (form.model()->rowCount() != count) state.SkipWithError("wrong row count");
    state.counters["rebuild_ms"] = Median(rebuild) * 1e3;
    state.counters["floor_ms"] = Median(floor) * 1e3;
    state.counters["ratio"] = Median(rebuild) / Median(floor);
}

struct ProbeOutput {
    long long startNs = 0;
    long long paintedNs = 0;
    long hwmKib = 0;
    long rssKib = 0;
    int rows = 0;
    bool ok = false;
};

long long MonotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// Starts hn_ui_probe with `args` and reads its one line of figures.
ProbeOutput RunProbe(const std::vector<std::string>& args) {
    ProbeOutput out;
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return out;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    std::vector<std::string> all = {HN_UI_PROBE_PATH};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    out.startNs = MonotonicNs();
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    std::string text;
    char buffer[256];
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;) {
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(pipeFds[0]);
    if (spawned != 0) return out;
    int status = 0;
    ::waitpid(pid, &status, 0);
    out.ok = std::sscanf(text.c_str(), "painted_ns=%lld hwm_kib=%ld rss_kib=%ld rows=%d",
                         &out.paintedNs, &out.hwmKib, &out.rssKib, &out.rows) == 4 &&
             WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return out;
}

// Start-up of the password window and of the one-label window, alternately, so that both meet the
// same load on the machine; the medians are reported.
void Startup(benchmark::State& state) {
    std::map<std::string, std::vector<double>> times;
    const char* modes[] = {"label", "password"};
    for (auto _ : state) {
        for (int round = 0; round < 30; ++round) {
            for (const char* mode : modes) {
                const ProbeOutput out = RunProbe({mode});
                if (!out.ok) {
                    state.SkipWithError("the probe failed");
                    return;
                }
                times[mode].push_back(static_cast<double>(out.paintedNs - out.startNs) / 1e6);
            }
        }
    }
    for (const char* mode : modes) {
        state.counters[std::string(mode) + "_ms"] = Median(times[mode]);
    }
    state.counters["ratio"] = Median(times["password"]) / Median(times["label"]);
}

constexpr int kMemoryFolders = 100000;

// Resident memory of a minimal window and of the program through the password step to the main
// window over 100,000 folders, alternately; the medians are reported.
void Memory(benchmark::State& state) {
    const std::string dataFile = FixtureFor(kMemoryFolders).dataFile;
    // The same window over an empty list splits the figure into the window's and the folders'.
    const std::string emptyFile = scratch.root() + "/Hn-empty.mhn";
    if (!hn::SaveFolderList(hn::FolderTable(), emptyFile)) {
        state.SkipWithError("cannot write the empty list");
        return;
    }
    std::vector<double> minimalRss, loginRss, loginHwm, mainHwm, minimalHwm, mainRss, emptyRss;
    for (auto _ : state) {
        const ProbeOutput minimal = RunProbe({"minimal"});
        const ProbeOutput login = RunProbe({"login", dataFile});
        const ProbeOutput main = RunProbe({"main", dataFile});
        const ProbeOutput empty = RunProbe({"main", emptyFile});
        if (!minimal.ok || !login.ok || !main.ok || !empty.ok || login.rows != kMemoryFolders) {
            state.SkipWithError("the probe failed");
            return;
        }
        minimalRss.push_back(static_cast<double>(minimal.rssKib) / 1024.0);
        minimalHwm.push_back(static_cast<double>(minimal.hwmKib) / 1024.0);
        loginRss.push_back(static_cast<double>(login.rssKib) / 1024.0);
        loginHwm.push_back(static_cast<double>(login.hwmKib) / 1024.0);
        mainHwm.push_back(static_cast<double>(main.hwmKib) / 1024.0);
        mainRss.push_back(static_cast<double>(main.rssKib) / 1024.0);
        emptyRss.push_back(static_cast<double>(empty.rssKib) / 1024.0);
    }
    state.counters["minimal_rss_MiB"] = Median(minimalRss);
    state.counters["minimal_peak_MiB"] = Median(minimalHwm);
    state.counters["steady_MiB"] = Median(loginRss);
    state.counters["login_peak_MiB"] = Median(loginHwm);
    state.counters["main_peak_MiB"] = Median(mainHwm);
    state.counters["main_rss_MiB"] = Median(mainRss);
    state.counters["empty_rss_MiB"] = Median(emptyRss);
}

// Prints the benchmarks as usual, then each figure against its floor and target.
class Reporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
            times_[run.run_name.str()] = run.GetAdjustedRealTime();
            // Keyed by the benchmark's name and arguments, without its run settings.
            std::string key = run.run_name.function_name;
            if (!run.run_name.args.empty()) key += "/" + run.run_name.args;
            for (const auto& [counter, value] : run.counters) {
                counters_[key + ":" + counter] = value.value;
            }
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\n");
        if (Has("Startup:ratio")) {
            const double ratio = counters_["Startup:ratio"];
            std::printf(
                "startup to first paint (in process): Password_Form %.1f ms, floor one-label "
                "window %.1f ms: %.2fx  target 1.15x %s\n",
                counters_["Startup:password_ms"], counters_["Startup:label_ms"], ratio,
                Verdict(ratio <= 1.15));
        }
        for (const char* size : {"1000", "10000", "100000"}) {
            const std::string key = std::string("Rebuild/") + size + ":";
            if (!Has(key + "ratio")) continue;
            const double ratio = counters_[key + "ratio"];
            std::printf("rebuild %6s folders: %.2f ms, floor stat + getxattr %.2f ms: %.2fx", size,
                        counters_[key + "rebuild_ms"], counters_[key + "floor_ms"], ratio);
            if (std::string(size) != "1000") std::printf("  target 0.7x %s", Verdict(ratio <= 0.7));
            std::printf("\n");
        }
        for (const auto& [name, time] : times_) {
            if (name.rfind("PopListviewPainted/", 0) == 0) {
                std::printf("rebuild with repaint %s: %.2f ms (no target)\n", name.c_str(), time);
            }
        }
        if (Has("Memory:steady_MiB")) {
            const double steady = counters_["Memory:steady_MiB"];
            const double floor = counters_["Memory:minimal_rss_MiB"];
            const double extra = steady - floor;
            std::printf(
                "memory after the password step, main window with %d folders: %.1f MiB, "
                "floor minimal Qt window %.1f MiB: +%.1f MiB (%.2fx)  target +12 MiB %s\n",
                kMemoryFolders, steady, floor, extra, steady / floor, Verdict(extra <= 12.0));
            std::printf(
                "  Argon2id's transient (peak through the password step less the steady "
                "memory): %.1f MiB, kept as the password's protection\n",
                counters_["Memory:login_peak_MiB"] - steady);
            std::printf(
                "  peak without the password step: %.1f MiB, minimal window's peak %.1f "
                "MiB: +%.1f MiB (no target)\n",
                counters_["Memory:main_peak_MiB"], counters_["Memory:minimal_peak_MiB"],
                counters_["Memory:main_peak_MiB"] - counters_["Memory:minimal_peak_MiB"]);
            const double empty = counters_["Memory:empty_rss_MiB"];
            std::printf(
                "  without the password step: main window over an empty list +%.1f MiB over the "
                "minimal window, the %d folders +%.1f MiB more (no target)\n",
                empty - floor, kMemoryFolders, counters_["Memory:main_rss_MiB"] - empty);
        }
    }

private:
    static const char* Verdict(bool met) { return met ? "met" : "MISSED"; }
    bool Has(const std::string& key) const { return counters_.count(key) != 0; }
    std::map<std::string, double> times_;
    std::map<std::string, double> counters_;
};

}  // namespace

BENCHMARK(Rebuild)->Arg(1000)->Arg(10000)->Arg(100000)->MinTime(2.0)->Unit(benchmark::kMillisecond);
BENCHMARK(PopListviewPainted)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->MinTime(1.0)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(Startup)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(Memory)->Iterations(5)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    // Headless unless a display is given; the probes inherit the same platform.
    if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    // The password window needs a stored password to show itself; the login probe types it.
    if (!hn::StorePassword("bench").ok()) return 1;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    windows.clear();
    return 0;
}
