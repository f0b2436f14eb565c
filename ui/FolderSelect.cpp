#include "ui/FolderSelect.h"

#include <QDir>
#include <QKeyEvent>
#include <QStorageInfo>
#include <QStyle>
#include <algorithm>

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

}  // namespace

DirList::DirList(QWidget* parent) : QListWidget(parent) {
    setUniformItemSizes(true);
    setIconSize(QSize(16, 16));
    setSelectionMode(QAbstractItemView::SingleSelection);
    connect(this, &QListWidget::itemDoubleClicked, this, &DirList::Enter);
}

void DirList::Enter(QListWidgetItem* item) {
    if (item) setPath(item->data(Qt::UserRole).toString());
}

void DirList::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        Enter(currentItem());
        event->accept();
        return;
    }
    QListWidget::keyPressEvent(event);
}

bool DirList::setPath(const QString& folder) {
    const QString clean = QDir::cleanPath(QDir(folder).absolutePath());
    QDir dir(clean);
    if (!dir.exists() || !dir.isReadable()) return false;
    const QStringList subfolders =
        dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                      QDir::Name | QDir::IgnoreCase);

    clear();
    const QIcon open = Untinted(style()->standardIcon(QStyle::SP_DirOpenIcon), devicePixelRatioF());
    const QIcon closed = Untinted(style()->standardIcon(QStyle::SP_DirIcon), devicePixelRatioF());
    // The chain of ancestors: "/", then each level down to the folder itself.
    QStringList levels;
    for (QString p = clean; !p.isEmpty();) {
        levels.prepend(p);
        if (QDir(p).isRoot()) break;
        const QString up = QDir::cleanPath(p + QStringLiteral("/.."));
        if (up == p) break;
        p = up;
    }
    int depth = 0;
    QListWidgetItem* current = nullptr;
    for (const QString& level : levels) {
        const QString name = QDir(level).isRoot() ? ShownPath(level) : QDir(level).dirName();
        auto* item = new QListWidgetItem(open, QString(depth * 2, QLatin1Char(' ')) + name, this);
        item->setData(Qt::UserRole, level);
        current = item;
        ++depth;
    }
    const QString base = clean.endsWith(QLatin1Char('/')) ? clean : clean + QLatin1Char('/');
    for (const QString& name : subfolders) {
        auto* item = new QListWidgetItem(closed, QString(depth * 2, QLatin1Char(' ')) + name, this);
        item->setData(Qt::UserRole, base + name);
    }
    setCurrentItem(current);
    const bool changed = clean != path_;
    path_ = clean;
    if (changed) emit pathChanged(path_);
    return true;
}

FolderSelect::FolderSelect(hn::FolderList& list, QWidget* parent)
    : FixedDialog(parent, Qt::WindowCloseButtonHint, 7320, 6120, Exit::Anyway, Place::BySystem),
      list_(list) {
    setObjectName(QStringLiteral("FolderSelect"));
    setWindowTitle(QStringLiteral("Select Folder"));
    setAccessibleName(windowTitle());
    setWindowIcon(ProgramIcon());

    XPFrame201 = new XPFrame(this, QStringLiteral("XPFrame201"), QStringLiteral("Select Folder"));
    PlaceTw(XPFrame201, 120, 120, 7092, 5412);
    Drive1 = new QComboBox(XPFrame201);
    Drive1->setObjectName(QStringLiteral("Drive1"));
    PlaceTw(Drive1, 240, 360, 3132, 288);
    XPButton203 = MakeButton(XPFrame201, QStringLiteral("XPButton203"), QString());
    PlaceTw(XPButton203, 3480, 360, 288, 288);
    XPButton203->setIcon(NewFolderIcon());
    XPButton203->setIconSize(QSize(16, 16));
    XPButton203->setToolTip(QStringLiteral("Create"));
    XPButton203->setAccessibleName(QStringLiteral("Create"));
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
    // The current folder; if it cannot be listed, the home folder, then the root.
    if (!Dir1->setPath(QDir::currentPath()) && !Dir1->setPath(QDir::homePath())) {
        Dir1->setPath(QStringLiteral("/"));
    }
    connect(Dir1, &DirList::pathChanged, this, [this](const QString& path) {
        const QString root = QStorageInfo(path).rootPath();
        lastFolderOn_[root] = path;
    });
    lastFolderOn_[QStorageInfo(Dir1->path()).rootPath()] = Dir1->path();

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

void FolderSelect::ChooseDrive(int index) {
    if (index < 0 || index >= Drive1->count()) return;
    const QString root = Drive1->itemData(index).toString();
    Drive1->setCurrentIndex(index);
    const auto last = lastFolderOn_.find(root);
    const QString folder = last != lastFolderOn_.end() ? last->second : root;
    if (!QDir(root).isReadable() || !(Dir1->setPath(folder) || Dir1->setPath(root))) {
        ShowMessage(this, QStringLiteral("The volume %1 cannot be read.").arg(ShownPath(root)));
        Drive1->setCurrentIndex(driveIndex_);  // the previous choice stays
        return;
    }
    driveIndex_ = index;
}

void FolderSelect::Create() {
    // One separator between the shown folder and the name, and one at the end.
    QString base = Dir1->path();
    if (!base.endsWith(QLatin1Char('/'))) base += QLatin1Char('/');
    const QString name = XPText201->text();
    QString target = base + name;
    if (!target.endsWith(QLatin1Char('/'))) target += QLatin1Char('/');
    if (name.isEmpty()) {
        ShowMessage(this, QStringLiteral("Please enter a folder name to create!"));
        XPText201->setFocus();
        return;
    }
    const std::string path = PathFromQt(target);
    const std::string comment = TextFromQt(XPText202->text());
    if (const hn::Result storable = hn::FolderList::CheckNewFolder(path, comment); !storable) {
        ShowMessage(this, TextToQt(storable.reason()));
        XPText201->setFocus();
        return;
    }
    if (AskYesNo(this, Confirmation(QStringLiteral("Create Secret Folder at :-"), path))) {
        const hn::AddOutcome outcome = list_.CreateHiddenFolder(path, comment);
        if (!outcome.made) ShowMessage(this, QStringLiteral("Failed"));
        if (!outcome.saved) ShowMessage(this, TextToQt(outcome.saved.reason()));
        if (!outcome.hidden) ShowMessage(this, TextToQt(outcome.hidden.reason()));
    }
    Dir1->refresh();
    XPText201->clear();
    XPText202->clear();
    XPText201->setFocus();
}

}  // namespace hn::ui
