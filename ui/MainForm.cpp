#include "ui/MainForm.h"

#include <QHeaderView>
#include <QPalette>
#include <QTimer>
#include <algorithm>
#include <memory>
#include <utility>

#include "ui/FolderSelect.h"
#include "ui/GetCommentsForm.h"
#include "ui/accessibility.h"
#include "ui/row_delegate.h"
#include "ui/window_order.h"

namespace hn::ui {

MainForm::MainForm(hn::FolderList& list, hn::StateSource states, FirstRead firstRead)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      list_(list),
      model_(new FolderListModel(this)),
      readWhenShown_(firstRead == FirstRead::OnScreenUntilShown) {
    InstallAccessibleRoles();
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("Hidenooks"));
    setAccessibleName(windowTitle());
    setWindowIcon(ProgramIcon());
    ApplyWindowLook(this, 10344, 6372);

    XPFrame201 = new XPFrame(this, QStringLiteral("XPFrame201"), QStringLiteral("Hidenooks"));
    PlaceTw(XPFrame201, 120, 120, 10092, 6132);

    XPLV1 = new QTableView(XPFrame201);
    XPLV1->setObjectName(QStringLiteral("XPLV1"));
    PlaceTw(XPLV1, 240, 360, 9612, 4692);
    XPLV1->setModel(model_);
    XPLV1->setSelectionBehavior(QAbstractItemView::SelectRows);
    XPLV1->setSelectionMode(QAbstractItemView::SingleSelection);
    XPLV1->setEditTriggers(QAbstractItemView::NoEditTriggers);  // no in-place editing
    XPLV1->setTabKeyNavigation(false);  // Tab leaves the list; the arrows move between rows
    XPLV1->setItemDelegate(new RowDelegate(XPLV1));
    XPLV1->setAccessibleName(QStringLiteral("Current Hidenooks"));
    XPLV1->setAccessibleDescription(
        QStringLiteral("Checked=Invisible, Red=Folder no longer exists"));
    XPLV1->setContextMenuPolicy(Qt::NoContextMenu);
    XPLV1->setWordWrap(false);
    XPLV1->setTextElideMode(Qt::ElideRight);
    XPLV1->setShowGrid(true);
    XPLV1->verticalHeader()->hide();
    XPLV1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    XPLV1->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    XPLV1->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    XPLV1->horizontalHeader()->setHighlightSections(false);
    // The second column ends at the view's edge (no scroll bar for the frame's two pixels).
    XPLV1->horizontalHeader()->setStretchLastSection(true);
    const QFont tahoma = NamedFont(QStringLiteral("Tahoma"), 8);
    XPLV1->setFont(tahoma);
    XPLV1->horizontalHeader()->setFont(tahoma);
    XPLV1->verticalHeader()->setDefaultSectionSize(QFontMetrics(tahoma).height() + 4);
    UseListGrid(XPLV1);

    Label1 = MakeLabel(XPFrame201, QStringLiteral("Label1"), QStringLiteral("Checked=Invisible"),
                       240, 5040, 1572, 252);
    Label2 = MakeLabel(XPFrame201, QStringLiteral("Label2"),
                       QStringLiteral("Red=Folder no longer exists"), 2040, 5040, 2172, 252);
    QPalette red = Label2->palette();
    red.setColor(QPalette::WindowText, kMissingRed);
    Label2->setPalette(red);

