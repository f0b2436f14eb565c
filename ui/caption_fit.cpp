/*
 * FitCaptionsWhenPolished attaches a CaptionFitter. On the window's first Polish event, the fitter
 * runs FitCaptions once and then detaches. FitCaptions first gathers the named, tab-focusable,
 * visible controls as rectangles in window coordinates. For each non-empty label it picks the
 * vertical alignment with the most room from controls above or below, then tightens letter spacing
 * until the text stops kCaptionRoom short of the next control to its right. Each non-empty button
 * is tightened until its text lies inside its inset box. All measuring goes through TextRect at
 * device-pixel scale.
 */
#include "ui/caption_fit.h"

#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QWidget>
#include <algorithm>
#include <functional>
#include <vector>

namespace hn::ui {
namespace {

constexpr int kTightest = 86;  // letter spacing, percent: still easy to read

QRectF PlaceIn(const QWidget* window, const QWidget* widget, const QRectF& rect) {
    // Shifts `rect` by the widget's origin as seen from the window.
    return rect.translated(widget->mapTo(window, QPoint(0, 0)));
}

// Sets `widget`'s text tighter, in steps, until `fits` holds for it (or as tight as it goes).
void Tighten(QWidget* widget, const std::function<bool()>& fits) {
    QFont font = widget->font();
    // fits() is tested before each step, so text that already fits keeps its font untouched;
    // otherwise spacing tries 98, 96 … 86 and stays at 86 if still too wide.
    for (int spacing = 98; !fits() && spacing >= kTightest; spacing -= 2) {
        font.setLetterSpacing(QFont::PercentageSpacing, spacing);
        widget->setFont(font);
    }
}

// The controls that a caption keeps clear of, in window coordinates.
std::vector<QRectF> Controls(const QWidget* window) {
    std::vector<QRectF> controls;
    for (const QWidget* widget : window->findChildren<QWidget*>()) {
        // Labels without tab focus are left out, so a label's own box never counts as an obstacle.
        if ((widget->focusPolicy() & Qt::TabFocus) && !widget->objectName().isEmpty() &&
            widget->isVisibleTo(window)) {
            controls.push_back(PlaceIn(window, widget, QRectF(widget->rect())));
        }
    }
    return controls;
}

// Open intervals: ranges that only touch, such as 0..10 and 10..20, do not overlap.
bool Overlap(qreal a1, qreal a2, qreal b1, qreal b2) { return a1 < b2 && b1 < a2; }

// The least room between `text` and the controls above or below it.
qreal RoomAboveAndBelow(const QRectF& text, const std::vector<QRectF>& controls) {
    // With no control sharing any of the text's columns, the room stays huge and the label is
    // never moved.
    qreal room = 1e9;
    for (const QRectF& c : controls) {
        if (!Overlap(text.left(), text.right(), c.left(), c.right())) continue;
        // For text at 10..20 and a control at 25..40, max(5, -30) gives 5; a control overlapping
        // the text gives a negative room.
        room = std::min(room, std::max(c.top() - text.bottom(), text.top() - c.bottom()));
    }
    return room;
}

// Where the first control to the right of `text`, on its line, begins.
qreal RightLimit(const QRectF& text, const std::vector<QRectF>& controls, qreal otherwise) {
    qreal limit = otherwise;
    for (const QRectF& c : controls) {
        // Only controls on the same line that start at or right of the text's left edge count;
        // with none, the window width is the limit.
        if (Overlap(text.top(), text.bottom(), c.top(), c.bottom()) && c.left() >= text.left()) {
            limit = std::min(limit, c.left());
        }
    }
    return limit;
}

void FitLabel(QWidget* window, QLabel* label, const std::vector<QRectF>& controls) {
    const auto text = [window, label] {
        const int flags =
            static_cast<int>(label->alignment()) | (label->wordWrap() ? Qt::TextWordWrap : 0);
        return PlaceIn(window, label,
                       TextRect(label, QRectF(label->contentsRect()), flags, label->text()));
    };
    // Up or down within its box, where it would come too near a control above or below.
    const Qt::Alignment across = label->alignment() & Qt::AlignHorizontal_Mask;
    if (RoomAboveAndBelow(text(), controls) < kCaptionRoom) {
        qreal best = -1e9;
        Qt::Alignment bestAlignment = label->alignment();
        // Strict > keeps the earliest best, so ties favour centred, then top.
        for (const Qt::Alignment down : {Qt::AlignVCenter, Qt::AlignTop, Qt::AlignBottom}) {
            label->setAlignment(across | down);
            if (const qreal room = RoomAboveAndBelow(text(), controls); room > best) {
                best = room;
                bestAlignment = across | down;
            }
        }
        label->setAlignment(bestAlignment);
    }
    Tighten(label, [&] {
        const QRectF at = text();
        // Fits when the text ends at least kCaptionRoom before that limit.
        return at.right() <= RightLimit(at, controls, window->width()) - kCaptionRoom;
    });
}

void FitButton(QPushButton* button) {
    // Inset by kCaptionRoom at the sides and 1 at top and bottom.
    const QRectF room = QRectF(button->rect()).adjusted(kCaptionRoom, 1, -kCaptionRoom, -1);
    Tighten(button, [button, room] {
        const QRectF text =
            TextRect(button, QRectF(button->rect()), Qt::AlignCenter, button->text());
        return room.contains(text);
    });
}

void FitCaptions(QWidget* window) {
    const std::vector<QRectF> controls = Controls(window);
    for (QLabel* label : window->findChildren<QLabel*>()) {
        if (!label->text().isEmpty()) FitLabel(window, label, controls);
    }
    for (QPushButton* button : window->findChildren<QPushButton*>()) {
        if (!button->text().isEmpty()) FitButton(button);
    }
}

class CaptionFitter : public QObject {
public:
    explicit CaptionFitter(QWidget* window) : QObject(window) { window->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Polish) {
            FitCaptions(static_cast<QWidget*>(watched));
            // Removing the filter makes the fitting one-shot; returning false lets the window
            // handle Polish as usual.
            watched->removeEventFilter(this);
        }
        return false;
    }
};

}  // namespace

QRectF TextRect(const QWidget* widget, const QRectF& area, int flags, const QString& text) {
    // Font and area are scaled by the device pixel ratio, laid out, then scaled back. At ratio 2,
    // a 9 pt font is measured at 18 pt in a 200×40 area for a 100×20 box, and the result is
    // halved.
    const qreal ratio = widget->devicePixelRatioF();
    QFont font = widget->font();
    // A font with no point size was set in pixels, so its pixel size is scaled instead.
    if (font.pointSizeF() > 0) {
        font.setPointSizeF(font.pointSizeF() * ratio);
    } else {
        font.setPixelSize(qRound(font.pixelSize() * ratio));
    }
    const QRectF scaled(area.topLeft() * ratio, area.size() * ratio);
    const QRectF laid = QFontMetricsF(font, widget).boundingRect(scaled, flags, text);
    return QRectF(laid.topLeft() / ratio, laid.size() / ratio);
}

// The fitter is the window's child and is deleted with it.
void FitCaptionsWhenPolished(QWidget* window) { new CaptionFitter(window); }

}  // namespace hn::ui
