/*
 * Builds the dialog that makes a new folder hidden and adds it to the shared folder list. Volume
 * checks and folder making go through a DriveRunner (the dialog's own DriveJobs when none is
 * passed), and each job returns a callback that checks a QPointer before it touches the dialog.
 * Drive1 and Dir1 follow each other: a path change in Dir1 records that folder for its volume and
 * selects the volume, and choosing a volume shows its remembered folder first, then its root.
 * RootOf can only map a path once FillDrives has filled volumes_.
 */
#include "ui/FolderSelect.h"

#include <QCoreApplication>
#include <QDir>
#include <QPointer>
#include <QStandardPaths>
#include <QStorageInfo>
#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

#include "folders/attributes.h"
#include "ui/folder_names.h"
#include "ui/shell.h"

namespace hn::ui {
namespace {

// Keeps the order it is given, so the candidates stay in the order of preference StartFolders
// sets.
std::vector<std::string> Absolute(const QStringList& folders) {
    std::vector<std::string> absolute;
    for (const QString& folder : folders) absolute.push_back(names::Absolute(folder));
    return absolute;
}

// The folder the program was started in, unless that is the program's own folder or one the user
// cannot make folders in, as when a Start-menu shortcut starts it in its install folder or a
// desktop menu in "/"; then the user's Documents folder, or home where there is none; the root
// last. The first is judged on its drive's thread.
QStringList StartFolders() {
    QStringList folders{QDir::currentPath()};
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Qt can report no Documents location; then home comes straight after the current folder.
    if (!documents.isEmpty()) folders << documents;
    folders << QDir::homePath() << QDir::rootPath();
    return folders;
}

// The test Dir1 applies to each start candidate, so the first candidate that passes is the one
// shown.
std::function<bool(const std::string&)> StartFolderWanted() {
    const std::string own = names::Absolute(QCoreApplication::applicationDirPath());
    return [own](const std::string& folder) {
        std::error_code error;
        // equivalent compares file identities, not spellings. When it fails, for example on a
        // missing path, it sets `error` and returns false, and CanMakeFolderIn alone decides.
        return !std::filesystem::equivalent(folder, own, error) &&
               hn::attr::CanMakeFolderIn(folder);
    };
}

}  // namespace

FolderSelect::FolderSelect(hn::FolderList& list, QWidget* parent, DriveRunner run,
                           std::function<void()> added)
    : FixedDialog(parent, Qt::WindowCloseButtonHint, 7320, 6120, Exit::Anyway, Place::BySystem),
      list_(list),
      run_(std::move(run)),
      added_(std::move(added)) {
    // With no runner given, the dialog owns the DriveJobs as a Qt child, and the lambda captures
    // its raw pointer; Settled consults jobs_ only in this case.
    if (!run_) {
        jobs_ = new DriveJobs(this);
        run_ = [jobs = jobs_](std::string path, std::function<std::function<void()>()> job) {
            jobs->Run(std::move(path), std::move(job));
        };
    }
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
    Dir1 = new DirList(this, run_);
    Dir1->setObjectName(QStringLiteral("Dir1"));
    PlaceTw(Dir1, 360, 840, 6612, 3744);
    // Dir1 is a sibling of the frame, so raising it keeps it above the frame in stacking order.
    Dir1->raise();
    XPButton202 = MakeButton(this, QStringLiteral("XPButton202"), QStringLiteral("Close"));
    PlaceTw(XPButton202, 5640, 5640, 1332, 372);

    XPLabel201->setBuddy(XPText201);
    XPLabel202->setBuddy(XPText202);
    Drive1->setAccessibleName(QStringLiteral("Drive"));
    Dir1->setAccessibleName(QStringLiteral("Folder"));
    // The focus cycles from the name field through Create, Close, the drives, the folder list and
    // the icon button to the comment field.
    setTabOrder(XPText201, XPButton205);
    setTabOrder(XPButton205, XPButton202);
    setTabOrder(XPButton202, Drive1);
    setTabOrder(Drive1, Dir1);
    setTabOrder(Dir1, XPButton203);
    setTabOrder(XPButton203, XPText202);

    // FillDrives runs before Show so volumes_ is set when pathChanged asks RootOf; each volume is
    // offered later, when its check answers, and AddDrive reselects.
    FillDrives();
    Dir1->Show(Absolute(StartFolders()), {}, StartFolderWanted());
    connect(Dir1, &DirList::pathChanged, this, [this] {
        RememberFolder();
        SelectCurrentDrive();
    });

    connect(Drive1, &QComboBox::activated, this, &FolderSelect::ChooseDrive);
    connect(XPButton205, &QPushButton::clicked, this, &FolderSelect::Create);
    // The icon-only button and the Create button run the same action.
    connect(XPButton203, &QPushButton::clicked, this, &FolderSelect::Create);
    connect(XPButton202, &QPushButton::clicked, this, &QDialog::accept);
    XPText201->setFocus();
}

void FolderSelect::FillDrives() {
    volumes_ = names::Volumes();
    for (const QString& root : volumes_) {
        // Each volume is judged by a job run through run_, keyed by that volume's path. The
        // QPointer makes a callback that arrives after the dialog is gone do nothing.
        run_(PathFromQt(root), [self = QPointer<FolderSelect>(this), root] {
            const QStorageInfo volume(root);
            // A readable volume that reports zero bytes is offered only if it is the root; a
            // volume that fails the test is never added.
            const bool ready = volume.isValid() && volume.isReady() &&
                               (volume.bytesTotal() > 0 || volume.isRoot());
            return std::function<void()>([=] {
                if (self && ready) self->AddDrive(root);
            });
        });
    }
}

void FolderSelect::AddDrive(const QString& root) {
    // A root already offered is skipped, so a repeated answer adds no duplicate entry.
    if (Drive1->findData(root) >= 0) return;
    // The root first, the others in order.
    const auto before = [](const QString& a, const QString& b) {
        const bool aRoot = a == QLatin1String("/");
        const bool bRoot = b == QLatin1String("/");
        if (aRoot != bRoot) return aRoot;
        return a < b;
    };
    // For example, with "/", "/media/a" and "/mnt" present, "/media/b" passes "/" (root first) and
    // "/media/a", stops at "/mnt", and goes in at 2.
    int at = 0;
    while (at < Drive1->count() && before(Drive1->itemData(at).toString(), root)) ++at;
    Drive1->insertItem(at, ShownPath(root), root);
    // The new volume may be the one holding the folder already shown.
    SelectCurrentDrive();
}

// Returns the longest matching root, or empty when none match. For "/media/usb/docs", both "/" and
// "/media/usb" match, and "/media/usb" wins. The added slash keeps "/media/usb2" from matching
// "/media/usb".
QString FolderSelect::RootOf(const QString& folder) const {
    QString best;
    for (const QString& root : volumes_) {
        const QString base = root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/');
        const bool under = folder.compare(root, Qt::CaseInsensitive) == 0 ||
                           folder.startsWith(base, Qt::CaseInsensitive);
        if (under && root.size() > best.size()) best = root;
    }
    return best;
}

void FolderSelect::SelectCurrentDrive() {
    // Nothing changes while Dir1 is still reading or while the volume is not yet offered (findData
    // gives -1). driveRoot_ follows only a settled selection.
    const int index = Drive1->findData(RootOf(QDir::fromNativeSeparators(Dir1->path())));
    if (index < 0 || Dir1->reading()) return;
    Drive1->setCurrentIndex(index);
    driveRoot_ = Drive1->itemData(index).toString();
}

void FolderSelect::RememberFolder() {
    // One entry per volume root; a later folder on the same volume replaces the earlier one.
    lastFolderOn_[RootOf(QDir::fromNativeSeparators(Dir1->path()))] = Dir1->folder();
}

void FolderSelect::ChooseDrive(int index) {
    // An index outside Drive1 is ignored, since this is also called directly.
    if (index < 0 || index >= Drive1->count()) return;
    const QString root = Drive1->itemData(index).toString();
    Drive1->setCurrentIndex(index);
    std::vector<std::string> folders;
    // After browsing to /media/usb/docs and choosing the volume again, `folders` is
    // {"/media/usb/docs", "/media/usb"}.
    if (const auto last = lastFolderOn_.find(root); last != lastFolderOn_.end()) {
        folders.push_back(last->second);
    }
    folders.push_back(names::Absolute(root));
    // The new root is recorded before the read, and the old one is kept for the failure callback.
    const QString previous = std::exchange(driveRoot_, root);
    Dir1->Show(std::move(folders), [this, root, previous] {
        ShowMessage(this, QStringLiteral("The volume %1 cannot be read.").arg(ShownPath(root)));
        driveRoot_ = previous;  // the previous choice stays
        Drive1->setCurrentIndex(Drive1->findData(previous));
    });
}

// Work sent to a runner passed in from outside is not counted here.
bool FolderSelect::Settled() { return !Dir1->reading() && (!jobs_ || jobs_->Idle()); }

void FolderSelect::Create() {
    // One separator between the shown folder and the name, and one at the end.
    std::string target = Dir1->folder();
    // With Dir1 showing "/home/u" and "New" typed, `target` becomes "/home/u/New/". A name typed
    // as "New/" gets no second separator.
    if (target.empty() || target.back() != '/') target += '/';
    const QString name = XPText201->text();
    const QString wanted = PathToQt(target) + name;  // as typed, for a refusal to name
    target += PathFromQt(name);
    const char separator = names::NativeSeparators("/").front();  // '\\' on Windows
    if (target.back() != '/' && target.back() != separator) target += '/';
    // An empty name is refused before any check or question.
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
    // The native path and the comment are checked as the list would store them, before the user is
    // asked.
    if (const hn::Result storable = hn::FolderList::CheckNewFolder(path, comment); !storable) {
        ShowMessage(this, TextToQt(storable.reason()));
        XPText201->setFocus();
        return;
    }
    if (AskYesNo(this, Confirmation(QStringLiteral("Create Secret Folder at :-"), path))) {
        // Made on its drive's thread; the dialog may be closed by the time that is done, and the
        // entry is added all the same.
        run_(path, [self = QPointer<FolderSelect>(this), owner = QPointer<QWidget>(parentWidget()),
                    list = &list_, run = run_, added = added_, path, comment] {
            const hn::AddOutcome made = hn::FolderList::MakeHidden(path, hn::attr::LastLevel::kOwn);
            return std::function<void()>([=] {
                // Messages go over the dialog while it exists, else over its parent; with both
                // gone, they have no parent.
                const auto over = [=] { return self ? self.data() : owner.data(); };
                // The entry is added even when making failed, because the outcome goes to
                // AddEntry. Messages come in this order: making, adding, hiding.
                if (!made.made) {
                    ShowMessage(over(), QStringLiteral("Failed") + QStringLiteral("\r\n\r\n") +
                                            TextToQt(made.made.reason()));
                }
                const hn::Result entered = list->AddEntry(path, comment, made);
                if (!entered) ShowMessage(over(), TextToQt(entered.reason()));
                if (!made.hidden) ShowMessage(over(), TextToQt(made.hidden.reason()));
                // The save result arrives later through the same runner.
                SaveOnItsDrive(*list, run, [=](const hn::Result& saved) {
                    if (!saved) ShowMessage(over(), TextToQt(saved.reason()));
                });
                if (self) self->Dir1->refresh();
                if (added) added();
            });
        });
    }
    // The fields are cleared whether the user answered Yes or No, and before the folder is made.
    XPText201->clear();
    XPText202->clear();
    XPText201->setFocus();
}

}  // namespace hn::ui
