// A small driver of the core, built for both platforms, so that the Linux tests and scripts can
// compare what each back end does on the same folders and settings. Arguments are a sequence of
// operations; each prints one line:
//   get PATH                        attribute word, decimal
//   set PATH WORD                   "ok" or "fail"
//   create PATH WORD                Create's folder path; "ok", or "fail: " and the reason
//   make-private PATH               the program's own folder; "ok", or "fail: " and the reason
//   write-file PATH HEX             replaces the file; "ok", or "fail: " and the reason
//   write SECTION NAME HEX          plain setting; "ok" or "fail"
//   write-scrambled SECTION NAME HEX
//   read SECTION NAME               "=" and the value, hex
//   read-unscrambled SECTION NAME
//   make-folders DIR COUNT          COUNT folders under DIR, every second one hidden; "ok"
//   state-pass DIR COUNT REPEATS    "exists=E hidden=H ns=N", N the fastest pass in nanoseconds
// Texts travel as hex so that spaces survive every command line on the way.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "common/platform_files.h"
#include "folders/attributes.h"
#include "folders/folder_ops.h"
#include "settings/settings.h"
#include "tests/hex_text.h"

namespace {

using hn::test::FromHex;
using hn::test::ToHex;

// Folders per parent, as in the core benchmarks.
constexpr int kFoldersPerParent = 1000;

std::vector<std::string> FolderPaths(const std::string& dir, int count) {
    const char sep = hn::PathSeparator();
    std::vector<std::string> paths;
    paths.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        char tail[32];
        std::snprintf(tail, sizeof tail, "g%03d%cf%06d", i / kFoldersPerParent, sep, i);
        paths.push_back(dir + sep + tail);
    }
    return paths;
}

bool MakeFolders(const std::string& dir, int count) {
    const auto paths = FolderPaths(dir, count);
    for (std::size_t i = 0; i < paths.size(); ++i) {
        std::error_code ec;
        std::filesystem::create_directories(paths[i], ec);
        if (ec) return false;
        if (i % 2 == 0 && !hn::MakeFolderInvisible(paths[i])) return false;
    }
    return true;
}

std::string StatePass(const std::string& dir, int count, int repeats) {
    const auto paths = FolderPaths(dir, count);
    long long best = -1;
    int exists = 0, hidden = 0;
    for (int r = 0; r < repeats; ++r) {
        exists = hidden = 0;
        const auto start = std::chrono::steady_clock::now();
        for (const auto& path : paths) {
            const hn::FolderState state = hn::QueryFolderState(path);
            exists += state.exists;
            hidden += state.hidden;
        }
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                            std::chrono::steady_clock::now() - start)
                            .count();
        if (best < 0 || ns < best) best = ns;
    }
    return "exists=" + std::to_string(exists) + " hidden=" + std::to_string(hidden) +
           " ns=" + std::to_string(best);
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    std::size_t i = 0;
    const auto take = [&]() -> std::string {
        if (i >= args.size()) {
            std::fputs("wine_probe: missing argument\n", stderr);
            std::exit(2);
        }
        return args[i++];
    };
    while (i < args.size()) {
        const std::string op = take();
        std::string line;
        if (op == "get") {
            line = std::to_string(hn::attr::GetFileAttributes(take()));
        } else if (op == "set") {
            const std::string path = take();
            const auto word = static_cast<std::uint32_t>(std::stoul(take()));
            line = hn::attr::SetFileAttributes(path, word) ? "ok" : "fail";
        } else if (op == "create") {
            const std::string path = take();
            const auto word = static_cast<std::uint32_t>(std::stoul(take()));
            const hn::attr::MadeFolder made =
                hn::attr::CreateFolderPath(path, word, hn::attr::LastLevel::kOwn);
            line = !made         ? "fail: " + made.made.reason()
                   : made.hidden ? "ok"
                                 : "fail: " + made.hidden.reason();
        } else if (op == "make-private") {
            const hn::Result made = hn::MakePrivateFolder(take());
            line = made ? "ok" : "fail: " + made.reason();
        } else if (op == "write-file") {
            const std::string path = take();
            const hn::Result written = hn::WriteFileAtomically(path, FromHex(take()));
            line = written ? "ok" : "fail: " + written.reason();
        } else if (op == "write" || op == "write-scrambled") {
            const std::string section = take(), name = take(), text = FromHex(take());
            line = hn::WriteSetting(section, name, text, op == "write-scrambled") ? "ok" : "fail";
        } else if (op == "read" || op == "read-unscrambled") {
            const std::string section = take(), name = take();
            line = "=" + ToHex(hn::ReadSetting(section, name, op == "read-unscrambled"));
        } else if (op == "make-folders") {
            const std::string dir = take();
            line = MakeFolders(dir, std::stoi(take())) ? "ok" : "fail";
        } else if (op == "state-pass") {
            const std::string dir = take();
            const int count = std::stoi(take());
            line = StatePass(dir, count, std::stoi(take()));
        } else {
            std::fprintf(stderr, "wine_probe: unknown operation %s\n", op.c_str());
            return 2;
        }
        std::printf("%s\n", line.c_str());
    }
    return 0;
}
