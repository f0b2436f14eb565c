// Hidenooks: finds the data file beside the executable, opens the settings store and shows the
// password window.
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "catalogue/folder_table.h"
#include "ui/Password_Form.h"
#include "ui/app_state.h"
#include "ui/look.h"
#include "ui/shell.h"

namespace {

// Hn.mhn beside the executable, as the program has always kept it. An installed copy whose folder
// the user cannot write (such as /usr/local/bin) keeps it in the user's data folder instead.
std::string DataFile() {
    const std::string beside = hn::DefaultDataFilePath();
    const QFileInfo file(hn::ui::PathToQt(beside));
    const QFileInfo folder(file.absolutePath());
    if ((file.exists() && file.isWritable()) || (!file.exists() && folder.isWritable())) {
        return beside;
    }
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(data);
    return hn::ui::PathFromQt(
        data + QStringLiteral("/") +
        QString::fromLatin1(hn::kDataFileName.data(),
                            static_cast<qsizetype>(hn::kDataFileName.size())));
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("hidenooks"));
    QApplication::setDesktopFileName(QStringLiteral("hidenooks"));
    QApplication::setWindowIcon(hn::ui::ProgramIcon());
    QApplication::setQuitOnLastWindowClosed(true);

    hn::ui::AppState state;
    state.dataFile = DataFile();
    hn::ui::Password_Form passwordForm(state);
    passwordForm.Start();
    return QApplication::exec();
}
