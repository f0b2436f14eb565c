#include "ui/folder_list_model.h"

#include <QColor>

#include "folders/folder_ops.h"
#include "ui/look.h"
#include "ui/shell.h"

namespace hn::ui {

FolderListModel::FolderListModel(QObject* parent) : QAbstractTableModel(parent) {}

void FolderListModel::Rebuild(const hn::FolderTable& table) {
    beginResetModel();
    columns_ = 2;
    table_ = &table;
    const std::size_t count = table.FolderCount();
    rows_.resize(count);
    rows_.shrink_to_fit();
    std::string path;  // reused: the attribute calls take a NUL-terminated path
    for (std::size_t i = 1; i <= count; ++i) {
        path.assign(table.FolderPath(i));
        Row& row = rows_[i - 1];
        row.slot = static_cast<std::uint32_t>(i);
        // FolderExists and IsFolderHidden from one attribute read.
        const hn::FolderState state = hn::QueryFolderState(path);
        row.flags =
            static_cast<std::uint8_t>((state.exists ? kExists : 0) | (state.hidden ? kChecked : 0));
    }
    endResetModel();
}

std::string_view FolderListModel::Path(const Row& row) const {
    if (!table_ || row.slot > table_->FolderCount()) return {};
    return table_->FolderPath(row.slot);
}

std::string_view FolderListModel::Comment(const Row& row) const {
    if (!table_ || row.slot > table_->FolderCount()) return {};
    return table_->FolderComment(row.slot);
}

void FolderListModel::CopyTo(hn::FolderTable& table) {
    hn::FolderTable rows;
    rows.Reserve(rows_.size());
    for (const Row& row : rows_) (void)rows.Append(Path(row), Comment(row));
    table = std::move(rows);
    // When the rows read from that table, they now are its slots in order.
    if (&table == table_) {
        for (std::size_t i = 0; i < rows_.size(); ++i)
            rows_[i].slot = static_cast<std::uint32_t>(i + 1);
    }
}

int FolderListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int FolderListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : columns_;
}

QVariant FolderListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= static_cast<int>(rows_.size())) return {};
    const Row& row = rows_[static_cast<std::size_t>(index.row())];
    switch (role) {
        case Qt::DisplayRole:
        case Qt::ToolTipRole:
            return index.column() == 0 ? PathToQt(std::string(Path(row)))
                                       : TextToQt(std::string(Comment(row)));
        case Qt::ForegroundRole:
            return (row.flags & kExists) ? QColor(0, 0, 0) : kMissingRed;
        case Qt::CheckStateRole:
            if (index.column() != 0) return {};
            return (row.flags & kChecked) ? Qt::Checked : Qt::Unchecked;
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
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == 0) flags |= Qt::ItemIsUserCheckable;
    return flags;
}

bool FolderListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || index.column() != 0 || role != Qt::CheckStateRole) return false;
    Row& row = rows_[static_cast<std::size_t>(index.row())];
    const bool checked = value.toInt() == Qt::Checked;
    row.flags =
        static_cast<std::uint8_t>(checked ? (row.flags | kChecked) : (row.flags & ~kChecked));
    emit dataChanged(index, index, {Qt::CheckStateRole});
    return true;
}

bool FolderListModel::removeRows(int row, int count, const QModelIndex& parent) {
    if (parent.isValid() || row < 0 || count <= 0 || row + count > static_cast<int>(rows_.size())) {
        return false;
    }
    beginRemoveRows(parent, row, row + count - 1);
    rows_.erase(rows_.begin() + row, rows_.begin() + row + count);
    endRemoveRows();
    return true;
}

}  // namespace hn::ui
