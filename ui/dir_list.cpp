/*
 * Fills a directory list from a folder's bytes. Show drops empty candidates, stamps each request
 * with the counter asked_, and hands the listing to the drive runner. The answer comes back on the
 * window's thread to Listed, which drops stale stamps and tries the next candidate; when none is
 * left, it falls back to the folder shown before. Fill then adds the ancestors at rising depths
 * and the sorted subfolders one level deeper. The delegate draws each indent from the depth role,
 * so an item's text stays the bare name.
 */
#include "ui/dir_list.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QStyle>
#include <QStyledItemDelegate>
#include <algorithm>
#include <utility>

namespace hn::ui {
namespace {

// The icon as it is, also on the selected row, where it would take the theme's highlight tint.
QIcon Untinted(const QIcon& icon, qreal pixelRatio) {
    // Same 16×16 size as setIconSize, and the same pixmap for Normal and Selected, so a selected
    // row shows the same picture.
    const QPixmap picture = icon.pixmap(QSize(16, 16), pixelRatio);
    QIcon plain;
    plain.addPixmap(picture, QIcon::Normal);
    plain.addPixmap(picture, QIcon::Selected);
    return plain;
}

// Indents each row by its level, so that the item's text stays the name alone.
class LevelIndent : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem indented(option);
        // Moving the left edge shifts both icon and text, and sizeHint widens by the same amount:
        // at depth 2 with a 6-pixel space that is 24 pixels.
        indented.rect.setLeft(option.rect.left() + Indent(option, index));
        QStyledItemDelegate::paint(painter, indented, index);
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return QStyledItemDelegate::sizeHint(option, index) + QSize(Indent(option, index), 0);
    }

private:
    static int Indent(const QStyleOptionViewItem& option, const QModelIndex& index) {
        // Two spaces' width per level.
        return index.data(DirList::kDepthRole).toInt() * 2 *
               option.fontMetrics.horizontalAdvance(QLatin1Char(' '));
    }
};

QByteArray Bytes(const std::string& text) {
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

DirList::DirList(QWidget* parent, DriveRunner run) : QListWidget(parent), run_(std::move(run)) {
    setUniformItemSizes(true);
    setIconSize(QSize(16, 16));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setItemDelegate(new LevelIndent(this));
    connect(this, &QListWidget::itemDoubleClicked, this, &DirList::Enter);
}

void DirList::Enter(QListWidgetItem* item) {
    // Enters the folder by its stored bytes, not by the name shown.
    if (item) Show({item->data(kFolderRole).toByteArray().toStdString()});
}

void DirList::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        Enter(currentItem());
        // Accepted, so the key does not go on to a parent such as a dialog's default button.
        event->accept();
        return;
    }
    QListWidget::keyPressEvent(event);
}

void DirList::Show(std::vector<std::string> folders, std::function<void()> failed,
                   std::function<bool(const std::string&)> firstWanted) {
    // Empty strings are removed, so an empty path counts as nothing to try.
    folders.erase(std::remove(folders.begin(), folders.end(), std::string()), folders.end());
    // Every call advances the stamp, the empty case too, so an answer still on its way for an
    // earlier call is ignored.
    const std::uint64_t asked = ++asked_;
    if (folders.empty()) {
        reading_ = false;
        folder_ = shown_;
        if (failed) failed();
        return;
    }
    std::string folder = folders.front();
    folders.erase(folders.begin());
    // Another folder's entries go at once; a folder listed again keeps them until it is read.
    if (folder != shown_) clear();
    folder_ = folder;
    reading_ = true;
    // The QPointer drops the answer if the list is gone before the drive replies; `wanted` runs on
    // the drive's thread, and declining leaves `subfolders` empty, so the next candidate is tried.
    run_(folder, [self = QPointer<DirList>(this), asked, folder, rest = std::move(folders),
                  failed = std::move(failed), wanted = std::move(firstWanted)] {
        std::optional<std::vector<std::string>> subfolders;
        if (!wanted || wanted(folder)) subfolders = names::Subfolders(folder);
        return std::function<void()>([=] {
            if (self) self->Listed(asked, folder, subfolders, rest, failed);
        });
    });
}

void DirList::Listed(std::uint64_t asked, const std::string& folder,
                     const std::optional<std::vector<std::string>>& subfolders,
                     std::vector<std::string> rest, std::function<void()> failed) {
    if (asked != asked_) return;  // a later choice counts
    if (subfolders) {
        reading_ = false;
        Fill(folder, *subfolders);
    } else if (!rest.empty()) {
        // Falls through to the next candidate with a new stamp, e.g. Show({"/a", "/b"}) with /a
        // unreadable lists /b; `firstWanted` is not passed on.
        Show(std::move(rest), std::move(failed));
    } else {
        reading_ = false;
        folder_ = shown_;
        if (failed) failed();
        // A different folder had cleared the rows, so the old folder is listed again; the stamp
        // check skips this when `failed` itself started a new Show.
        if (count() == 0 && !shown_.empty() && asked == asked_) Show({shown_});
    }
}

void DirList::Fill(const std::string& folder, std::vector<std::string> subfolders) {
    std::vector<std::pair<QString, std::string>> shown;  // sorted by the name shown
    for (std::string& name : subfolders) shown.emplace_back(PathToQt(name), std::move(name));
    std::sort(shown.begin(), shown.end(), [](const auto& a, const auto& b) {
        // Case-insensitive by the shown name, with ties broken by raw bytes so the order is always
        // fixed.
        const int order = a.first.compare(b.first, Qt::CaseInsensitive);
        return order != 0 ? order < 0 : a.second < b.second;
    });

    clear();
    const QIcon open = Untinted(style()->standardIcon(QStyle::SP_DirOpenIcon), devicePixelRatioF());
    const QIcon closed = Untinted(style()->standardIcon(QStyle::SP_DirIcon), devicePixelRatioF());
    const auto add = [this](const QIcon& icon, const QString& name, const std::string& path,
                            int depth) {
        auto* item = new QListWidgetItem(icon, name, this);
        item->setData(Qt::UserRole, PathToQt(path));
        item->setData(kFolderRole, Bytes(path));
        item->setData(kDepthRole, depth);
        // The indent is drawn, so a screen reader is told the level in words.
        item->setData(Qt::AccessibleDescriptionRole, QStringLiteral("Level %1").arg(depth + 1));
        return item;
    };
    // The chain of ancestors: the root, then each level down to the folder itself.
    int depth = 0;
    QListWidgetItem* current = nullptr;
    for (const std::string& level : names::Levels(folder)) {
        current = add(open, ShownPath(PathToQt(names::LevelName(level))), level, depth++);
    }
    // Adds a separator only when missing: "/" stays "/" and "/home" gives "/home/x"; the folder is
    // never empty here, since Show removed empty ones.
    const std::string base = folder.back() == '/' ? folder : folder + '/';
    for (const auto& [name, bytes] : shown) add(closed, name, base + bytes, depth);
    // The last ancestor level is the folder itself, which becomes current.
    setCurrentItem(current);
    const bool changed = folder != shown_;
    folder_ = shown_ = folder;
    // A refresh of the same folder rebuilds the rows but emits nothing.
    if (changed) emit pathChanged(path());
}

}  // namespace hn::ui
