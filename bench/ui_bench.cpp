// Window benchmarks, each beside its floor in the same run:
// - Startup: process start to the first painted Password_Form, against the same for a minimal Qt
//   window (an empty QWidget), runs alternating, medians compared (target within 1.2x); a window
//   with one label and one button is timed beside them for scale;
// - PopListview/N: MainForm's rebuild with its state pass over N real folders, half hidden,
//   against StatePass_floor/N, a plain stat + getxattr loop over the same folders (target within
//   1.2x at 10,000 and 100,000); PopListviewPainted/N adds the view's repaint;
// - PeakMemory/main10000: the program's peak resident memory with MainForm showing 10,000 folders,
//   against PeakMemory/minimal (target within 10 MiB).
// Fixtures live in one temporary folder, are built once per size and removed at exit.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <QApplication>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/scratch.h"
#include "catalogue/folder_table.h"
#include "folders/folder_ops.h"
#include "settings/password.h"
#include "ui/MainForm.h"
#include "ui/app_state.h"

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
    hn::ui::AppState state;
    std::unique_ptr<hn::ui::MainForm> form;
};

// Main windows by folder count; they go before the application does, at the end of main.
std::map<int, std::unique_ptr<Window>> windows;

hn::ui::MainForm& MainFormFor(int count) {
    auto& window = windows[count];
    if (!window) {
        window = std::make_unique<Window>();
        window->state.dataFile = FixtureFor(count).dataFile;
        window->form = std::make_unique<hn::ui::MainForm>(window->state);
        window->form->show();
        QApplication::processEvents();
    }
    return *window->form;
}

void PopListview(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    hn::ui::MainForm& form = MainFormFor(count);
    for (auto _ : state) form.PopListview();
    if (form.model()->rowCount() != count) state.SkipWithError("wrong row count");
    state.SetItemsProcessed(state.iterations() * count);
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

void StatePass_floor(benchmark::State& state) {
    const Fixture& fixture = FixtureFor(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        int hidden = 0;
        for (const std::string& path : fixture.paths) {
            struct stat st {};
            char value[64];
            if (::stat(path.c_str(), &st) == 0 &&
                ::getxattr(path.c_str(), "user.DOSATTRIB", value, sizeof value) > 0) {
                ++hidden;
            }
        }
        benchmark::DoNotOptimize(hidden);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

struct ProbeOutput {
    long long startNs = 0;
    long long paintedNs = 0;
    long hwmKib = 0;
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
    out.ok = std::sscanf(text.c_str(), "painted_ns=%lld hwm_kib=%ld rows=%d", &out.paintedNs,
                         &out.hwmKib, &out.rows) == 3 &&
             WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return out;
}

double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Start-up of the password window and of a minimal Qt window, alternately, so that both meet the
// same load on the machine; the medians are reported.
void Startup(benchmark::State& state) {
    std::map<std::string, std::vector<double>> times;
    const char* modes[] = {"minimal", "password", "label"};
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
    state.counters["ratio"] = Median(times["password"]) / Median(times["minimal"]);
}

void PeakMemory(benchmark::State& state, const char* mode) {
    std::vector<std::string> args = {mode};
    if (std::string(mode) == "main") args.push_back(FixtureFor(10000).dataFile);
    long peak = 0;
    for (auto _ : state) {
        const ProbeOutput out = RunProbe(args);
        if (!out.ok) {
            state.SkipWithError("the probe failed");
            break;
        }
        peak = std::max(peak, out.hwmKib);
    }
    state.counters["peak_MiB"] = static_cast<double>(peak) / 1024.0;
}

// Prints the benchmarks as usual, then each figure against its floor.
class Reporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            const bool aggregate = run.run_type == Run::RT_Aggregate;
            if (aggregate && run.aggregate_name != "median") continue;
            times_[run.run_name.str()] = run.GetAdjustedRealTime();
            // Keyed by the benchmark's name without its iteration count.
            for (const auto& [counter, value] : run.counters) {
                counters_[run.run_name.function_name + ":" + counter] = value.value;
            }
            const auto peak = run.counters.find("peak_MiB");
            if (peak != run.counters.end()) peaks_[run.run_name.function_name] = peak->second.value;
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\n");
        const auto startup = counters_.find("Startup:ratio");
        if (startup != counters_.end()) {
            std::printf(
                "startup to first paint: password window %.1f ms, minimal window %.1f ms "
                "(%.2fx, target 1.2x %s); a window with a label and a button %.1f ms\n",
                counters_["Startup:password_ms"], counters_["Startup:minimal_ms"], startup->second,
                startup->second <= 1.2 ? "met" : "MISSED", counters_["Startup:label_ms"]);
        }
        for (const char* size : {"1000", "10000", "100000"}) {
            const std::string n = size;
            Ratio("PopListview/" + n, "StatePass_floor/" + n, n == "1000" ? 0.0 : 1.2);
            Ratio("PopListviewPainted/" + n, "StatePass_floor/" + n, 0.0);
        }
        const auto main = peaks_.find("PeakMemory/main10000");
        const auto minimal = peaks_.find("PeakMemory/minimal");
        if (main != peaks_.end() && minimal != peaks_.end()) {
            const double extra = main->second - minimal->second;
            std::printf(
                "peak memory main window with 10000 folders %.1f MiB, minimal window %.1f "
                "MiB: +%.1f MiB  target +10 MiB %s\n",
                main->second, minimal->second, extra, extra <= 10.0 ? "met" : "MISSED");
        }
    }

private:
    void Ratio(const std::string& name, const std::string& floor, double target) {
        const auto a = FindTime(name);
        const auto b = FindTime(floor);
        if (a <= 0 || b <= 0) return;
        const double ratio = a / b;
        std::printf("ratio %-28s vs %-22s %6.2fx", name.c_str(), floor.c_str(), ratio);
        if (target > 0)
            std::printf("  target %.1fx %s", target, ratio <= target ? "met" : "MISSED");
        std::printf("\n");
    }
    double FindTime(const std::string& prefix) const {
        for (const auto& [name, time] : times_) {
            if (name == prefix || name.rfind(prefix + "/", 0) == 0) return time;
        }
        return 0;
    }
    std::map<std::string, double> times_;
    std::map<std::string, double> peaks_;
    std::map<std::string, double> counters_;
};

}  // namespace

BENCHMARK(PopListview)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->MinTime(2.0)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(StatePass_floor)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->MinTime(2.0)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(PopListviewPainted)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->MinTime(2.0)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(Startup)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PeakMemory, minimal, "minimal")
    ->Name("PeakMemory/minimal")
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PeakMemory, main10000, "main")
    ->Name("PeakMemory/main10000")
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    // Headless unless a display is given; the probes inherit the same platform.
    if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    // The password window needs a stored password to show itself.
    if (!hn::StorePassword("bench").ok()) return 1;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    windows.clear();
    return 0;
}
