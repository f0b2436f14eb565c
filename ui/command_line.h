#pragma once

#include <QStringList>
#include <optional>

// The program takes no arguments beyond --help, --version, --list and --reveal-all.
namespace hn::ui {

// Reads the command line before the window system starts, so that --help, --version, --list,
// --reveal-all and a wrong option are answered in a terminal without a display. The toolkit's own
// options are passed over.
// Returns the exit status when the program should end there.
std::optional<int> ReadEarlyCommandLine(int& argc, char** argv);

// Reads the command line left once the toolkit has taken its own options: --help and --version
// print and end (status 0); --list and --reveal-all run and end with their own status; anything
// else prints the usage to stderr and ends with status 2.
std::optional<int> ReadCommandLine(const QStringList& arguments);

}  // namespace hn::ui