    auto button = [this](const char* name, const char* text, int left) {
        QPushButton* b =
            MakeButton(XPFrame201, QString::fromLatin1(name), QString::fromLatin1(text));
        PlaceTw(b, left, 5400, 1092, 492);
        return b;
    };
    XPButton201 = button("XPButton201", "Add Existing Folder", 240);
    XPButton202 = button("XPButton202", "Create New Folder", 1440);
    XPButton203 = button("XPButton203", "Make Folder Visible", 2640);
    XPButton207 = button("XPButton207", "Make Folder Invisible", 3840);
    XPButton204 = button("XPButton204", "Open Folder", 5040);
    XPButton206 = button("XPButton206", "Remove From List", 6240);
    XPButton2010 = button("XPButton2010", "Close", 8760);
    // A button is 1092 twips wide, too narrow for most captions on one line: break them at the
    // space nearest the middle, keeping the one-line text as the button's name.
    for (QPushButton* b : {XPButton201, XPButton202, XPButton203, XPButton207, XPButton204,
                           XPButton206, XPButton2010}) {
        const QString text = b->text();
        if (text.count(QLatin1Char(' ')) >= 1 && text.size() > 12) {
            const int middle = static_cast<int>(text.size() / 2);
            int split = static_cast<int>(text.lastIndexOf(QLatin1Char(' '), middle));
            const int after = static_cast<int>(text.indexOf(QLatin1Char(' '), middle));
            if (split < 0 || (after >= 0 && after - middle < middle - split)) split = after;
            QString wrapped = text;
            wrapped[split] = QLatin1Char('\n');
            b->setText(wrapped);
            b->setAccessibleName(text);
        }
    }
    EnableItemButtons(false);

    setTabOrder(XPButton201, XPButton203);
    setTabOrder(XPButton203, XPButton2010);
    setTabOrder(XPButton2010, XPLV1);
    setTabOrder(XPLV1, XPButton202);
    setTabOrder(XPButton202, XPButton204);
    setTabOrder(XPButton204, XPButton206);
    setTabOrder(XPButton206, XPButton207);

    // The item buttons follow the row chosen by a click, the arrows or Space; the current row
    // alone (where the list takes the focus, say) is no choice.
    connect(XPLV1, &QTableView::clicked, this, &MainForm::FollowSelection);
    connect(XPLV1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &MainForm::FollowSelection);
    connect(XPLV1->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &MainForm::FollowSelection);
    connect(model_, &QAbstractItemModel::dataChanged, this, &MainForm::StatesArrived);
    connect(XPButton201, &QPushButton::clicked, this, &MainForm::AddExistingFolder);
    connect(XPButton202, &QPushButton::clicked, this, &MainForm::CreateNewFolder);
    connect(XPButton203, &QPushButton::clicked, this, &MainForm::MakeVisible);
    connect(XPButton207, &QPushButton::clicked, this, &MainForm::MakeInvisible);
    connect(XPButton204, &QPushButton::clicked, this, &MainForm::OpenSelected);
    connect(XPButton206, &QPushButton::clicked, this, &MainForm::RemoveFromList);
    connect(XPButton2010, &QPushButton::clicked, this, &MainForm::CloseProgram);

    // After a change, the rebuild that follows it: the other rows are read again in the background.
    states_ =
        std::make_unique<RowStates>(model_, std::move(states), [this](const hn::Result& changed) {
            states_->Read(list_.Shared(), 0);
            Report(changed);
        });

    // Creating the window: make sure the data file exists, then reload; a failing step is skipped.
    if (list_.Open()) PopListview();
}

MainForm::~MainForm() = default;

void MainForm::ShowCentred() {
    if (!shownOnce_) {
        CentreOnScreen(this);
        shownOnce_ = true;
    }
    show();
    raise();
    activateWindow();
}

void MainForm::PopListview() {
    model_->Rebuild(list_);
    // Each column half the list view's width (in twips / twips per pixel / 2, single precision).
    const float width = static_cast<float>(9612) / static_cast<float>(kTwipsPerPixel) / 2.0f;
    XPLV1->horizontalHeader()->resizeSection(0, static_cast<int>(width));
    // The second, stretched to the view's edge, gets the same width less the view's frame.
    if (readWhenShown_) {
        states_->ReadFirst(list_.Shared(), RowsOnScreen());
    } else {
        states_->Read(list_.Shared(), RowsOnScreen());
    }
}

void MainForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The rows on screen were read as the window was made: it shows at once.
    if (std::exchange(readWhenShown_, false)) states_->Read(list_.Shared(), 0);
}

