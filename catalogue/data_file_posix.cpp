#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "catalogue/data_file.h"
#include "catalogue/folder_table.h"
#include "common/platform_files.h"

namespace hn {
namespace {

// $XDG_DATA_HOME, or ~/.local/share when it is unset, empty or relative.
std::string DataHome() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/') return xdg;
    std::string home;
    if (const char* env = std::getenv("HOME"); env && *env) {
        home = env;
    } else if (const passwd* user = ::getpwuid(::getuid()); user && user->pw_dir) {
        home = user->pw_dir;
    }
    return home + "/.local/share";
}

}  // namespace

DataFileLocation UserDataFileLocation() {
    const std::string folder = DataHome() + "/hidenooks";
    return {folder + "/" + std::string(kDataFileName), folder, DefaultDataFilePath()};
}

Result MakePrivateFolder(const std::string& folder) {
    for (std::size_t end = folder.find('/', 1);; end = folder.find('/', end + 1)) {
        const std::string level = folder.substr(0, end);
        if (!level.empty() && ::mkdir(level.c_str(), 0700) != 0 && errno != EEXIST) {
            return Result::Fail("Cannot create the folder \"" + level +
                                "\": " + SystemErrorText(errno));
        }
        if (end == std::string::npos) break;
    }
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        return Result::Fail("Cannot create the folder \"" + folder +
                            "\": " + SystemErrorText(ENOTDIR));
    }
    return Result::Ok();
}

}  // namespace hn
