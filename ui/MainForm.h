#pragma once

#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QWidget>

#include "app/folder_list.h"
#include "ui/folder_list_model.h"
#include "ui/look.h"

namespace hn::ui {

// The main window, its folder list and its commands.
class MainForm : public QWidget {
    Q_OBJECT
public:
    explicit MainForm(hn::FolderList& list);
    ~MainForm() override;

    // Rebuilds XPLV1 from the folder table, with every folder's state of this moment.
    void PopListview();
    // LoadFolderList then PopListview (PopListview alone while the table holds unsaved changes).
    void Reload();
    void ShowCentred();

    FolderListModel* model() const { return model_; }
    // The selected row, numbered from 1; 0 when none.
    int SelectedRow() const;

    XPFrame* XPFrame201;
    QTableView* XPLV1;
    QLabel* Label1;
    QLabel* Label2;
    QPushButton* XPButton201;
    QPushButton* XPButton202;
    QPushButton* XPButton203;
    QPushButton* XPButton207;
    QPushButton* XPButton204;
    QPushButton* XPButton206;
    QPushButton* XPButton2010;

private:
    void ItemClicked(const QModelIndex& index);
    void EnableItemButtons(bool enable);
    // Reports a failed save and shows the table as it is; reloads after a good one.
    void ShowSaved(const hn::Result& saved);

    void AddExistingFolder();  // XPButton201
    void CreateNewFolder();    // XPButton202
    void MakeVisible();        // XPButton203
    void MakeInvisible();      // XPButton207
    void OpenSelected();       // XPButton204
    void RemoveFromList();     // XPButton206
    void CloseProgram();       // XPButton2010
    // Asks `question` about the selected row and, on Yes, applies `change` to its folder.
    void SetSelectedState(const QString& question, hn::Result (*change)(const std::string& path));
    // Shows why a step failed, when it did.
    void Report(const hn::Result& result);

    hn::FolderList& list_;
    FolderListModel* model_;
    bool shownOnce_ = false;
};

}  // namespace hn::ui
