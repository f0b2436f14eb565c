#pragma once

#include <QAbstractTableModel>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/folder_list.h"
#include "folders/folder_ops.h"

// XPLV1's content: one row per slot of the list's table, with each folder's state as it was last
// read. The texts are read from the table in place and converted only for the rows on screen, so a
// hundred thousand rows cost a few bytes each and no widgets. A row whose state has not been read
// yet is drawn apart from the three states: grey and italic, without a check box, "Checking" to a
// screen reader.
namespace hn::ui {

class FolderListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit FolderListModel(QObject* parent = nullptr);

    // PopListview's reset, columns and rows. Each row keeps the state last read for its place, so
    // that a rebuild shows no flash of unknown states; new rows start unknown. The model reads the
    // table of `list` from then on, so the list must outlive it (or the next rebuild).
    void Rebuild(const hn::FolderList& list);
    // Sets the states of rows, numbered from 1, as read.
    void ApplyStates(const std::vector<std::pair<std::size_t, hn::FolderState>>& states);
    // The row's state is no longer known (its folder is being changed).
    void SetUnknown(int row);
    // Takes off the row of a slot about to leave the table, so that the rows after it keep their
    // states.
    void ForgetRow(int row);

    // Rows are numbered from 1 here, as the table's slots are.
    std::string RowText(int row) const { return std::string(Path(Index(row))); }
    std::string SubItemText(int row) const { return std::string(Comment(Index(row))); }
    bool RowExists(int row) const { return flags_[Index(row)] & kExists; }
    bool RowChecked(int row) const { return flags_[Index(row)] & kChecked; }
    bool RowKnown(int row) const { return flags_[Index(row)] & kKnown; }
    int RowCount() const { return static_cast<int>(flags_.size()); }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    // Checkable, so that the box's state reaches screen readers; nothing sets it but the disk's
    // state at the rebuild (the base setData refuses every change).
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    static constexpr std::uint8_t kExists = 1;
    static constexpr std::uint8_t kChecked = 2;
    static constexpr std::uint8_t kKnown = 4;
    static std::size_t Index(int row) { return static_cast<std::size_t>(row - 1); }
    // Empty when the table no longer holds the slot.
    std::string_view Path(std::size_t index) const;
    std::string_view Comment(std::size_t index) const;

    const hn::FolderList* list_ = nullptr;
    std::vector<std::uint8_t> flags_;  // each row's state, in table order
    int columns_ = 0;                  // none until the first rebuild
};

}  // namespace hn::ui
