/*
 * Works out where the folder list lives on POSIX systems: a hidenooks folder under the XDG data
 * home. The list beside the executable is the former location, from which an existing list is
 * moved in.
 */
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
    // When neither HOME nor the passwd entry gives a home, this yields the root-level
    // /.local/share.
    return home + "/.local/share";
}

}  // namespace

DataFileLocation UserDataFileLocation() {
    const std::string folder = DataHome() + "/hidenooks";
    return {folder + "/" + std::string(kDataFileName), folder, DefaultDataFilePath()};
}

}  // namespace hn