std::size_t MainForm::RowsOnScreen() const {
    const int rowHeight = std::max(1, XPLV1->verticalHeader()->defaultSectionSize());
    return static_cast<std::size_t>(XPLV1->height() / rowHeight + 1);
}

bool MainForm::StatesSettled() { return states_->Settled(); }

void MainForm::Reload() {
    if (list_.Load()) PopListview();
}

int MainForm::SelectedRow() const {
    const QModelIndex current = XPLV1->currentIndex();
    if (!current.isValid() ||
        !XPLV1->selectionModel()->isRowSelected(current.row(), QModelIndex())) {
        return 0;
    }
    return current.row() + 1;
}

void MainForm::StatesArrived() {
    if (awaitedRow_ > 0 && awaitedRow_ <= model_->RowCount() && SelectedRow() == awaitedRow_ &&
        model_->RowKnown(awaitedRow_)) {
        FollowSelection();
    }
}

void MainForm::EnableItemButtons(bool enable) {
    awaitedRow_ = 0;
    for (QPushButton* b : {XPButton203, XPButton207, XPButton204, XPButton206}) {
        b->setEnabled(enable);
    }
}

void MainForm::FollowSelection() {
    const int row = SelectedRow();
    // A row still "Checking" is not shown yet: its folder may be on a drive that does not answer,
    // or a command on it is under way.
    const bool known = row > 0 && model_->RowKnown(row);
    EnableItemButtons(known && !model_->RowText(row).empty());
    if (row > 0 && !known) awaitedRow_ = row;
}

bool MainForm::ItemButtonFocused() const {
    const QWidget* focus = focusWidget();
    return focus == XPButton203 || focus == XPButton207 || focus == XPButton204 ||
           focus == XPButton206;
}

void MainForm::FocusListAt(int row) {
    // Not on to Close, which follows the disabled button: a second Space would end the program.
    // No row stays chosen (after No, too), so that Space chooses it again.
    XPLV1->selectionModel()->clearSelection();
    if (const int rows = model_->rowCount(); rows > 0) {
        XPLV1->selectionModel()->setCurrentIndex(model_->index(std::clamp(row, 1, rows) - 1, 0),
                                                 QItemSelectionModel::NoUpdate);
    }
    XPLV1->setFocus(Qt::OtherFocusReason);
}

void MainForm::Report(const hn::Result& result) {
    if (!result) ShowMessage(this, TextToQt(result.reason()));
}

void MainForm::AddExistingFolder() {
    const QString picked = BrowseForFolder(this);
    if (picked.isEmpty()) return;
    // A path the data file cannot hold is refused before the folder is touched.
    if (!FolderNameKept(this, picked)) {
        EnableItemButtons(false);
        return;
    }
    const std::string path = PathFromQt(picked);
    if (const hn::Result storable = hn::FolderList::CheckNewFolder(path, {}); !storable) {
        ShowMessage(this, TextToQt(storable.reason()));
        EnableItemButtons(false);
        return;
    }
    if (AskYesNo(this, Confirmation(QStringLiteral("Create Secret Folder at :-"), path))) {
        // Hidden on its drive's thread; the comment is asked once that is done.
        states_->Run(path, [this, path] {
            const hn::AddOutcome hidden =
                hn::FolderList::MakeHidden(path, hn::attr::LastLevel::kAnyOwner);
            return std::function<void()>([this, path, hidden] { FolderHidden(path, hidden); });
        });
    }
    EnableItemButtons(false);
}

void MainForm::FolderHidden(const std::string& path, const hn::AddOutcome& hidden) {
    GetCommentsForm comments(this);
    comments.exec();
    hn::AddOutcome made = hidden;
    made.made = hn::Result::Ok();  // the folder was there: only hiding it can have failed
    Report(list_.AddEntry(path, comments.NewComment(), made));
    PopListview();
    SaveList();
    Report(made.hidden);
}

DriveRunner MainForm::DriveThreads() {
    return [this](std::string path, std::function<std::function<void()>()> job) {
        states_->Run(std::move(path), std::move(job));
    };
}

