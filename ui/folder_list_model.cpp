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
    flags_.assign(count, 0);
    flags_.shrink_to_fit();
    std::string path;  // reused: the attribute calls take a NUL-terminated path
    hn::FolderStatePass pass;
    for (std::size_t i = 1; i <= count; ++i) {
        path.assign(table.FolderPath(i));
        // FolderExists and IsFolderHidden from one attribute read.
        const hn::FolderState state = pass.Query(path);
        flags_[i - 1] =
            static_cast<std::uint8_t>((state.exists ? kExists : 0) | (state.hidden ? kChecked : 0));
    }
    endResetModel();
}

std::string_view FolderListModel::Path(std::size_t index) const {
    const std::size_t slot = index + 1;
    if (!table_ || slot > table_->FolderCount()) return {};
    return table_->FolderPath(slot);
}

std::string_view FolderListModel::Comment(std::size_t index) const {
    const std::size_t slot = index + 1;
    if (!table_ || slot > table_->FolderCount()) return {};
    return table_->FolderComment(slot);
}

int FolderListModel::rowCount(const QModelIndex& parent) const {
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
            return index.column() == 0 ? PathToQt(std::string(Path(row)))
                                       : TextToQt(std::string(Comment(row)));
        case Qt::ForegroundRole:
            return (flags & kExists) ? QColor(0, 0, 0) : kMissingRed;
        case Qt::CheckStateRole:
            if (index.column() != 0) return {};
            return (flags & kChecked) ? Qt::Checked : Qt::Unchecked;
        case Qt::AccessibleDescriptionRole:
            // The state that the check box and the colour show, as words.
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
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == 0) flags |= Qt::ItemIsUserCheckable;
    return flags;
}

}  // namespace hn::ui
