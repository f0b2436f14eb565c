#include "ui/FolderSelect.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPainter>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QStyle>
#include <QStyledItemDelegate>
#include <algorithm>

#include "folders/attributes.h"
#include "ui/folder_names.h"
#include "ui/shell.h"

namespace hn::ui {
namespace {

// The icon as it is, also on the selected row, where it would take the theme's highlight tint.
QIcon Untinted(const QIcon& icon, qreal pixelRatio) {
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

// The folder the program was started in, unless that is the program's own folder or one the user
// cannot make folders in, as when a Start-menu shortcut starts it in its install folder or a
// desktop menu in "/"; then the user's Documents folder, or home where there is none; the root
// last.
QStringList StartFolders() {
    QStringList folders;
    const QString current = QDir::currentPath();
    const bool own = QFileInfo(current) == QFileInfo(QCoreApplication::applicationDirPath());
    if (!own && hn::attr::CanMakeFolderIn(PathFromQt(current))) folders << current;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty()) folders << documents;
    folders << QDir::homePath() << QDir::rootPath();
    return folders;
}

}  // namespace

DirList::DirList(QWidget* parent) : QListWidget(parent) {
    setUniformItemSizes(true);
    setIconSize(QSize(16, 16));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setItemDelegate(new LevelIndent(this));
    connect(this, &QListWidget::itemDoubleClicked, this, &DirList::Enter);
}

void DirList::Enter(QListWidgetItem* item) {
    if (item) setFolder(item->data(kFolderRole).toByteArray().toStdString());
}

void DirList::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        Enter(currentItem());
        event->accept();
        return;
    }
    QListWidget::keyPressEvent(event);
}

bool DirList::setPath(const QString& folder) { return setFolder(names::Absolute(folder)); }

