#pragma once

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <map>
#include <string>

#include "app/folder_list.h"
#include "ui/accessibility.h"
#include "ui/fixed_dialog.h"
#include "ui/look.h"
#include "ui/shell.h"

namespace hn::ui {

// A classic directory list: the current folder's ancestors from the root down, the folder itself,
// then its subfolders, each indented by its level; a double-click or Return enters a folder.
class DirList : public QListWidget {
    Q_OBJECT
public:
    // Each item's folder: its bytes, its level (0 for the root).
    static constexpr int kFolderRole = Qt::UserRole + 1;
    static constexpr int kDepthRole = Qt::UserRole + 2;

    explicit DirList(QWidget* parent);
    // The folder shown, as bytes, and in the form shown.
    const std::string& folder() const { return folder_; }
    QString path() const { return PathToQt(folder_); }
    // Shows `folder`; false when it cannot be listed (the list stays).
    bool setPath(const QString& folder);
    bool setFolder(const std::string& folder);
    void refresh() { setFolder(folder_); }

signals:
    void pathChanged(const QString& path);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Enter(QListWidgetItem* item);
    std::string folder_;
};

// Creates new folders hidden, on any mounted volume, and adds them to the list.
class FolderSelect : public FixedDialog {
    Q_OBJECT
public:
    explicit FolderSelect(hn::FolderList& list, QWidget* parent = nullptr);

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

private:
    void FillDrives();
    void RememberFolder();
    void Create();

    hn::FolderList& list_;
    int driveIndex_ = -1;
    std::map<QString, std::string> lastFolderOn_;  // each volume's folder last shown in Dir1
};

}  // namespace hn::ui
