#pragma once

#include <string>

#include "common/result.h"

// Where the folder list lives for the user who runs the program.
namespace hn {

struct DataFileLocation {
    std::string path;        // the list this program reads and writes
    std::string folder;      // the folder to create for it; empty when it needs none
    std::string formerPath;  // where earlier versions kept it; empty when that is `path`
};

// The platform's rule: the user's local application data folder on Windows, the user's data
// folder elsewhere; `formerPath` is the list an older version kept beside the executable.
DataFileLocation UserDataFileLocation();

struct PreparedDataFile {
    std::string path;               // the list to use
    bool movedIn = false;           // the former list was copied to `path`
    Result problem = Result::Ok();  // why the list could not go where it belongs
};

// Makes sure the list at `where.path` can be used: creates its folder, and when it is absent moves
// a non-empty former list in (a copy written atomically) or creates it empty. New files are
// readable by the user alone.
PreparedDataFile PrepareDataFile(const DataFileLocation& where);

}  // namespace hn
