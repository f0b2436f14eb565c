// Clearing a hidden folder from the recent lists, beside 10,000 thumbnails and a recently-used.xbel
// of 1,000 bookmarks, against reading those files once (listing the thumbnails' folder, opening
// and reading each file whole). Each iteration times both on the same machine; the counters give
// the floor, the ratio and its target, which scripts/bench.sh prints.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/scratch.h"
#include "folders/recent_places.h"

namespace {

const hn::bench::Scratch scratch("hn-recentbench");
constexpr int kThumbnails = 10000;
constexpr int kBookmarks = 1000;
// With 100, indices 0, 100, 200 and so on fall in Secret: 100 of the 10,000 thumbnails and 10 of
// the 1,000 bookmarks.
constexpr int kEveryInSecret = 100;  // one entry in so many lies in the hidden folder

// Builds a PNG chunk: the data's length as four big-endian bytes, then the type, the data and four
// zero bytes. For example, 13 bytes of data give the length bytes 00 00 00 0D.
std::string Chunk(const std::string& type, const std::string& data) {
    std::string out;
    for (int shift = 24; shift >= 0; shift -= 8)
        out += static_cast<char>((data.size() >> shift) & 0xff);
    return out + type + data + std::string(4, '\0');
}

std::string FileUri(int i) {
    return "file://" + scratch.root() + (i % kEveryInSecret == 0 ? "/Secret/" : "/Other/") +
           "photo%20" + std::to_string(i) + ".jpg";
}

// A thumbnail as GNOME writes one: its texts, then about 6 KB of image.
std::string Png(int i) {
    return std::string("\x89PNG\r\n\x1a\n", 8) + Chunk("IHDR", std::string(13, '\1')) +
           Chunk("tEXt", std::string("Thumb::URI", 10) + '\0' + FileUri(i)) +
           Chunk("tEXt", std::string("Thumb::MTime\0", 13) + "1700000000") +
           Chunk("tEXt", std::string("Software\0", 9) + "GNOME::ThumbnailFactory") +
           Chunk("IDAT", std::string(6000, 'x')) + Chunk("IEND", "");
}

// Bookmark i points at FileUri(i) for i from 0 to 999, so exactly ten of them lie under Secret.
std::string Xbel() {
    std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xbel version=\"1.0\"\n"
        "      xmlns:bookmark=\"http://www.freedesktop.org/standards/desktop-bookmarks\"\n"
        "      xmlns:mime=\"http://www.freedesktop.org/standards/shared-mime-info\"\n>\n";
    for (int i = 0; i < kBookmarks; ++i) {
        text += "  <bookmark href=\"" + FileUri(i) +
                "\" added=\"2026-12-01T10:00:00.000000Z\" modified=\"2026-12-01T10:00:00.000000Z\" "
                "visited=\"2026-12-01T10:00:00.000000Z\">\n    <info>\n      <metadata "
                "owner=\"http://freedesktop.org\">\n        <mime:mime-type type=\"image/jpeg\"/>\n"
                "        <bookmark:applications>\n          <bookmark:application name=\"eog\" "
                "exec=\"&apos;eog %u&apos;\" modified=\"2026-12-01T10:00:00.000000Z\" "
                "count=\"1\"/>\n        </bookmark:applications>\n      </metadata>\n    "
                "</info>\n  </bookmark>\n";
    }
    return text + "</xbel>";
}

// Aborts on a failed open or a short write, so a benchmark never runs on a fixture that differs
// from the one intended.
void Write(const std::string& path, const std::string& bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
        std::abort();
    }
    ::close(fd);
}

struct Lists {
    hn::recent::Places places;
    std::string thumbnails, xbel, xbelBytes;
};

