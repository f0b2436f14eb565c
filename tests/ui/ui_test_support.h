#pragma once

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <functional>
#include <string>

#include "app/folder_list.h"
#include "tests/platform_expect.h"
#include "tests/sandbox.h"
#include "ui/FolderSelect.h"
#include "ui/MainForm.h"
#include "ui/program.h"
#include "ui/shell.h"

// What the window tests share: a sandbox with its own settings store and data file, the message
// boxes and shell services answered in advance, and a way to act inside a modal window.
namespace hn::test {

class UiSandbox {
public:
    UiSandbox() {
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(sandbox.path("config")));
        test::ForgetStoredSettings();
        ui::testing::Enable();
        ui::testing::Reset();
    }
    ~UiSandbox() {
        // A watch for a window that never showed ends with its test: it points into the test.
        qDeleteAll(
            qApp->findChildren<QTimer*>(QStringLiteral("WhenShown"), Qt::FindDirectChildrenOnly));
        ui::testing::Reset();
        qunsetenv("XDG_CONFIG_HOME");
    }
    std::string path(std::string_view relative = {}) const { return sandbox.path(relative); }

    Sandbox sandbox;
    FolderList list{sandbox.path("Hn.mhn")};
};

// Runs `action` on the first visible top-level window of type T once it is shown (inside its
// modal loop). If none shows within the time, or the dialog is still open that long after the
// action, it is ended so that no test hangs.
template <class T>
void WhenShown(std::function<void(T*)> action, bool* ran = nullptr, int timeoutMs = 10000) {
    auto* timer = new QTimer(qApp);
    timer->setObjectName(QStringLiteral("WhenShown"));
    timer->setInterval(10);
    QObject::connect(
        timer, &QTimer::timeout, [timer, waited = 0, action, ran, timeoutMs]() mutable {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                if (T* window = qobject_cast<T*>(widget); window && window->isVisible()) {
                    timer->stop();
                    timer->deleteLater();
                    if (ran) *ran = true;
                    action(window);
                    // A failed check inside `action` returns early and may leave the dialog open:
                    // end it after a while so that the test reports instead of hanging.
                    if (auto* dialog = qobject_cast<QDialog*>(window)) {
                        QPointer<QDialog> open(dialog);
                        QTimer::singleShot(timeoutMs, [open] {
                            if (open && open->isVisible()) open->done(0);
                        });
                    }
                    return;
                }
            }
            waited += 10;
            if (waited > timeoutMs) {
                timer->stop();
                timer->deleteLater();
                for (QWidget* widget : QApplication::topLevelWidgets()) {
                    if (auto* dialog = qobject_cast<QDialog*>(widget);
                        dialog && dialog->isVisible()) {
                        dialog->done(0);
                    }
                }
            }
        });
    timer->start();
}

// The next widget that the Tab key can reach after `widget` (labels and viewports skipped).
inline QWidget* NextTabStop(QWidget* widget) {
    for (QWidget* next = widget->nextInFocusChain(); next && next != widget;
         next = next->nextInFocusChain()) {
        if (next->focusPolicy() & Qt::TabFocus) return next;
    }
    return nullptr;
}

// True when the window's centre is the centre of its screen's available area (within a few pixels).
inline bool CentredOnScreen(const QWidget* window) {
    const QPoint offset =
        window->frameGeometry().center() - window->screen()->availableGeometry().center();
    return offset.manhattanLength() <= 4;
}

// How long a password check may take to answer (Argon2id, slow on purpose, and slower still on a
// busy machine or under Wine).
constexpr int kCheckMs = 30000;

// A sandbox path as the windows take it.
inline QString Q(const std::string& text) { return QString::fromStdString(text); }

// A folder name that code page 1252, the Windows list's under Wine, cannot spell.
inline QString NameOutsideTheCodePage() {
    return QStringLiteral("\u0422\u0430\u0439\u043d\u0438\u043a");
}

// What is wrong with the messages shown once `folder`, named outside the code page, was offered
// to the list: on Windows, one refusal that names it and says why, with nothing asked; elsewhere,
// where every name is kept as its bytes, the confirmation alone. Empty when all is right.
inline QString CodePageRefusalProblem(const QString& folder) {
    const QStringList shown = ui::testing::messages();
    if (shown.size() != 1) return QStringLiteral("shown: ") + shown.join(QStringLiteral(" | "));
    if (!OnWindows()) {
        return shown[0].startsWith(QStringLiteral("Create Secret Folder at :-")) ? QString()
                                                                                 : shown[0];
    }
    const bool refused =
        ui::testing::pendingAnswers() == 1 &&
        shown[0].contains(QStringLiteral("cannot keep this folder")) &&
        shown[0].contains(QStringLiteral("code page 1252")) &&
        shown[0].endsWith(QStringLiteral("\r\n\r\n") + QDir::toNativeSeparators(folder));
    return refused ? QString() : shown[0];
}

// The main window is made while a password is being checked, and shown only once it is admitted.
inline bool MainFormShown(const hn::ui::Program& program) {
    return program.mainForm() != nullptr && program.mainForm()->isVisible();
}

// The folder states are read off the window's thread: waits until the rows show them.
inline bool StatesShown(hn::ui::MainForm& form) {
    return QTest::qWaitFor([&] { return form.StatesSettled(); }, 10000);
}

// The list is saved off the window's thread: its data file once every save begun is written.
inline std::string SavedList(const hn::FolderList& list) {
    (void)list.WaitForSaves(std::chrono::seconds(30));
    return ReadFile(list.DataFile());
}

// What a row of the main window's list tells a screen reader of its folder's state.
inline QString RowWords(const hn::ui::MainForm& form, int row) {
    return form.model()
        ->data(form.model()->index(row - 1, 0), Qt::AccessibleDescriptionRole)
        .toString();
}

// Clicks a row of the main window's list, as the user does.
inline void ClickRow(hn::ui::MainForm& form, int row) {
    const QModelIndex index = form.model()->index(row - 1, 1);
    form.XPLV1->scrollTo(index);
    QTest::mouseClick(form.XPLV1->viewport(), Qt::LeftButton, {},
                      form.XPLV1->visualRect(index).center());
}

// Select Folder's list reads its folders off the window's thread: shows `folder` and waits until
// it is listed. True when it is.
inline bool ListFolder(hn::ui::DirList* list, const QString& folder) {
    list->setPath(folder);
    return QTest::qWaitFor([list] { return !list->reading(); }, 10000) &&
           list->folder() == hn::ui::names::Absolute(folder);
}

// Waits until Select Folder's list shows the folder it was last asked for.
inline bool Listed(hn::ui::DirList* list) {
    return QTest::qWaitFor([list] { return !list->reading(); }, 10000);
}

}  // namespace hn::test
