#pragma once

#include <QAbstractItemView>
#include <QStyledItemDelegate>

namespace hn::ui {

// Draws XPLV1's rows: a selected row is edged in dark blue and keeps its own text colour (a missing
// folder stays red); while the list has the keyboard, its current row is framed, chosen or not; and
// neither a key nor a click flips a check box, which only shows the folder's state.
class RowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit RowDelegate(QAbstractItemView* view);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAbstractItemView* view_;
};

}  // namespace hn::ui
