#include "ui/shell.h"

#include <QAbstractButton>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QStandardPaths>
#include <deque>
#include <mutex>

#include "app/folder_list.h"
#include "folders/attributes.h"
#include "ui/look.h"
#include "ui/native_shell.h"

namespace hn::ui {
namespace {

struct TestHooks {
    bool enabled = false;
    std::deque<bool> answers;
    std::deque<QString> directories;
    QStringList messages;
    QStringList unexpected;
    QStringList pickerStarts;
    std::mutex openMutex;  // guards the two below, which the drives' threads use
    std::vector<std::string> opened;
    bool openFails = false;
};

TestHooks& Hooks() {
    static TestHooks hooks;
    return hooks;
}

// The stored text keeps CR LF; a label shows one line break for each.
QString ForDisplay(const QString& text) {
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return shown;
}

int RunBox(QWidget* parent, const QString& text, QMessageBox::StandardButtons buttons) {
    UseProgramFonts();  // also for a box shown before any window
    QMessageBox box(QMessageBox::NoIcon, QString::fromLatin1(kAppTitle), ForDisplay(text), buttons,
                    parent);
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    box.setPalette(ProgramPalette());
    // Some styles put their own icons on OK, Yes and No; the boxes have none.
    for (QAbstractButton* button : box.buttons()) button->setIcon(QIcon());
    const int answer = box.exec();
    // The keyboard goes back to the window the box was shown over, also where no window manager
    // hands it back.
    if (parent && parent->window()->isVisible()) parent->window()->activateWindow();
    return answer;
}

}  // namespace

std::string PasswordFromQt(const QString& text) { return text.toStdString(); }

void ShowMessage(QWidget* parent, const QString& text) {
    if (Hooks().enabled) {
        Hooks().messages << text;
        return;
    }
    RunBox(parent, text, QMessageBox::Ok);
}

bool AskYesNo(QWidget* parent, const QString& text) {
    TestHooks& hooks = Hooks();
    if (hooks.enabled) {
        hooks.messages << text;
        if (hooks.answers.empty()) {
            hooks.unexpected << text;
            return false;
        }
        const bool yes = hooks.answers.front();
        hooks.answers.pop_front();
        return yes;
    }
    return RunBox(parent, text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

QString Confirmation(const QString& question, const std::string& path) {
    return question + QStringLiteral("\r\n\r\n") + PathToQt(path);
}

QString PickerStartFolder() {
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    if (!desktop.isEmpty() && QFileInfo(desktop).isDir()) return desktop;
    return QDir::homePath();
}

QString BrowseForFolder(QWidget* owner) {
    TestHooks& hooks = Hooks();
    QString chosen;
    if (!hooks.enabled) {
        chosen = native::BrowseForFolder(owner);
    } else {
        hooks.pickerStarts << PickerStartFolder();
        if (!hooks.directories.empty()) {
            chosen = hooks.directories.front();
            hooks.directories.pop_front();
        }
    }
    if (chosen.isEmpty()) return {};
    return QDir::cleanPath(QDir(chosen).absolutePath());
}

bool FolderNameKept(QWidget* parent, const QString& folder) {
    const hn::Result spelled = hn::FolderList::CheckNameSpelled(folder.toStdString());
    if (!spelled) {
        ShowMessage(parent,
                    TextToQt(spelled.reason()) + QStringLiteral("\r\n\r\n") + ShownPath(folder));
    }
    return spelled.ok();
}

std::function<Opened(const std::string& path)> FolderOpener(QWidget* owner) {
    // Chosen here, on the window's thread; the hooks' record is shared with the drives' threads.
    std::function<bool(const std::string&)> open = [](const std::string& path) {
        TestHooks& hooks = Hooks();
        const std::lock_guard<std::mutex> lock(hooks.openMutex);
        if (hooks.openFails) return false;
        hooks.opened.push_back(path);
        return true;
    };
    if (!Hooks().enabled) open = native::FolderOpener(owner);
    return [open = std::move(open)](const std::string& path) {
        // Only an existing directory: a file (or a link to one) would be run or opened by its type.
        const std::uint32_t word =
            path.empty() ? hn::attr::kInvalid : hn::attr::GetFileAttributes(path);
        if (word == hn::attr::kInvalid) return Opened::Missing;
        if ((word & hn::attr::kDirectory) == 0) return Opened::NotAFolder;
        return open(path) ? Opened::Yes : Opened::NoFileManager;
    };
}

namespace testing {

void Enable() { Hooks().enabled = true; }
void Disable() { Hooks().enabled = false; }

void Reset() {
    TestHooks& hooks = Hooks();
    hooks.answers.clear();
    hooks.directories.clear();
    hooks.messages.clear();
    hooks.unexpected.clear();
    hooks.pickerStarts.clear();
    const std::lock_guard<std::mutex> lock(hooks.openMutex);
    hooks.opened.clear();
    hooks.openFails = false;
}

void setNextAnswer(bool yes) { Hooks().answers.push_back(yes); }
void setNextDirectory(const QString& directory) { Hooks().directories.push_back(directory); }
void setOpenFails(bool fails) {
    const std::lock_guard<std::mutex> lock(Hooks().openMutex);
    Hooks().openFails = fails;
}
QStringList messages() { return Hooks().messages; }
QStringList unexpected() { return Hooks().unexpected; }
QStringList pickerStarts() { return Hooks().pickerStarts; }
std::vector<std::string> opened() {
    const std::lock_guard<std::mutex> lock(Hooks().openMutex);
    return Hooks().opened;
}
int pendingAnswers() { return static_cast<int>(Hooks().answers.size()); }

}  // namespace testing
}  // namespace hn::ui
