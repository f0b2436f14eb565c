// Core timings beside their floors: the least the operating system needs for the same work.
// Fixtures live in one temporary folder, are built once per size on first use and removed at exit.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <bit>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/folder_states.h"
#include "bench/scratch.h"
#include "catalogue/folder_table.h"
#include "common/platform_files.h"
#include "folders/folder_ops.h"
#include "settings/password.h"

namespace {

// Each load, save and state benchmark is registered once per size here.
constexpr int kSizes[] = {1000, 10000, 100000};
const hn::bench::Scratch scratch("hn-bench");
using hn::bench::kFoldersPerParent;

std::string FolderPathFor(int i) { return scratch.FolderPathFor(i); }

// A data file of `count` entries and the bytes it holds.
struct DataFixture {
    std::string file;
    std::string bytes;
    hn::FolderTable table;
};

const DataFixture& DataFor(int count) {
    // Built once per count on first call; the unique_ptr keeps each fixture's address fixed for
    // the references handed out.
    static std::map<int, std::unique_ptr<DataFixture>> made;
    auto& slot = made[count];
    if (!slot) {
        slot = std::make_unique<DataFixture>();
        const std::string dir = scratch.root() + "/data" + std::to_string(count);
        std::filesystem::create_directories(dir);
        slot->file = dir + "/Hn.mhn";
        slot->table.Reserve(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            (void)slot->table.Append(FolderPathFor(i), "Letters " + std::to_string(i));
        }
        // The serialized bytes size the buffers of the floors and give the byte counts that Report
        // sets.
        slot->bytes = hn::SerializeFolderList(slot->table);
        // The fixture must be on disk before any timing; sync pushes it out so the first timed
        // load does not pay for write-back.
        if (!hn::SaveFolderList(slot->table, slot->file)) std::abort();
        ::sync();
    }
    return *slot;
}

// `count` real folders; the even-numbered ones hidden.
const std::vector<std::string>& FoldersFor(int count) {
    static std::map<int, std::vector<std::string>> made;
    auto& paths = made[count];
    if (paths.empty()) {
        const std::string base = scratch.root() + "/folders" + std::to_string(count);
        // Hidden as hiding leaves them, but each parent's `.hidden` written once: hiding them one
        // by one would cost a synced write each.
        std::map<std::string, std::string> lists;
        for (int i = 0; i < count; ++i) {
            char parent[16], name[16];
            // Folders are spread over parent folders in groups of kFoldersPerParent, and named by
            // index: folder 42 is "f000042".
            std::snprintf(parent, sizeof parent, "/g%03d/", i / kFoldersPerParent);
            std::snprintf(name, sizeof name, "f%06d", i);
            std::string path = base + parent + name;
            std::filesystem::create_directories(path);
            if (i % 2 == 0) {
                // Writes the three characters of the value without a terminating zero; a failure
                // aborts the run.
                if (::setxattr(path.c_str(), "user.DOSATTRIB", "0x6", 3, 0) != 0) std::abort();
                // Each hidden name is added to its parent's list, one per line.
                lists[base + parent] += std::string(name) + "\n";
            }
            paths.push_back(std::move(path));
        }
        for (const auto& [parent, names] : lists) {
            if (!hn::WriteFileAtomically(parent + ".hidden", names, 0644)) std::abort();
        }
        // Let the write-back of the fixture finish, and warm the caches, before anything is timed.
        ::sync();
        hn::FolderStatePass warm;
        // One untimed query per path brings the metadata into the caches; the states read are
        // thrown away.
        for (const auto& path : paths) (void)warm.Query(path);
    }
    return paths;
}

void Report(benchmark::State& state, std::int64_t items, std::int64_t bytes = 0) {
    // Counts are per iteration, so both are scaled by the iterations run.
    state.SetItemsProcessed(state.iterations() * items);
    if (bytes > 0) state.SetBytesProcessed(state.iterations() * bytes);
}

void Load(benchmark::State& state) {
    const auto& data = DataFor(static_cast<int>(state.range(0)));
    hn::FolderTable table;
    for (auto _ : state) {
        if (!hn::LoadFolderList(table, data.file)) state.SkipWithError("load failed");
        benchmark::DoNotOptimize(table.FolderCount());
    }
    // Checked after the loop: a load that leaves a different number of entries than the fixture
    // holds makes the result void.
    if (table.FolderCount() != static_cast<std::size_t>(state.range(0))) {
        state.SkipWithError("wrong entry count");
    }
    Report(state, state.range(0), static_cast<std::int64_t>(data.bytes.size()));
}

// Reads the file into a buffer sized from the fixture; the bytes read, or 0 on a short read.
std::size_t ReadInto(const std::string& file, char* buffer, std::size_t size) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    std::size_t used = 0;
    // Loops over short reads, stopping at end of file or on an error; anything but exactly `size`
    // bytes returns 0.
    while (used < size) {
        const ssize_t n = ::read(fd, buffer + used, size - used);
        if (n <= 0) break;
        used += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return used == size ? used : 0;
}

// The least a parser must do: read the file and find every CR and LF in one pass, eight bytes at
// a time, as fast as a plain loop gets.
void LoadFloor(benchmark::State& state) {
    const auto& data = DataFor(static_cast<int>(state.range(0)));
    const std::size_t size = data.bytes.size();
    constexpr std::uint64_t kOnes = 0x0101010101010101u;
    constexpr std::uint64_t kHighs = 0x8080808080808080u;
    for (auto _ : state) {
        std::unique_ptr<char[]> buffer(new char[size]);
        if (ReadInto(data.file, buffer.get(), size) != size) state.SkipWithError("short read");
        std::size_t breaks = 0;
        std::size_t sum = 0;
        std::size_t i = 0;
        for (; i + 8 <= size; i += 8) {
            std::uint64_t word;
            std::memcpy(&word, buffer.get() + i, sizeof word);
            const std::uint64_t cr = word ^ (kOnes * '\r');
            const std::uint64_t lf = word ^ (kOnes * '\n');
            // XOR turns each byte equal to CR or LF into zero, and (x - ones) & ~x & highs sets
            // the top bit of a zero byte. For an LF byte 0x0A: 0x0A ^ 0x0A is 0, 0 - 1 borrows to
            // 0xFF, and 0xFF & ~0 & 0x80 leaves 0x80.
            std::uint64_t hits = ((cr - kOnes) & ~cr & kHighs) | ((lf - kOnes) & ~lf & kHighs);
            while (hits != 0) {  // each hit's position, as a parser would take it
                ++breaks;
                // With the word loaded from memory in little-endian order, the lowest set bit is
                // the earliest hit: a hit in byte 2 sets bit 23, and 23 / 8 gives offset 2.
                sum += i + static_cast<std::size_t>(std::countr_zero(hits)) / 8;
                // Clears the lowest set bit, so each hit is taken once.
                hits &= hits - 1;
            }
        }
        // The last fewer than eight bytes are checked one by one.
        for (; i < size; ++i) {
            if (buffer[i] == '\r' || buffer[i] == '\n') ++breaks, sum += i;
        }
        benchmark::DoNotOptimize(breaks);
        benchmark::DoNotOptimize(sum);
    }
    Report(state, state.range(0), static_cast<std::int64_t>(size));
}

// A raw read, for reference: no parser gets this low.
void LoadRead(benchmark::State& state) {
    const auto& data = DataFor(static_cast<int>(state.range(0)));
    const std::size_t size = data.bytes.size();
    for (auto _ : state) {
        // Allocated per iteration, as in LoadFloor, so the two differ only in the scan.
        std::unique_ptr<char[]> buffer(new char[size]);
        if (ReadInto(data.file, buffer.get(), size) != size) state.SkipWithError("short read");
        benchmark::DoNotOptimize(buffer.get());
    }
    Report(state, state.range(0), static_cast<std::int64_t>(size));
}

void Save(benchmark::State& state) {
    const auto& data = DataFor(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // Each iteration writes the same table over the same file.
        if (!hn::SaveFolderList(data.table, data.file)) state.SkipWithError("save failed");
    }
    Report(state, state.range(0), static_cast<std::int64_t>(data.bytes.size()));
}

void SaveFloor(benchmark::State& state) {
    const auto& data = DataFor(static_cast<int>(state.range(0)));
    const std::string temp = data.file + ".floor";
    for (auto _ : state) {
        // The bare steps of an atomic replace: write a temporary file, fsync it and rename it over
        // the data file.
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        const ssize_t n = ::write(fd, data.bytes.data(), data.bytes.size());
        ::fsync(fd);
        ::close(fd);
        ::rename(temp.c_str(), data.file.c_str());
        // A short write is only reported after the rename, so every iteration does the same system
        // calls.
        if (n != static_cast<ssize_t>(data.bytes.size())) state.SkipWithError("short write");
    }
    Report(state, state.range(0), static_cast<std::int64_t>(data.bytes.size()));
}

// The window's state pass: one pass object per rebuild, one query per row.
std::size_t HiddenByPass(const std::vector<std::string>& paths) {
    // A fresh pass object per call, so no state carries over from one iteration to the next.
    hn::FolderStatePass pass;
    std::size_t hidden = 0;
    for (const auto& path : paths) {
        const hn::FolderState s = pass.Query(path);
        hidden += s.exists && s.hidden;
    }
    return hidden;
}

void StatePass(benchmark::State& state) {
    const auto& paths = FoldersFor(static_cast<int>(state.range(0)));
    std::size_t hidden = 0;
    for (auto _ : state) {
        hidden = HiddenByPass(paths);
        benchmark::DoNotOptimize(hidden);
    }
    // The fixture hides the even-numbered folders, so exactly half count: 500 of 1000.
    if (hidden != paths.size() / 2) state.SkipWithError("wrong hidden count");
    Report(state, state.range(0));
}

// The same pass as the window makes it: off the caller's thread, one thread per drive, until every
// state has arrived.
void StatePassThreaded(benchmark::State& state) {
    const auto& paths = FoldersFor(static_cast<int>(state.range(0)));
    // Built once outside the timed loop; the pass reads it through shared ownership.
    auto table = std::make_shared<hn::FolderTable>();
    for (const auto& path : paths) {
        if (!table->Append(path, "")) std::abort();
    }
    // The wake call does nothing here: the loop waits with WaitForFirst and takes the states
    // itself.
    hn::FolderStates states([] {});
    std::size_t hidden = 0;
    for (auto _ : state) {
        // Each Read starts a new pass, so Take returns only this iteration's states.
        states.Read(table);
        // Waiting for every path makes the iteration end only once all states have arrived; more
        // than a minute aborts the run.
        if (!states.WaitForFirst(paths.size(), std::chrono::minutes(1))) std::abort();
        hidden = 0;
        for (const auto& [slot, s] : states.Take().states) hidden += s.exists && s.hidden;
    }
    if (hidden != paths.size() / 2) state.SkipWithError("wrong hidden count");
    Report(state, state.range(0));
}

// 1,000 folders on an NTFS mount named by HN_BENCH_NTFS (scripts/bench-drives.sh mounts one),
// the even ones hidden; empty when there is none.
const std::vector<std::string>& NtfsFolders() {
    // Built once when HN_BENCH_NTFS is set; without it the list stays empty and the benchmarks
    // using it skip.
    static std::vector<std::string> paths;
    const char* root = std::getenv("HN_BENCH_NTFS");
    if (paths.empty() && root != nullptr) {
        for (int i = 0; i < 1000; ++i) {
            std::string path = std::string(root) + "/ntfs/f" + std::to_string(i);
            std::filesystem::create_directories(path);
            // Hidden through the program's own call; a failure aborts.
            if (i % 2 == 0 && !hn::MakeFolderInvisible(path)) std::abort();
            paths.push_back(std::move(path));
        }
        (void)HiddenByPass(paths);
    }
    return paths;
}

bool SkippedWithoutNtfs(benchmark::State& state, const std::vector<std::string>& paths) {
    if (!paths.empty()) return false;
    state.SkipWithError("no NTFS mount: set HN_BENCH_NTFS (scripts/bench-drives.sh)");
    return true;
}

void StatePassNtfs(benchmark::State& state) {
    const auto& paths = NtfsFolders();
    if (SkippedWithoutNtfs(state, paths)) return;
    std::size_t hidden = 0;
    for (auto _ : state) {
        hidden = HiddenByPass(paths);
        benchmark::DoNotOptimize(hidden);
    }
    if (hidden != paths.size() / 2) state.SkipWithError("wrong hidden count");
    Report(state, static_cast<std::int64_t>(paths.size()));
}

// One plain read of the NTFS word per folder.
void StatePassNtfsFloor(benchmark::State& state) {
    const auto& paths = NtfsFolders();
    if (SkippedWithoutNtfs(state, paths)) return;
    std::size_t hidden = 0;
    for (auto _ : state) {
        hidden = 0;
        for (const auto& path : paths) {
            unsigned char word[4];
            hidden +=
                ::getxattr(path.c_str(), "system.ntfs_attrib_be", word, 4) == 4 && word[3] == 0x16;
        }
        benchmark::DoNotOptimize(hidden);
    }
    if (hidden != paths.size() / 2) state.SkipWithError("wrong hidden count");
    Report(state, static_cast<std::int64_t>(paths.size()));
}

void StatePassTwoCalls(benchmark::State& state) {
    const auto& paths = FoldersFor(static_cast<int>(state.range(0)));
    std::size_t hidden = 0;
    for (auto _ : state) {
        hidden = 0;
        for (const auto& path : paths) {
            // The hidden check runs only for folders that exist.
            hidden += hn::FolderExists(path) && hn::IsFolderHidden(path);
        }
        benchmark::DoNotOptimize(hidden);
    }
    if (hidden != paths.size() / 2) state.SkipWithError("wrong hidden count");
    Report(state, state.range(0));
}

void StatePassFloor(benchmark::State& state) {
    const auto& paths = FoldersFor(static_cast<int>(state.range(0)));
    std::size_t found = 0;
    for (auto _ : state) {
        found = 0;
        for (const auto& path : paths) {
            struct stat st {};
            char value[256];
            // The fixture sets user.DOSATTRIB only on the even-numbered folders, so finding it
            // stands in for a hidden check.
            if (::stat(path.c_str(), &st) == 0 &&
                ::getxattr(path.c_str(), "user.DOSATTRIB", value, sizeof value) > 0) {
                ++found;
            }
        }
        benchmark::DoNotOptimize(found);
    }
    if (found != paths.size() / 2) state.SkipWithError("wrong hidden count");
    Report(state, state.range(0));
}

void PasswordCheck(benchmark::State& state) {
    // A differently cased password is expected to pass the check; if it does not, the benchmark
    // reports an error.
    if (!hn::StorePassword("Correct Horse 7")) {
        state.SkipWithError("store failed");
        return;
    }
    for (auto _ : state) {
        if (!hn::CheckPassword("correct HORSE 7")) state.SkipWithError("check failed");
    }
}

// Each measurement sits next to its floor at the same size, so both see the same machine state.
const bool registered = [] {
    // Microseconds for all but PasswordCheck.
    constexpr auto kUnit = benchmark::kMicrosecond;
    for (const int size : kSizes) {
        benchmark::RegisterBenchmark("Load", Load)->Arg(size)->Unit(kUnit);
        benchmark::RegisterBenchmark("Load_floor", LoadFloor)->Arg(size)->Unit(kUnit);
        benchmark::RegisterBenchmark("Load_read", LoadRead)->Arg(size)->Unit(kUnit);
        benchmark::RegisterBenchmark("Save", Save)->Arg(size)->Unit(kUnit);
        benchmark::RegisterBenchmark("Save_floor", SaveFloor)->Arg(size)->Unit(kUnit);
    }
    for (const int size : kSizes) {
        benchmark::RegisterBenchmark("StatePass", StatePass)->Arg(size)->Unit(kUnit);
        benchmark::RegisterBenchmark("StatePass_floor", StatePassFloor)->Arg(size)->Unit(kUnit);
        benchmark::RegisterBenchmark("StatePassTwoCalls", StatePassTwoCalls)
            ->Arg(size)
            ->Unit(kUnit);
        // Wall time, because the reading happens on other threads that the calling thread's CPU
        // time would not count.
        benchmark::RegisterBenchmark("StatePassThreaded", StatePassThreaded)
            ->Arg(size)
            ->Unit(kUnit)
            ->UseRealTime();
    }
    // Registered for 1000 folders, the number NtfsFolders makes.
    benchmark::RegisterBenchmark("StatePassNtfs", StatePassNtfs)->Arg(1000)->Unit(kUnit);
    benchmark::RegisterBenchmark("StatePassNtfs_floor", StatePassNtfsFloor)->Arg(1000)->Unit(kUnit);
    // Five iterations at millisecond resolution.
    benchmark::RegisterBenchmark("PasswordCheck", PasswordCheck)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(5);
    return true;
}();

}  // namespace
