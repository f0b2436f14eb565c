/*
 * Keeps one byte of flags per row beside a pointer to the folder list, and answers the view from
 * both: texts are read from the list's table on each call to data, while colour, font, check box
 * and spoken state come from the flags. Rebuild points the model at a list and sizes the flags to
 * its table. ApplyStates and SetUnknown change flags in place and signal only the rows they touch,
 * and ForgetRow removes a row before its slot leaves the table. The public row accessors count
 * from 1, Qt's indexes and the private helpers from 0.
 */
#include "ui/folder_list_model.h"

#include <QColor>
#include <QFont>
#include <algorithm>

#include "folders/folder_ops.h"
#include "ui/look.h"
#include "ui/shell.h"

namespace hn::ui {
namespace {

// Built once on first use and shared by every unknown row, so data builds no font for each row it
// paints.
const QFont& ItalicListFont() {
    static const QFont font = [] {
        QFont italic = NamedFont(QStringLiteral("Tahoma"), 8);
        italic.setItalic(true);
        return italic;
    }();
    return font;
}

}  // namespace

FolderListModel::FolderListModel(QObject* parent) : QAbstractTableModel(parent) {}

void FolderListModel::Rebuild(const hn::FolderList& list) {
    beginResetModel();
    columns_ = 2;
    list_ = &list;
    // resize keeps the flags of rows still in the table and fills new rows with 0, the unknown
    // state; a shorter table drops the tail. It runs between the reset's begin and end, so the
    // view takes the new row count at once.
    flags_.resize(list.Table().FolderCount(), 0);
    endResetModel();
}

void FolderListModel::ApplyStates(
    const std::vector<std::pair<std::size_t, hn::FolderState>>& states) {
    // first starts at the row count and last at 0. With ten rows and slots 3 and 7, flags 2 and 6
    // are set and rows 2 to 6 (from 0) are signalled. With ten rows and no slot in range, first
    // stays at 10, above last, and nothing is signalled.
    std::size_t first = flags_.size();
    std::size_t last = 0;
    for (const auto& [slot, state] : states) {
        if (slot < 1 || slot > flags_.size()) continue;
        // Each slot from 1 to the row count gets the known bit, plus exists and checked as read; a
        // hidden folder shows a ticked box.
        flags_[slot - 1] = static_cast<std::uint8_t>(kKnown | (state.exists ? kExists : 0) |
                                                     (state.hidden ? kChecked : 0));
        first = std::min(first, slot - 1);
        last = std::max(last, slot - 1);
    }
    if (first > last) return;
    // One signal for the whole run: the view repaints only the rows on screen.
    emit dataChanged(index(static_cast<int>(first), 0), index(static_cast<int>(last), 1));
}

void FolderListModel::SetUnknown(int row) {
    if (row < 1 || row > RowCount()) return;
    // A zero byte is the unknown state: the row turns grey and italic and loses its check box
    // until a state is applied again.
    flags_[Index(row)] = 0;
    emit dataChanged(index(row - 1, 0), index(row - 1, 1));
}

void FolderListModel::ForgetRow(int row) {
    if (row < 1 || row > RowCount()) return;
    // Erasing shifts the later rows' flags up by one, so each keeps its state against the slot
    // that takes its place once the table drops this one.
    beginRemoveRows(QModelIndex(), row - 1, row - 1);
    flags_.erase(flags_.begin() + (row - 1));
    endRemoveRows();
}

std::string_view FolderListModel::Path(std::size_t index) const {
    // index is the row from 0 and slots start at 1, so row 0 reads slot 1. Before any rebuild, or
    // past the table's end, an empty view is returned and the cell shows nothing.
    const std::size_t slot = index + 1;
    if (!list_ || slot > list_->Table().FolderCount()) return {};
    return list_->Table().FolderPath(slot);
}

std::string_view FolderListModel::Comment(std::size_t index) const {
    const std::size_t slot = index + 1;
    if (!list_ || slot > list_->Table().FolderCount()) return {};
    return list_->Table().FolderComment(slot);
}

int FolderListModel::rowCount(const QModelIndex& parent) const {
    // A flat table: only the invisible root has rows.
    return parent.isValid() ? 0 : static_cast<int>(flags_.size());
}

int FolderListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : columns_;
}

QVariant FolderListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= static_cast<int>(flags_.size())) return {};
    const std::size_t row = static_cast<std::size_t>(index.row());
    const std::uint8_t flags = flags_[row];
    switch (role) {
        case Qt::DisplayRole:
        case Qt::ToolTipRole:
            // Column 0 is the path and column 1 the comment; the tooltip repeats the same text, so
            // a cut-off path can be read whole.
            return index.column() == 0 ? PathToQt(std::string(Path(row)))
                                       : TextToQt(std::string(Comment(row)));
        case Qt::ForegroundRole:
            // An unknown row is grey whatever its other bits; a known row is black when its folder
            // exists and red when it does not.
            if (!(flags & kKnown)) return kCheckingGrey;
            return (flags & kExists) ? QColor(0, 0, 0) : kMissingRed;
        case Qt::FontRole:
            // Known rows give no font, so the view's own is used; only unknown rows are italic.
            if (flags & kKnown) return {};
            return ItalicListFont();
        case Qt::CheckStateRole:
            // Only column 0 of a known row has a check box; giving no value for any other cell is
            // what leaves the box out.
            if (index.column() != 0 || !(flags & kKnown)) return {};
            return (flags & kChecked) ? Qt::Checked : Qt::Unchecked;
        case Qt::AccessibleDescriptionRole:
            // The state that the check box and the colour show, as words.
            if (!(flags & kKnown)) return QStringLiteral("Checking");
            if (!(flags & kExists)) return QStringLiteral("Folder no longer exists");
            return (flags & kChecked) ? QStringLiteral("Invisible") : QStringLiteral("Visible");
        default:
            return {};
    }
}

QVariant FolderListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    if (section == 0) return QStringLiteral("Current Hidenooks:-");
    if (section == 1) return QStringLiteral("Comments:-");
    return {};
}

Qt::ItemFlags FolderListModel::flags(const QModelIndex& index) const {
    if (!index.isValid() || index.row() >= RowCount()) return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == 0 && (flags_[static_cast<std::size_t>(index.row())] & kKnown)) {
        // Checkable exactly where data gives a check state, so the flag and the box always agree.
        flags |= Qt::ItemIsUserCheckable;
    }
    return flags;
}

}  // namespace hn::ui
