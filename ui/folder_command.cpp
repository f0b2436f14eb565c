#include "ui/folder_command.h"

#include <QString>

#include "app/folder_list.h"
#include "app/folder_report.h"
#include "catalogue/data_file.h"
#include "common/native_text.h"
#include "common/text.h"
#include "folders/attributes.h"
#include "settings/password.h"
#include "ui/console.h"
#include "ui/shell.h"
#include "ui/single_instance.h"

namespace hn::ui {
namespace {

// Shown text is UTF-8; the console takes the program's encoding, which holds every character of
// it, as each came from that encoding or is plain ASCII.
std::string ForConsole(const std::string& shown) {
    return TextFromQt(QString::fromUtf8(shown.data(), static_cast<qsizetype>(shown.size())));
}

// `text`, in the program's encoding, may name paths: it shows no control character.
void Complain(const std::string& text) {
    console::Err(ForConsole("hidenooks: " + ShownText(NativeToUtf8(text)) + "\n"));
}

// Asked only when a password is set, as the windows ask it.
bool Admitted() {
    if (!hn::PasswordIsSet()) return true;
    std::optional<std::string> typed = console::ReadSecretLine("Viewer password: ");
    if (!typed) {
        Complain("no password was given; nothing was read out or changed.");
        return false;
    }
    const bool admitted = hn::CheckPassword(*typed);
    hn::WipeText(*typed);
    if (!admitted) Complain("wrong password; nothing was read out or changed.");
    return admitted;
}

}  // namespace

int RunFolderCommand(FolderCommand command) {
    const hn::DataFileLocation where = hn::UserDataFileLocation();
    // Held to the end, so that no window saves its own list meanwhile.
    SingleInstance instance(where.path);
    if (!instance.Hold()) {
        Complain(TextFromQt(instance.reason()));
        return kWindowRunning;
    }
    // Another user's list or settings would decide what is revealed, and whether to ask at all.
    if (const hn::Result own = hn::OwnFilesUsable(where); !own) {
        Complain(own.reason());
        return 1;
    }
    if (!Admitted()) return kWrongPassword;

    const hn::PreparedDataFile prepared = hn::PrepareDataFile(where);
    if (const std::string notice = hn::DataFileNotice(prepared, where); !notice.empty()) {
        Complain(notice);
    }
    hn::FolderList list(prepared.path);
    if (hn::attr::PathFileExists(prepared.path)) {
        if (const hn::Result loaded = list.Load(); !loaded) {
            Complain("the folder list could not be read: " + loaded.reason());
            return 1;
        }
    }
    const hn::FolderReport report = command == FolderCommand::List
                                        ? hn::ListFolders(list.Shared())
                                        : hn::RevealFolders(list.Shared());
    console::Out(ForConsole(report.text));
    return report.failed ? 1 : 0;
}

}  // namespace hn::ui
