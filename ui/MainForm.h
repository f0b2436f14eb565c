#pragma once

#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QWidget>
#include <memory>

#include "app/folder_list.h"
#include "app/folder_states.h"
#include "ui/drive_jobs.h"
#include "ui/folder_list_model.h"
#include "ui/look.h"
#include "ui/row_states.h"
#include "ui/shell.h"

namespace hn::ui {

// The main window, its folder list and its commands.
class MainForm : public QWidget {
    Q_OBJECT
public:
    // Which folders' states are read before the window is first shown: all of them, or only the
    // rows on screen, the rest once it shows. A window made ahead of time then takes little
    // processor from the work that goes on meanwhile.
    enum class FirstRead { Everything, OnScreenUntilShown };
    // `states` is where the folders' states are read; tests put in drives of their own.
    explicit MainForm(hn::FolderList& list, hn::StateSource states = hn::DiskStates(),
                      FirstRead firstRead = FirstRead::Everything);
    ~MainForm() override;

    // Rebuilds XPLV1 from the folder table and reads every folder's state again, off this thread.
    // Rows keep their last known states until the new ones arrive.
    void PopListview();
    // LoadFolderList then PopListview (PopListview alone while the table holds unsaved changes).
    void Reload();
    void ShowCentred();

    FolderListModel* model() const { return model_; }
    // The selected row, numbered from 1; 0 when none.
    int SelectedRow() const;
    // True when every row shows its folder's state as now read and no command is under way.
    bool StatesSettled();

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

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The item buttons wait for a chosen row whose state is still being read.
    void StatesArrived();
    // Rows that fit in XPLV1.
    std::size_t RowsOnScreen() const;
    void EnableItemButtons(bool enable);
    // The item buttons as the selected row allows: enabled only for a chosen row with a path.
    void FollowSelection();
    bool ItemButtonFocused() const;
    // Gives XPLV1 the keyboard at `row`, or at the last row where fewer are left; selects nothing.
    void FocusListAt(int row);
    // Runs jobs on the threads that read the rows' states.
    DriveRunner DriveThreads();
    // Saves the list on its file's drive's thread, and tells only of a failure.
    void SaveList();

    void AddExistingFolder();  // XPButton201
    void CreateNewFolder();    // XPButton202
    void MakeVisible();        // XPButton203
    void MakeInvisible();      // XPButton207
    void OpenSelected();       // XPButton204
    void RemoveFromList();     // XPButton206
    void CloseProgram();       // XPButton2010
    // Asks `question` about the selected row and, on Yes, applies `change` to its folder off this
    // thread; its row shows the new state when the change is done.
    void SetSelectedState(const QString& question, hn::Result (*change)(const std::string& path));
    // Shows why a step failed, when it did.
    void Report(const hn::Result& result);
    // What ends Open Folder and Add Existing Folder, once the folder's drive has answered.
    void FolderOpened(const std::string& path, Opened opened);
    void FolderHidden(const std::string& path, const hn::AddOutcome& hidden);

    hn::FolderList& list_;
    FolderListModel* model_;
    bool shownOnce_ = false;
    bool readWhenShown_;
    int awaitedRow_ = 0;  // chosen while "Checking": its buttons follow once its state is read
    std::unique_ptr<RowStates> states_;
};

}  // namespace hn::ui
