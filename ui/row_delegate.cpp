#include "ui/row_delegate.h"

#include <QEvent>
#include <QPainter>

#include "ui/focus_mark.h"
#include "ui/look.h"

namespace hn::ui {

RowDelegate::RowDelegate(QAbstractItemView* view) : QStyledItemDelegate(view), view_(view) {
    view->installEventFilter(this);
}

void RowDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    const QVariant foreground = index.data(Qt::ForegroundRole);
    if (foreground.canConvert<QBrush>()) {
        option->palette.setBrush(QPalette::HighlightedText, foreground.value<QBrush>());
    }
    // The current row has a frame of its own, drawn whole across both columns.
    option->state &= ~QStyle::State_HasFocus;
}

void RowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const {
    QStyledItemDelegate::paint(painter, option, index);
    const QRect& r = option.rect;
    if (option.state & QStyle::State_Selected) {
        painter->save();
        painter->setPen(kFrameBlue);
        painter->drawLine(r.topLeft(), r.topRight());
        painter->drawLine(r.bottomLeft(), r.bottomRight());
        painter->restore();
    }
    if (!view_->hasFocus() || view_->currentIndex().row() != index.row()) return;
    const int w = kFocusMarkWidth;
    painter->fillRect(QRect(r.left(), r.top(), r.width(), w), kFocusMarkColour);
    painter->fillRect(QRect(r.left(), r.bottom() - w + 1, r.width(), w), kFocusMarkColour);
    if (index.column() == 0) {
        painter->fillRect(QRect(r.left(), r.top(), w, r.height()), kFocusMarkColour);
    }
    if (index.column() == index.model()->columnCount() - 1) {
        painter->fillRect(QRect(r.right() - w + 1, r.top(), w, r.height()), kFocusMarkColour);
    }
}

bool RowDelegate::editorEvent(QEvent*, QAbstractItemModel*, const QStyleOptionViewItem&,
                              const QModelIndex&) {
    // Keys and clicks, also on the check box, move on to the view, which selects the row.
    return false;
}

bool RowDelegate::eventFilter(QObject* watched, QEvent* event) {
    if (watched != view_) return QStyledItemDelegate::eventFilter(watched, event);
    // The view repaints only the current cell as the focus or the current row moves; the frame
    // spans the row.
    const QEvent::Type type = event->type();
    if (type == QEvent::FocusIn || type == QEvent::FocusOut || type == QEvent::KeyPress) {
        view_->viewport()->update();
    }
    return false;
}

}  // namespace hn::ui
