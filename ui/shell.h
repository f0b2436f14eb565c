#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <string>
#include <vector>

class QWidget;

// Message boxes and the shell services (folder picker, open action), behind thin wrappers that
// tests answer in advance so that nothing blocks.
namespace hn::ui {

inline constexpr const char* kAppTitle = "Shadecase";

// A modal message box titled "Shadecase", no icon, an OK button.
void ShowMessage(QWidget* parent, const QString& text);
// A modal Yes/No confirmation titled "Shadecase", no icon; true only on Yes.
bool AskYesNo(QWidget* parent, const QString& text);
// A confirmation: the question, CR LF twice, then the path.
QString Confirmation(const QString& question, const std::string& path);

// The folder picker titled "Please select a folder:": the chosen folder as Qt names it, absolute,
// without a trailing separator (a root keeps its own), or empty on cancel. PathFromQt gives the
// path to act on, once FolderNameKept has allowed it.
QString BrowseForFolder(QWidget* owner);
// True when the folder list can keep `folder` (as Qt names it) under its own name; otherwise says
// why over `parent`, naming the folder.
bool FolderNameKept(QWidget* parent, const QString& folder);
// Where the picker starts: the user's desktop folder, or home where there is none.
QString PickerStartFolder();
enum class Opened { Yes, Missing, NotAFolder, NoFileManager };
// The open action for folders, made on the window's thread and called on any, so that it can wait
// on the folder's drive: shows an existing directory in the desktop's file manager, over `owner`.
// Anything else (a file, a missing path, an empty text) is not opened: nothing is ever run
// through it.
std::function<Opened(const std::string& path)> FolderOpener(QWidget* owner);

// Paths are bytes on Linux, not always UTF-8: PathToQt gives the form shown, with each byte that
// is not UTF-8 written \xFF and a backslash \\; act on the bytes themselves, never on that text.
// PathFromQt encodes a typed or picked path in the file-name encoding. On Windows paths and texts
// are in the ANSI code page (ui/text_codec_*.cpp).
QString PathToQt(const std::string& path);
std::string PathFromQt(const QString& path);
// A folder as Qt names it ("Z:/Private"), written the platform's way for the user ("Z:\\Private").
QString ShownPath(const QString& qtPath);
// Comments are text: UTF-8 on Linux.
QString TextToQt(const std::string& text);
std::string TextFromQt(const QString& text);
// Passwords are always UTF-8, so that no character typed is lost to a code page.
std::string PasswordFromQt(const QString& text);

// Test hooks. After Enable(), no box, picker or file manager is shown: each message is recorded,
// each question takes the next queued answer (No when none is queued, and that is recorded as
// unexpected), each picker records where it starts and takes the next queued directory (cancel when
// none), and each open action is recorded instead of being handed to the desktop.
namespace testing {
void Enable();
void Disable();  // back to real boxes, picker and desktop
void Reset();
void setNextAnswer(bool yes);
void setNextDirectory(const QString& directory);
void setOpenFails(bool fails);      // the desktop has no file manager to hand folders to
QStringList messages();             // every message and question shown, in order
QStringList unexpected();           // questions asked with no queued answer
QStringList pickerStarts();         // the folder each picker started in, in order
std::vector<std::string> opened();  // paths handed to the desktop's open action
int pendingAnswers();
}  // namespace testing

}  // namespace hn::ui
