#include "ui/focus_mark.h"

#include <QApplication>
#include <QEvent>
#include <QFocusFrame>
#include <QPainter>
#include <QPainterPath>

namespace hn::ui {
namespace {

// One per window, moved into the focused control and raised over its parts (a list's viewport
// and scroll bars too). A focus frame by kind, so that assistive technology passes it over.
class FocusMark : public QFocusFrame {
public:
    explicit FocusMark(QWidget* window) : QFocusFrame(window), window_(window) {
        hide();
        connect(qApp, &QApplication::focusChanged, this,
                [this](QWidget*, QWidget* now) { Follow(now); });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // A scroll area raises its scroll bars over its other parts whenever it lays them out.
        if (event->type() == QEvent::ZOrderChange && watched->parent() == parent()) raise();
        return false;
    }

    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // One pixel in from the edge, so that the control's own border stays as it is.
        const qreal inset = 1 + kFocusMarkWidth / 2.0;
        QPainterPath ring;
        ring.addRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), 2, 2);
        painter.setPen(QPen(kFocusMarkColour, kFocusMarkWidth));
        painter.drawPath(ring);
    }

private:
    void Follow(QWidget* now) {
        // Left where it is when the focus leaves: a control that goes takes its mark along, and
        // nothing is moved while a window is being taken apart.
        if (!now || now == window_ || now->window() != window_) {
            hide();
            return;
        }
        if (parentWidget() != now) {
            setParent(now);
            for (QObject* part : now->children()) {
                if (part != this && part->isWidgetType()) part->installEventFilter(this);
            }
        }
        setGeometry(now->rect());
        raise();
        show();
    }

    QWidget* window_;
};

}  // namespace

void ShowFocusMarks(QWidget* window) { new FocusMark(window); }

}  // namespace hn::ui
