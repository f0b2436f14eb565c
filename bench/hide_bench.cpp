// Hiding a folder timed whole, as the program's command does it, each iteration beside the work it
// is judged against, so both see the same machine. The counters give that other side (floor_us),
// the ratio and its target; scripts/bench.sh prints them.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "bench/scratch.h"
#include "folders/folder_ops.h"

namespace {

const hn::bench::Scratch scratch("hn-hidebench");
constexpr const char* kDosName = "user.DOSATTRIB";
const std::string kLine = "Nook\n";

// The folder "Nook", whose parent's `.hidden` lists `count` other names.
struct Nook {
    std::string folder;
    std::string list;
    off_t size = 0;  // of the list before any hiding
};

Nook MakeNook(const std::string& parent, int count) {
    Nook nook{parent + "/Nook", parent + "/.hidden"};
    std::filesystem::create_directories(nook.folder);
    std::string names;
    for (int i = 0; i < count; ++i) names += "folder " + std::to_string(i) + "\n";
    const int fd = ::open(nook.list.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || ::write(fd, names.data(), names.size()) != static_cast<ssize_t>(names.size()))
        std::abort();
    ::close(fd);
    nook.size = static_cast<off_t>(names.size());
    ::sync();
    return nook;
}

// Hidden as hiding leaves it: one more line in the list, and the attribute set.
bool Hidden(const Nook& nook) {
    struct stat st {};
    char value[16];
    const ssize_t n = ::getxattr(nook.folder.c_str(), kDosName, value, sizeof value);
    return ::stat(nook.list.c_str(), &st) == 0 &&
           st.st_size == nook.size + static_cast<off_t>(kLine.size()) && n == 3 &&
           std::memcmp(value, "0x6", 3) == 0;
}

// Undoes a hide without the program, the same way before either side of a pair.
bool Unhide(const Nook& nook) {
    return ::truncate(nook.list.c_str(), nook.size) == 0 &&
           (::removexattr(nook.folder.c_str(), kDosName) == 0 || errno == ENODATA);
}

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void Conclude(benchmark::State& state, double total, double floorTotal, double target) {
    const auto n = static_cast<double>(state.iterations());
    state.counters["floor_us"] = floorTotal / n * 1e6;
    state.counters["ratio"] = floorTotal > 0 ? total / floorTotal : 0;
    state.counters["target"] = target;
}

// Hiding a folder whose parent's list holds `range(0)` names, against its floor: read the list,
// append the line, fsync it, set the attribute by path.
void Hide(benchmark::State& state) {
    static std::map<int, Nook> made;
    const int count = static_cast<int>(state.range(0));
    if (!made.count(count))
        made[count] = MakeNook(scratch.root() + "/list" + std::to_string(count), count);
    const Nook& nook = made[count];
    const auto size = static_cast<std::size_t>(nook.size);
    double hideTotal = 0;
    double floorTotal = 0;
    for (auto _ : state) {
        if (!Unhide(nook)) state.SkipWithError("reset failed");
        auto start = std::chrono::steady_clock::now();
        const bool hid = hn::MakeFolderInvisible(nook.folder).ok();
        const double hide = Seconds(start);
        if (!hid || !Hidden(nook)) state.SkipWithError("hide failed");
        hideTotal += hide;
        state.SetIterationTime(hide);

        if (!Unhide(nook)) state.SkipWithError("reset failed");
        start = std::chrono::steady_clock::now();
        const int fd = ::open(nook.list.c_str(), O_RDWR | O_APPEND | O_CLOEXEC);
        std::unique_ptr<char[]> buffer(new char[size]);
        bool ok = ::read(fd, buffer.get(), size) == nook.size &&
                  ::write(fd, kLine.data(), kLine.size()) == static_cast<ssize_t>(kLine.size()) &&
                  ::fsync(fd) == 0;
        ::close(fd);
        ok = ok && ::setxattr(nook.folder.c_str(), kDosName, "0x6", 3, 0) == 0;
        floorTotal += Seconds(start);
        if (!ok || !Hidden(nook)) state.SkipWithError("floor failed");
    }
    (void)Unhide(nook);
    Conclude(state, hideTotal, floorTotal, 2.0);
}

// Hiding a folder `range(0)` levels below a scratch folder against the same 1 level below, each
// parent's list 100 names long; the program's own reveal, untimed, before each hide.
void HideDeep(benchmark::State& state) {
    static std::map<int, std::pair<Nook, Nook>> made;
    const int levels = static_cast<int>(state.range(0));
    if (!made.count(levels)) {
        const std::string base = scratch.root() + "/depth" + std::to_string(levels);
        std::string parent = base;
        for (int i = 1; i < levels; ++i) parent += "/l" + std::to_string(i);
        made[levels] = {MakeNook(base, 100), MakeNook(parent, 100)};
    }
    const auto& [shallow, deep] = made[levels];
    double took[2] = {0, 0};
    double totals[2] = {0, 0};
    for (auto _ : state) {
        for (int i = 0; i < 2; ++i) {
            const Nook& nook = i == 0 ? shallow : deep;
            if (!hn::MakeFolderVisible(nook.folder)) state.SkipWithError("reveal failed");
            const auto start = std::chrono::steady_clock::now();
            const bool hid = hn::MakeFolderInvisible(nook.folder).ok();
            took[i] = Seconds(start);
            if (!hid || !Hidden(nook)) state.SkipWithError("hide failed");
            totals[i] += took[i];
        }
        state.SetIterationTime(took[1]);
    }
    Conclude(state, totals[1], totals[0], 3.0);
}

const bool registered = [] {
    constexpr auto kUnit = benchmark::kMicrosecond;
    for (const int size : {10000, 100000}) {
        benchmark::RegisterBenchmark("Hide", Hide)->Arg(size)->Unit(kUnit)->UseManualTime();
    }
    benchmark::RegisterBenchmark("HideDeep", HideDeep)->Arg(10)->Unit(kUnit)->UseManualTime();
    return true;
}();

}  // namespace
