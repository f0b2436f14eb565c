// Drives the real windows on a display (scripts/screenshot.sh runs it under Xvfb) and saves
// pictures of them: the password window and the main window with a few sample folders.
// Usage: hn_screenshot OUTPUT_FOLDER
#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <filesystem>

#include "app/folder_list.h"
#include "catalogue/folder_table.h"
#include "folders/folder_ops.h"
#include "settings/password.h"
#include "ui/FolderSelect.h"
#include "ui/GetCommentsForm.h"
#include "ui/MainForm.h"
#include "ui/Password_Form.h"
#include "ui/SetPassword.h"
#include "ui/look.h"
#include "ui/program.h"
#include "ui/shell.h"

namespace {

bool Save(QWidget* window, const QString& file) {
    QTest::qWait(300);
    QScreen* screen = window->screen();
    // The window as the X server shows it (with the title bar when a window manager draws one).
    const QRect area = window->frameGeometry();
    QPixmap picture = screen->grabWindow(0, area.x(), area.y(), area.width(), area.height());
    if (picture.isNull()) picture = window->grab();
    const bool saved = picture.save(file);
    std::printf("%s %s\n", saved ? "saved" : "could not save", qPrintable(file));
    return saved;
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setWindowIcon(hn::ui::ProgramIcon());
    if (argc < 2) {
        std::fprintf(stderr, "usage: hn_screenshot OUTPUT_FOLDER\n");
        return 2;
    }
    const QString out = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    QDir().mkpath(out);

    // A sandbox: its own settings store and data file, and sample folders.
    QTemporaryDir sandbox(QDir::tempPath() + QStringLiteral("/ann-XXXXXX"));
    if (!sandbox.isValid()) return 1;
    const auto in = [&sandbox](const char* name) {
        return hn::ui::PathFromQt(sandbox.filePath(QString::fromUtf8(name)));
    };
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(in(".config")));
    if (!hn::StorePassword("nook").ok()) return 1;
    namespace fs = std::filesystem;
    const std::string home = hn::ui::PathFromQt(sandbox.path());
    for (const char* name : {"Private/Letters", "Private/Tax returns 2025", "Photos/Holidays",
                             "Projects/Novel drafts"}) {
        fs::create_directories(home + "/" + name);
    }
    hn::FolderTable table;
    (void)table.Append(home + "/Private/Letters", "Letters from the bank");
    (void)table.Append(home + "/Private/Tax returns 2025", "Scanned returns and receipts");
    (void)table.Append(home + "/Photos/Holidays", "Summer 2026");
    (void)table.Append(home + "/Old stuff/", "Removed last spring");
    (void)table.Append(home + "/Projects/Novel drafts/", "");
    for (std::size_t i : {1u, 2u, 5u})
        (void)hn::MakeFolderInvisible(std::string(table.FolderPath(i)));
    hn::FolderList list(in("Hn.mhn"));
    if (!hn::SaveFolderList(table, list.DataFile()).ok()) return 1;

    hn::ui::Program program(list);
    program.Start();
    hn::ui::Password_Form& passwordForm = *program.passwordForm();
    if (!QTest::qWaitForWindowExposed(&passwordForm)) return 1;
    QTest::keyClicks(passwordForm.Text1, QStringLiteral("nook"));
    bool ok = Save(&passwordForm, out + QStringLiteral("/password-window.png"));
    QTest::keyClick(passwordForm.Text1, Qt::Key_Return);
    // The password check is slow on purpose.
    // The main window is made, hidden, while the password is checked.
    (void)QTest::qWaitFor(
        [&program] { return program.mainForm() != nullptr && program.mainForm()->isVisible(); },
        30000);
    hn::ui::MainForm* main = program.mainForm();
    if (!main || !QTest::qWaitForWindowExposed(main)) return 1;
    const QModelIndex row = main->model()->index(2, 0);
    QTest::mouseClick(main->XPLV1->viewport(), Qt::LeftButton, {},
                      main->XPLV1->visualRect(row).center() + QPoint(60, 0));
    ok = Save(main, out + QStringLiteral("/main-window.png")) && ok;

    // The dialogs, shown modelessly here so the tool can picture them.
    QDir::setCurrent(sandbox.filePath(QStringLiteral("Private")));
    {
        hn::ui::FolderSelect dialog(list, main);
        dialog.XPText201->setText(QStringLiteral("Letters/2026"));
        dialog.XPText202->setText(QStringLiteral("This year's letters"));
        dialog.show();
        if (!QTest::qWaitForWindowExposed(&dialog)) return 1;
        // Its folders and volumes are read in the background.
        (void)QTest::qWaitFor([&dialog] { return dialog.Settled(); }, 10000);
        ok = Save(&dialog, out + QStringLiteral("/folder-select.png")) && ok;
    }
    {
        hn::ui::GetCommentsForm dialog(main);
        dialog.XPText201->setText(QStringLiteral("Letters from the bank"));
        dialog.show();
        if (!QTest::qWaitForWindowExposed(&dialog)) return 1;
        ok = Save(&dialog, out + QStringLiteral("/comments.png")) && ok;
        dialog.XPButton201->click();
    }
    {
        hn::ui::SetPassword dialog;
        dialog.Text1->setText(QStringLiteral("nook"));
        dialog.Text2->setText(QStringLiteral("NOOK"));
        dialog.show();
        if (!QTest::qWaitForWindowExposed(&dialog)) return 1;
        ok = Save(&dialog, out + QStringLiteral("/set-password.png")) && ok;
        dialog.Command3->setEnabled(true);
        dialog.Command3->click();
    }
    return ok ? 0 : 1;
}
