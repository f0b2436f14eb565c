#include "ui/row_delegate.h"

#include <QPainter>

#include "ui/look.h"

namespace hn::ui {

void RowDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    const QVariant foreground = index.data(Qt::ForegroundRole);
    if (foreground.canConvert<QBrush>()) {
        option->palette.setBrush(QPalette::HighlightedText, foreground.value<QBrush>());
    }
}

void RowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const {
    QStyledItemDelegate::paint(painter, option, index);
    if (!(option.state & QStyle::State_Selected)) return;
    painter->save();
    painter->setPen(kFrameBlue);
    const QRect& r = option.rect;
    painter->drawLine(r.topLeft(), r.topRight());
    painter->drawLine(r.bottomLeft(), r.bottomRight());
    painter->restore();
}

bool RowDelegate::editorEvent(QEvent*, QAbstractItemModel*, const QStyleOptionViewItem&,
                              const QModelIndex&) {
    // Keys and clicks, also on the check box, move on to the view, which selects the row.
    return false;
}

}  // namespace hn::ui
