#include "ui/window_order.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>
#include <vector>

namespace hn::ui {

void CloseWindows(const QStringList& order) {
    for (const QString& name : order) {
        // Closing one window may delete others: look them up afresh for each name.
        std::vector<QPointer<QWidget>> named;
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window->objectName() == name) named.emplace_back(window);
        }
        for (const QPointer<QWidget>& window : named) {
            if (window) window->close();
        }
    }
}

void BringToFront(std::initializer_list<QWidget*> windows) {
    QWidget* window = QApplication::activeModalWidget();
    for (QWidget* candidate : windows) {
        if (!window && candidate && candidate->isVisible()) window = candidate;
    }
    if (!window) return;
    if (window->isMinimized()) window->showNormal();
    window->raise();
    window->activateWindow();
}

}  // namespace hn::ui