void MainForm::SaveList() {
    SaveOnItsDrive(list_, DriveThreads(),
                   // The list shows the change already; a failed save leaves it in the table.
                   [this](const hn::Result& saved) { Report(saved); });
}

void MainForm::CreateNewFolder() {
    {
        // Its drives are asked on the threads that read the rows' states; an entry whose folder is
        // made after the dialog closed shows when it is added.
        FolderSelect dialog(list_, this, DriveThreads(), [this] { Reload(); });
        dialog.exec();
    }
    Reload();
    EnableItemButtons(false);
}

void MainForm::MakeVisible() {
    SetSelectedState(QStringLiteral("Are you sure you want to make the folder below Visible"),
                     hn::FolderList::MakeVisible);
}

void MainForm::MakeInvisible() {
    SetSelectedState(QStringLiteral("Are you sure you want to make the folder below Invisible"),
                     hn::FolderList::MakeInvisible);
}

void MainForm::SetSelectedState(const QString& question,
                                hn::Result (*change)(const std::string& path)) {
    const int row = SelectedRow();
    const bool fromButton = ItemButtonFocused();
    const std::string path = row > 0 ? model_->RowText(row) : std::string();
    // A refused change leaves the folder as it was; the row then shows its true state.
    const bool confirmed = row > 0 && AskYesNo(this, Confirmation(question, path));
    EnableItemButtons(false);
    if (!confirmed) {
        PopListview();
    } else {
        // Only this folder's drive is asked; the window stays live while it answers. The rebuild
        // loses the selection, as after every command.
        model_->Rebuild(list_);
        states_->Change(row, path, change);
    }
    if (fromButton) FocusListAt(row);
}

void MainForm::OpenSelected() {
    const int row = SelectedRow();
    const std::string path = row > 0 ? model_->RowText(row) : std::string();
    EnableItemButtons(false);
    if (path.empty()) return;
    // The folder's drive is asked on its own thread. Unless it answers before a person would
    // notice, the row reads "Checking" until it does.
    auto pending = std::make_shared<bool>(true);
    QTimer::singleShot(100, this, [this, row, pending] {
        if (*pending) model_->SetUnknown(row);
    });
    states_->Run(path, [this, path, pending, open = FolderOpener(this)] {
        const Opened opened = open(path);
        return std::function<void()>([this, path, pending, opened] {
            *pending = false;
            FolderOpened(path, opened);
        });
    });
}

void MainForm::FolderOpened(const std::string& path, Opened opened) {
    states_->Read(list_.Shared(), 0);  // the list is not rebuilt; its row shows what was found
    const char* why = opened == Opened::Missing ? "The folder below no longer exists."
                      : opened == Opened::NotAFolder
                          ? "The path below is not a folder, so it is not opened."
                      : opened == Opened::NoFileManager
                          ? "No file manager could be started to show the folder below."
                          : nullptr;
    if (why) ShowMessage(this, Confirmation(QString::fromLatin1(why), path));
}

void MainForm::RemoveFromList() {
    const int row = SelectedRow();
    const bool fromButton = ItemButtonFocused();
    if (row > 0) {
        const std::string path = model_->RowText(row);
        if (AskYesNo(this,
                     Confirmation(QStringLiteral(
                                      "Are you sure you want to remove this folder from the list?"),
                                  path))) {
            model_->ForgetRow(row);
            const hn::Result dropped = list_.DropSlot(static_cast<std::size_t>(row));
            PopListview();
            dropped ? SaveList() : Report(dropped);
        }
    }
    EnableItemButtons(false);
    if (fromButton) FocusListAt(row);  // the row that took its place
}

void MainForm::CloseProgram() {
    CloseWindows({QStringLiteral("FolderSelect"), QStringLiteral("GetCommentsForm"),
                  QStringLiteral("Password_Form"), QStringLiteral("SetPassword"),
                  QStringLiteral("MainForm")});
}

}  // namespace hn::ui
