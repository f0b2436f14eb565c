#pragma once

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/folder_list.h"
#include "ui/accessibility.h"
#include "ui/dir_list.h"
#include "ui/drive_jobs.h"
#include "ui/fixed_dialog.h"
#include "ui/folder_names.h"
#include "ui/look.h"
#include "ui/shell.h"

namespace hn::ui {

// Creates new folders hidden, on any mounted volume, and adds them to the list.
class FolderSelect : public FixedDialog {
    Q_OBJECT
public:
    // The drives are asked through `run`, by default on threads of the dialog's own; the list is
    // saved through it too. `added` is told of each entry added, also when that is after the
    // dialog closed.
    explicit FolderSelect(hn::FolderList& list, QWidget* parent = nullptr, DriveRunner run = {},
                          std::function<void()> added = {});

    XPFrame* XPFrame201;
    DriveList* Drive1;
    QPushButton* XPButton203;
    DirList* Dir1;
    QLabel* XPLabel201;
    QLineEdit* XPText201;
    QLabel* XPLabel202;
    QLineEdit* XPText202;
    QPushButton* XPButton205;
    QPushButton* XPButton202;

    // Chooses the volume at `index` of Drive1, as the user would.
    void ChooseDrive(int index);
    // True when Dir1 shows what it was asked for and, with the dialog's own threads, every volume
    // has answered.
    bool Settled();

private:
    // Offers each volume once its drive has answered; one that hangs is never offered.
    void FillDrives();
    void AddDrive(const QString& root);
    void RememberFolder();
    void Create();
    // Selects in Drive1 the volume of the folder shown.
    void SelectCurrentDrive();
    // The volume that `folder` lies on, from the paths alone.
    QString RootOf(const QString& folder) const;

    hn::FolderList& list_;
    DriveRunner run_;
    DriveJobs* jobs_ = nullptr;  // the dialog's own, when it was given none
    std::function<void()> added_;
    QStringList volumes_;                          // every volume, answering or not
    QString driveRoot_;                            // the volume chosen last
    std::map<QString, std::string> lastFolderOn_;  // each volume's folder last shown in Dir1
};

}  // namespace hn::ui