bool DirList::setFolder(const std::string& folder) {
    if (folder.empty()) return false;
    std::optional<std::vector<std::string>> subfolders = names::Subfolders(folder);
    if (!subfolders) return false;
    std::vector<std::pair<QString, std::string>> shown;  // sorted by the name shown
    for (std::string& name : *subfolders) shown.emplace_back(PathToQt(name), std::move(name));
    std::sort(shown.begin(), shown.end(), [](const auto& a, const auto& b) {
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
    const std::string base = folder.back() == '/' ? folder : folder + '/';
    for (const auto& [name, bytes] : shown) add(closed, name, base + bytes, depth);
    setCurrentItem(current);
    const bool changed = folder != folder_;
    folder_ = folder;
    if (changed) emit pathChanged(path());
    return true;
}

FolderSelect::FolderSelect(hn::FolderList& list, QWidget* parent)
    : FixedDialog(parent, Qt::WindowCloseButtonHint, 7320, 6120, Exit::Anyway, Place::BySystem),
      list_(list) {
    InstallAccessibleRoles();
    setObjectName(QStringLiteral("FolderSelect"));
    setWindowTitle(QStringLiteral("Select Folder"));
    setAccessibleName(windowTitle());
    setWindowIcon(ProgramIcon());

    XPFrame201 = new XPFrame(this, QStringLiteral("XPFrame201"), QStringLiteral("Select Folder"));
    PlaceTw(XPFrame201, 120, 120, 7092, 5412);
    Drive1 = new DriveList(XPFrame201);
    Drive1->setObjectName(QStringLiteral("Drive1"));
    PlaceTw(Drive1, 240, 360, 3132, 288);
    XPButton203 = MakeButton(XPFrame201, QStringLiteral("XPButton203"), QString());
    PlaceTw(XPButton203, 3480, 360, 288, 288);
    XPButton203->setIcon(NewFolderIcon());
    XPButton203->setIconSize(QSize(16, 16));
    XPButton203->setToolTip(QStringLiteral("Create"));
    XPButton203->setAccessibleName(QStringLiteral("New folder"));
    XPLabel201 = new QLabel(QStringLiteral("New Folder Name"), XPFrame201);
    XPLabel201->setObjectName(QStringLiteral("XPLabel201"));
    XPLabel201->setAutoFillBackground(true);
    XPLabel201->move(Tw(240), Tw(4560));
    XPLabel201->adjustSize();  // sized to its text
    XPText201 = MakeTextField(XPFrame201, QStringLiteral("XPText201"));
    PlaceTw(XPText201, 1800, 4560, 3612, 288);
    XPLabel202 = new QLabel(QStringLiteral("Comments"), XPFrame201);
    XPLabel202->setObjectName(QStringLiteral("XPLabel202"));
    XPLabel202->setAutoFillBackground(true);
    XPLabel202->move(Tw(240), Tw(4920));
    XPLabel202->adjustSize();
    XPText202 = MakeTextField(XPFrame201, QStringLiteral("XPText202"));
    PlaceTw(XPText202, 1800, 4920, 3612, 288);
    XPButton205 = MakeButton(XPFrame201, QStringLiteral("XPButton205"), QStringLiteral("Create"));
    PlaceTw(XPButton205, 5520, 4920, 1332, 288);

    // Dir1 belongs to the window and shows over the frame's area.
    Dir1 = new DirList(this);
    Dir1->setObjectName(QStringLiteral("Dir1"));
    PlaceTw(Dir1, 360, 840, 6612, 3744);
    Dir1->raise();
    XPButton202 = MakeButton(this, QStringLiteral("XPButton202"), QStringLiteral("Close"));
    PlaceTw(XPButton202, 5640, 5640, 1332, 372);

    XPLabel201->setBuddy(XPText201);
    XPLabel202->setBuddy(XPText202);
    Drive1->setAccessibleName(QStringLiteral("Drive"));
    Dir1->setAccessibleName(QStringLiteral("Folder"));
    setTabOrder(XPText201, XPButton205);
    setTabOrder(XPButton205, XPButton202);
    setTabOrder(XPButton202, Drive1);
    setTabOrder(Drive1, Dir1);
    setTabOrder(Dir1, XPButton203);
    setTabOrder(XPButton203, XPText202);

    FillDrives();
    for (const QString& folder : StartFolders()) {
        if (Dir1->setPath(folder)) break;
    }
    if (const int drive = Drive1->findData(QStorageInfo(Dir1->path()).rootPath()); drive >= 0) {
        driveIndex_ = drive;
        Drive1->setCurrentIndex(drive);
    }
    connect(Dir1, &DirList::pathChanged, this, [this] { RememberFolder(); });
    RememberFolder();

    connect(Drive1, &QComboBox::activated, this, &FolderSelect::ChooseDrive);
    connect(XPButton205, &QPushButton::clicked, this, &FolderSelect::Create);
    connect(XPButton203, &QPushButton::clicked, this, &FolderSelect::Create);
    connect(XPButton202, &QPushButton::clicked, this, &QDialog::accept);
    XPText201->setFocus();
}

void FolderSelect::FillDrives() {
    QStringList roots;
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        if (volume.isValid() && volume.isReady()) roots << volume.rootPath();
    }
    roots.removeDuplicates();
    std::sort(roots.begin(), roots.end(), [](const QString& a, const QString& b) {
        const bool aRoot = a == QLatin1String("/");
        const bool bRoot = b == QLatin1String("/");
        if (aRoot != bRoot) return aRoot;  // root first
        return a < b;
    });
    const QString here = QStorageInfo(QDir::currentPath()).rootPath();
    if (!here.isEmpty() && !roots.contains(here)) roots << here;
    if (roots.isEmpty()) roots << QStringLiteral("/");
    for (const QString& root : roots) Drive1->addItem(ShownPath(root), root);
    driveIndex_ = std::max(0, static_cast<int>(roots.indexOf(here)));
    Drive1->setCurrentIndex(driveIndex_);
}

void FolderSelect::RememberFolder() {
    lastFolderOn_[QStorageInfo(Dir1->path()).rootPath()] = Dir1->folder();
}

void FolderSelect::ChooseDrive(int index) {
    if (index < 0 || index >= Drive1->count()) return;
    const QString root = Drive1->itemData(index).toString();
    Drive1->setCurrentIndex(index);
    const auto last = lastFolderOn_.find(root);
    const bool shown = last != lastFolderOn_.end() ? Dir1->setFolder(last->second) : false;
    if (!QDir(root).isReadable() || !(shown || Dir1->setPath(root))) {
        ShowMessage(this, QStringLiteral("The volume %1 cannot be read.").arg(ShownPath(root)));
        Drive1->setCurrentIndex(driveIndex_);  // the previous choice stays
        return;
    }
    driveIndex_ = index;
}

void FolderSelect::Create() {
    // One separator between the shown folder and the name, and one at the end.
    std::string target = Dir1->folder();
    if (target.empty() || target.back() != '/') target += '/';
    const QString name = XPText201->text();
    const QString wanted = PathToQt(target) + name;  // as typed, for a refusal to name
    target += PathFromQt(name);
    const char separator = names::NativeSeparators("/").front();  // '\\' on Windows
    if (target.back() != '/' && target.back() != separator) target += '/';
    if (name.isEmpty()) {
        ShowMessage(this, QStringLiteral("Please enter a folder name to create!"));
        XPText201->setFocus();
        return;
    }
    if (!FolderNameKept(this, wanted)) {
        XPText201->setFocus();
        return;
    }
    const std::string path = names::NativeSeparators(target);
    const std::string comment = TextFromQt(XPText202->text());
    if (const hn::Result storable = hn::FolderList::CheckNewFolder(path, comment); !storable) {
        ShowMessage(this, TextToQt(storable.reason()));
        XPText201->setFocus();
        return;
    }
    if (AskYesNo(this, Confirmation(QStringLiteral("Create Secret Folder at :-"), path))) {
        const hn::AddOutcome outcome = list_.CreateHiddenFolder(path, comment);
        if (!outcome.made) {
            ShowMessage(this, QStringLiteral("Failed") + QStringLiteral("\r\n\r\n") +
                                  TextToQt(outcome.made.reason()));
        }
        if (!outcome.added) ShowMessage(this, TextToQt(outcome.added.reason()));
        if (!outcome.saved) ShowMessage(this, TextToQt(outcome.saved.reason()));
        if (!outcome.hidden) ShowMessage(this, TextToQt(outcome.hidden.reason()));
    }
    Dir1->refresh();
    XPText201->clear();
    XPText202->clear();
    XPText201->setFocus();
}

}  // namespace hn::ui
