#include "catalogue/data_file.h"

#include <filesystem>

#include "common/platform_files.h"

namespace hn {

PreparedDataFile PrepareDataFile(const DataFileLocation& where) {
    namespace fs = std::filesystem;
    PreparedDataFile out{where.path};
    std::error_code ec;
    // A list that is there, or that cannot even be examined, is left to the load and save to
    // report.
    if (fs::symlink_status(where.path, ec).type() != fs::file_type::not_found) {
        // Its folder, made private by an older version or by hand, is made private again.
        if (!where.folder.empty()) (void)MakePrivateFolder(where.folder);
        return out;
    }

    const bool hasFormer = !where.formerPath.empty() && fs::is_regular_file(where.formerPath, ec) &&
                           fs::file_size(where.formerPath, ec) > 0 && !ec;
    if (!where.folder.empty()) {
        if (Result made = MakePrivateFolder(where.folder); !made) {
            if (hasFormer) out.path = where.formerPath;
            out.problem = std::move(made);
            return out;
        }
    }
    if (!hasFormer) {
        // Made now rather than by the first save, so that it is private from the start. A failure
        // shows when the list is saved.
        (void)WriteFileAtomically(where.path, {}, 0600);
        return out;
    }
    const FileBytes former = ReadWholeFile(where.formerPath);
    Result copied = former ? WriteFileAtomically(where.path, former.bytes, 0600) : former.result;
    if (!copied) {
        out.path = where.formerPath;
        out.problem = std::move(copied);
        return out;
    }
    out.movedIn = true;
    return out;
}

}  // namespace hn
