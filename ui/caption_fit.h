#pragma once

#include <QFontMetricsF>
#include <QRectF>
#include <QString>

class QWidget;

// Captions that keep their room whatever face stands in for the named fonts: nothing moves or
// changes size; a label's text moves up or down within its own box, and a text too wide for its
// room is set a little tighter.
namespace hn::ui {

// The room a caption keeps from its button's edges (and the focus mark inside them), and from
// every other control.
inline constexpr int kCaptionRoom = 3;

// Fits the captions of `window`'s buttons and labels once its controls are in place.
void FitCaptionsWhenPolished(QWidget* window);

// Where `text` lies when `widget` draws it in `area` with `flags`, laid out at the size the
// screen draws it (so with the hinting of a scaled screen too).
QRectF TextRect(const QWidget* widget, const QRectF& area, int flags, const QString& text);

}  // namespace hn::ui
