// Hidenooks: reads the command line, makes sure it is the only running copy for this user's folder
// list, and starts with the password window.
#include <QApplication>
#include <chrono>
#include <cstdio>

#include "app/folder_list.h"
#include "catalogue/data_file.h"
#include "common/text.h"
#include "ui/command_line.h"
#include "ui/look.h"
#include "ui/program.h"
#include "ui/shell.h"
#include "ui/single_instance.h"

int main(int argc, char* argv[]) {
    QApplication::setApplicationName(QStringLiteral("hidenooks"));
    QApplication::setApplicationVersion(QStringLiteral(HN_VERSION));
    if (const std::optional<int> status = hn::ui::ReadEarlyCommandLine(argc, argv)) return *status;

    QApplication app(argc, argv);
    hn::ui::UseProgramFonts();
    QApplication::setDesktopFileName(QStringLiteral("hidenooks"));
    QApplication::setQuitOnLastWindowClosed(true);
    if (const std::optional<int> status = hn::ui::ReadCommandLine(QApplication::arguments())) {
        return *status;
    }

    const hn::DataFileLocation where = hn::UserDataFileLocation();
    hn::ui::SingleInstance instance(where.path);
    switch (instance.Claim()) {
        case hn::ui::SingleInstance::Outcome::Handed:
            return 0;
        case hn::ui::SingleInstance::Outcome::Refused:
            std::fprintf(
                stderr, "%s\n",
                qPrintable(QString::fromStdString(hn::ShownText(instance.reason().toStdString()))));
            hn::ui::UseProgramIcon();
            hn::ui::ShowMessage(nullptr, instance.reason());
            return 1;
        case hn::ui::SingleInstance::Outcome::First:
            break;
    }

    if (const hn::Result own = hn::OwnFilesUsable(where); !own) {
        std::fprintf(stderr, "hidenooks: %s\n", hn::ShownText(own.reason()).c_str());
        hn::ui::UseProgramIcon();
        hn::ui::ShowMessage(nullptr, hn::ui::TextToQt(own.reason()));
        return 1;
    }
    const hn::PreparedDataFile prepared = hn::PrepareDataFile(where);
    if (const std::string notice = hn::DataFileNotice(prepared, where); !notice.empty()) {
        hn::ui::UseProgramIcon();
        hn::ui::ShowMessage(nullptr, hn::ui::TextToQt(notice));
    }
    hn::FolderList list(prepared.path);
    hn::ui::Program program(list);
    QObject::connect(&instance, &hn::ui::SingleInstance::showRequested, &program,
                     &hn::ui::Program::BringToFront);
    program.Start();
    const int status = QApplication::exec();
    // A change made just before Close is still written; a drive that hangs holds the end only
    // this long, with every window already gone.
    (void)list.WaitForSaves(std::chrono::seconds(5));
    return status;
}
