// Every caption keeps room: its text, as the font lays it out (wrapped where it is drawn wrapped),
// stays 2 px and more inside its button, and 2 px and more away from every other control, in every
// window. Run at 96 dpi and again at 1.5x (QT_SCALE_FACTOR), where the fonts are hinted otherwise.
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "tests/ui/look_support.h"

using hn::test::UiSandbox;

namespace {

constexpr qreal kRoom = 2;

// Where a text lies in `window`, as laid out in `area` of `widget` at the screen's own scale (a
// scaled screen draws the font at its own size, hinted otherwise).
QRectF TextIn(QWidget* window, QWidget* widget, const QRectF& area, int flags,
              const QString& text) {
    const qreal scale = widget->devicePixelRatioF();
    QFont font = widget->font();
    font.setPointSizeF(font.pointSizeF() * scale);
    const QRectF laid =
        QFontMetricsF(font, widget)
            .boundingRect(QRectF(area.topLeft() * scale, area.size() * scale), flags, text);
    return QRectF(laid.topLeft() / scale, laid.size() / scale)
        .translated(widget->mapTo(window, QPoint(0, 0)));
}

QMarginsF Inside(const QRectF& outer, const QRectF& inner) {
    return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
            outer.bottom() - inner.bottom()};
}

}  // namespace

class CaptionRoomTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void captionsKeepTheirRoom();
};

void CaptionRoomTest::captionsKeepTheirRoom() {
    UiSandbox box;
    int measured = 0;
    for (const auto& window : hn::test::AllWindows(box)) {
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        const QString name = window->objectName();
        std::vector<std::pair<QString, QRectF>> controls;  // every control, in window coordinates
        for (QWidget* widget : window->findChildren<QWidget*>()) {
            if ((widget->focusPolicy() & Qt::TabFocus) && widget->isVisibleTo(window.get()) &&
                !widget->objectName().isEmpty()) {
                controls.emplace_back(
                    widget->objectName(),
                    QRectF(widget->mapTo(window.get(), QPoint(0, 0)), QSizeF(widget->size())));
            }
        }
        std::vector<std::pair<QString, QRectF>> captions;
        // A button's text, centred over the whole button as it is drawn.
        for (QPushButton* button : window->findChildren<QPushButton*>()) {
            if (button->text().isEmpty()) continue;
            const QRectF whole(button->mapTo(window.get(), QPoint(0, 0)), QSizeF(button->size()));
            const QRectF text = TextIn(window.get(), button, QRectF(button->rect()),
                                       Qt::AlignCenter | Qt::TextWordWrap, button->text());
            const QMarginsF margins = Inside(whole, text);
            qInfo("%s.%s \"%s\": %.1f, %.1f, %.1f, %.1f px from the left, top, right, bottom",
                  qPrintable(name), qPrintable(button->objectName()),
                  qPrintable(button->text().replace(QLatin1Char('\n'), QLatin1Char('|'))),
                  margins.left(), margins.top(), margins.right(), margins.bottom());
            QVERIFY2(std::min({margins.left(), margins.top(), margins.right(), margins.bottom()}) >=
                         kRoom,
                     qPrintable(name + QLatin1Char('.') + button->objectName()));
            ++measured;
        }
        // A label's text, as the label lays it out, and each frame's caption.
        for (QLabel* label : window->findChildren<QLabel*>()) {
            const int flags =
                static_cast<int>(label->alignment()) | (label->wordWrap() ? Qt::TextWordWrap : 0);
            captions.emplace_back(
                label->text(),
                TextIn(window.get(), label, QRectF(label->contentsRect()), flags, label->text()));
        }
        for (hn::ui::XPFrame* frame : window->findChildren<hn::ui::XPFrame*>()) {
            const QFontMetricsF metrics(frame->font(), frame);
            const QRectF at(hn::ui::XPFrame::kRadius, 0,
                            metrics.horizontalAdvance(frame->caption()) + 6, metrics.height());
            captions.emplace_back(frame->caption(), TextIn(window.get(), frame, at, Qt::AlignCenter,
                                                           frame->caption()));
        }
        for (const auto& [caption, text] : captions) {
            double nearest = 1e9;
            QString nearestName;
            for (const auto& [control, place] : controls) {
                const QRectF room = place.adjusted(-kRoom, -kRoom, kRoom, kRoom);
                const double gapX =
                    std::max(place.left() - text.right(), text.left() - place.right());
                const double gapY =
                    std::max(place.top() - text.bottom(), text.top() - place.bottom());
                const double gap = std::max(gapX, gapY);
                if (gap < nearest) nearest = gap, nearestName = control;
                QVERIFY2(!room.intersects(text),
                         qPrintable(QStringLiteral("%1: \"%2\" is %3 px from %4")
                                        .arg(name, caption)
                                        .arg(gap, 0, 'f', 1)
                                        .arg(control)));
            }
            qInfo("%s \"%s\": %.1f px from %s", qPrintable(name), qPrintable(caption), nearest,
                  qPrintable(nearestName));
            ++measured;
        }
        window->hide();
    }
    QVERIFY(measured > 20);
}

QTEST_MAIN(CaptionRoomTest)
#include "caption_room_test.moc"
