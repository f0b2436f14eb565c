#include "ui/window_order.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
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

namespace {

// Watches one window for its first drawing, then closes another; gone with either.
class CloseAfterPaint : public QObject {
public:
    CloseAfterPaint(QWidget* leaving, QWidget* coming) : QObject(coming), leaving_(leaving) {
        coming->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            // The event loop's next turn: the drawing has then been handed to the screen.
            if (leaving_) QTimer::singleShot(0, leaving_.data(), &QWidget::close);
            deleteLater();
        }
        return false;
    }

private:
    QPointer<QWidget> leaving_;
};

}  // namespace

void CloseOnceDrawn(QWidget* leaving, QWidget* coming) {
    if (!leaving) return;
    if (!coming || !coming->isVisible()) {
        leaving->close();
        return;
    }
    new CloseAfterPaint(leaving, coming);
}

}  // namespace hn::ui
