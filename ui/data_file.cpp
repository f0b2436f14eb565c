/*
 * Prepares the folder list's file at the given location and returns the path to use; when a former
 * list was moved in, a message box gives the new path and the former one.
 */
#include "ui/data_file.h"

#include "ui/shell.h"

namespace hn::ui {

std::string ChooseDataFile(const hn::DataFileLocation& where) {
    const hn::PreparedDataFile prepared = hn::PrepareDataFile(where);
    if (prepared.movedIn) {
        ShowMessage(nullptr, QStringLiteral("Your folder list now lives in\r\n%1\r\n\r\nIt was "
                                            "copied from\r\n%2\r\nwhich is no longer used.")
                                 .arg(PathToQt(prepared.path), PathToQt(where.formerPath)));
    } else if (!prepared.problem) {
        QString text = TextToQt(prepared.problem.reason());
        if (prepared.path != where.path) {
            text += QStringLiteral("\r\n\r\nThe folder list is used where it is:\r\n") +
                    PathToQt(prepared.path);
        }
        ShowMessage(nullptr, text);
    }
    return prepared.path;
}

}  // namespace hn::ui
