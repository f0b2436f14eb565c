// Hidenooks: reads the command line, makes sure it is the only running copy for this user's folder
// list, and shows the password window.
#include <QApplication>
#include <cstdio>

#include "catalogue/data_file.h"
#include "ui/Password_Form.h"
#include "ui/app_state.h"
#include "ui/command_line.h"
#include "ui/data_file.h"
#include "ui/look.h"
#include "ui/shell.h"
#include "ui/single_instance.h"

int main(int argc, char* argv[]) {
    QApplication::setApplicationName(QStringLiteral("hidenooks"));
    QApplication::setApplicationVersion(QStringLiteral(HN_VERSION));
    if (const std::optional<int> status = hn::ui::ReadEarlyCommandLine(argc, argv)) return *status;

    QApplication app(argc, argv);
    QApplication::setDesktopFileName(QStringLiteral("hidenooks"));
    QApplication::setWindowIcon(hn::ui::ProgramIcon());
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
            std::fprintf(stderr, "%s\n", qPrintable(instance.reason()));
            hn::ui::ShowMessage(nullptr, instance.reason());
            return 1;
        case hn::ui::SingleInstance::Outcome::First:
            break;
    }

    hn::ui::AppState state;
    state.dataFile = hn::ui::ChooseDataFile(where);
    QObject::connect(&instance, &hn::ui::SingleInstance::showRequested,
                     [&state] { hn::ui::BringToFront(state); });
    hn::ui::Password_Form passwordForm(state);
    passwordForm.Start();
    return QApplication::exec();
}
