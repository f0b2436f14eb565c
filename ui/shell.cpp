#include "ui/shell.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QUrl>
#include <deque>

#ifdef _WIN32
#include "folders/shell.h"  // shell32's picker and open action (Part 2.2 as written)
#endif

namespace hn::ui {
namespace {

struct TestHooks {
    bool enabled = false;
    std::deque<bool> answers;
    std::deque<QString> directories;
    QStringList messages;
    QStringList unexpected;
    std::vector<std::string> opened;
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
    QMessageBox box(QMessageBox::NoIcon, QString::fromLatin1(kAppTitle), ForDisplay(text), buttons,
                    parent);
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    return box.exec();
}

}  // namespace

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

std::string BrowseForFolder(QWidget* owner) {
    QString chosen;
    TestHooks& hooks = Hooks();
    if (hooks.enabled) {
        if (!hooks.directories.empty()) {
            chosen = hooks.directories.front();
            hooks.directories.pop_front();
        }
    } else {
#ifdef _WIN32
        const hn::shell::Window handle = owner ? static_cast<hn::shell::Window>(owner->winId()) : 0;
        return hn::shell::BrowseForFolder(handle);  // D:\ keeps its backslash, as the Part says
#else
        chosen = QFileDialog::getExistingDirectory(owner, QStringLiteral("Please select a folder:"),
                                                   QString(), QFileDialog::ShowDirsOnly);
#endif
    }
    if (chosen.isEmpty()) return {};
    chosen = QDir::cleanPath(QDir(chosen).absolutePath());  // no trailing separator; "/" stays
    return PathFromQt(chosen);
}

bool OpenFolder(const std::string& path) {
    if (path.empty()) return false;
    const QFileInfo info(PathToQt(path));
    // Only an existing directory: a file (or a link to one) would be run or opened by its type.
    if (!info.exists() || !info.isDir()) return false;
    if (Hooks().enabled) {
        Hooks().opened.push_back(path);
        return true;
    }
#ifdef _WIN32
    return hn::shell::OpenFolder(0, path);
#else
    return QDesktopServices::openUrl(QUrl::fromLocalFile(info.absoluteFilePath()));
#endif
}

QString PathToQt(const std::string& path) {
    return QFile::decodeName(QByteArray(path.data(), static_cast<qsizetype>(path.size())));
}

std::string PathFromQt(const QString& path) { return QFile::encodeName(path).toStdString(); }

QString TextToQt(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string TextFromQt(const QString& text) { return text.toStdString(); }

namespace testing {

void Enable() { Hooks().enabled = true; }
void Disable() { Hooks().enabled = false; }

void Reset() {
    const bool enabled = Hooks().enabled;
    Hooks() = TestHooks{};
    Hooks().enabled = enabled;
}

void setNextAnswer(bool yes) { Hooks().answers.push_back(yes); }
void setNextDirectory(const QString& directory) { Hooks().directories.push_back(directory); }
QStringList messages() { return Hooks().messages; }
QStringList unexpected() { return Hooks().unexpected; }
std::vector<std::string> opened() { return Hooks().opened; }
int pendingAnswers() { return static_cast<int>(Hooks().answers.size()); }

}  // namespace testing
}  // namespace hn::ui
