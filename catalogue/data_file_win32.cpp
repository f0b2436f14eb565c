#include <filesystem>

#include "catalogue/data_file.h"
#include "catalogue/folder_table.h"
#include "common/platform_files.h"

namespace hn {

// Windows keeps the list in the program's folder.
DataFileLocation UserDataFileLocation() { return {DefaultDataFilePath(), {}, {}}; }

Result MakePrivateFolder(const std::string& folder) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) return Result::Fail("Cannot create the folder \"" + folder + "\": " + ec.message());
    return Result::Ok();
}

}  // namespace hn
