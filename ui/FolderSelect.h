#pragma once

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <map>

#include "app/folder_list.h"
#include "ui/fixed_dialog.h"
#include "ui/look.h"

namespace hn::ui {

// A classic directory list: the current folder's ancestors from the root down, the folder itself,
// then its subfolders; a double-click or Return enters a folder.
class DirList : public QListWidget {
    Q_OBJECT
public:
    explicit DirList(QWidget* parent);
    QString path() const { return path_; }
    // Shows `folder` (an absolute path); false when it cannot be listed (the list stays).
    bool setPath(const QString& folder);
    void refresh() { setPath(path_); }

signals:
    void pathChanged(const QString& path);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Enter(QListWidgetItem* item);
    QString path_;
};

// Creates new folders hidden, on any mounted volume, and adds them to the list.
class FolderSelect : public FixedDialog {
    Q_OBJECT
public:
    explicit FolderSelect(hn::FolderList& list, QWidget* parent = nullptr);

    XPFrame* XPFrame201;
    QComboBox* Drive1;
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
    void Create();

    hn::FolderList& list_;
    int driveIndex_ = -1;
    std::map<QString, QString> lastFolderOn_;  // each volume's folder last shown in Dir1
};

}  // namespace hn::ui