// Built on the first call only, before the timed loop starts, so writing the 10,000 thumbnails is
// never timed; every iteration shares the result.
const Lists& Made() {
    static const Lists lists = [] {
        Lists made;
        made.places.home = scratch.root();
        made.places.data = scratch.root() + "/data";
        made.places.cache = scratch.root() + "/cache";
        made.thumbnails = made.places.cache + "/thumbnails/normal";
        std::filesystem::create_directories(made.thumbnails);
        std::filesystem::create_directories(made.places.data);
        // Secret exists as a real folder, though no photo is ever written into it.
        std::filesystem::create_directories(scratch.root() + "/Secret");
        for (int i = 0; i < kThumbnails; ++i) {
            Write(made.thumbnails + "/" + std::to_string(i) + ".png", Png(i));
        }
        made.xbel = made.places.data + "/recently-used.xbel";
        // Only the text is kept here; the xbel file itself is first written by Restore at the
        // start of the first iteration.
        made.xbelBytes = Xbel();
        return made;
    }();
    return lists;
}

// Puts back what a cleaning removed.
void Restore(const Lists& lists) {
    // Rewrites the xbel whole, but only the thumbnails at indices 0, 100, …, 9900, which are the
    // ones a cleaning is expected to delete; the other 9,900 are left as they are.
    Write(lists.xbel, lists.xbelBytes);
    for (int i = 0; i < kThumbnails; i += kEveryInSecret) {
        Write(lists.thumbnails + "/" + std::to_string(i) + ".png", Png(i));
    }
}

// The floor: each file found and read whole, once.
std::size_t ReadAll(const Lists& lists) {
    std::size_t bytes = 0;
    std::vector<char> buffer(64 * 1024);
    const auto read = [&](int dirFd, const char* name) {
        const int fd = ::openat(dirFd, name, O_RDONLY | O_CLOEXEC);
        // A file that cannot be opened is skipped, not counted.
        if (fd < 0) return;
        for (ssize_t n; (n = ::read(fd, buffer.data(), buffer.size())) > 0;) {
            bytes += static_cast<std::size_t>(n);
        }
        ::close(fd);
    };
    read(AT_FDCWD, lists.xbel.c_str());
    DIR* dir = ::opendir(lists.thumbnails.c_str());
    if (!dir) return bytes;
    while (const dirent* entry = ::readdir(dir)) {
        // The leading-dot test also drops the directory's own "." and ".." entries.
        if (entry->d_name[0] != '.') read(::dirfd(dir), entry->d_name);
    }
    ::closedir(dir);
    return bytes;
}

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void ForgetRecent(benchmark::State& state) {
    const Lists& lists = Made();
    // 10000 / 100 + 1000 / 100 = 100 thumbnails + 10 bookmarks = 110 removals.
    const std::size_t expected = kThumbnails / kEveryInSecret + kBookmarks / kEveryInSecret;
    double total = 0, floorTotal = 0;
    for (auto _ : state) {
        Restore(lists);
        auto start = std::chrono::steady_clock::now();
        // The matcher is built inside the timed span, so its construction counts towards the
        // cleaning's cost.
        hn::recent::FolderMatcher matcher({{scratch.root() + "/Secret", true}}, nullptr);
        const hn::recent::Cleaned cleaned = hn::recent::Forget(matcher, lists.places);
        const double took = Seconds(start);
        if (cleaned.removed != expected || !cleaned.problems.empty()) {
            state.SkipWithError("the cleaning did not remove what it should");
        }
        total += took;
        // With UseManualTime, the reported time is the cleaning alone; the floor goes only into
        // its own counter.
        state.SetIterationTime(took);

        // The floor runs after the cleaning, so it lists and reads the 9,900 thumbnails left and
        // the xbel as the cleaning left it.
        start = std::chrono::steady_clock::now();
        // DoNotOptimize keeps the byte count alive, so the reads cannot be optimised away.
        benchmark::DoNotOptimize(ReadAll(lists));
        floorTotal += Seconds(start);
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["floor_us"] = floorTotal / n * 1e6;
    // The ratio is 0 rather than a division by zero when the floor measured no time.
    state.counters["ratio"] = floorTotal > 0 ? total / floorTotal : 0;
    state.counters["target"] = 2.0;
}

const bool registered = [] {
    // Registered during static initialisation, which is the same time the scratch folder and its
    // settings redirect are set up.
    benchmark::RegisterBenchmark("ForgetRecent", ForgetRecent)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime();
    return true;
}();

}  // namespace
