#pragma once

#include <QObject>
#include <QTimer>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "app/folder_states.h"
#include "ui/folder_list_model.h"

namespace hn::ui {

// The rows' folder states, as the readers' threads find them. They reach the model on the window's
// thread: at most once a frame while a pass goes on, so that a fast disk's stream of states leaves
// the window its time to draw, and at once when the pass ends.
class RowStates : public QObject {
    Q_OBJECT
public:
    // `changed` is told how each change ended, once its row shows the folder's new state.
    RowStates(FolderListModel* model, hn::StateSource source,
              std::function<void(const hn::Result&)> changed);
    ~RowStates() override;

    // Reads every row's state again, off this thread, giving the first `rows` a moment to arrive
    // so that a fast disk shows no unknown state at all.
    void Read(std::shared_ptr<const hn::FolderTable> table, std::size_t rows);
    // The same for the first `rows` only.
    void ReadFirst(std::shared_ptr<const hn::FolderTable> table, std::size_t rows);
    // Applies `change` to the folder of `row` (from 1) off this thread; the row shows "Checking"
    // until it is done.
    void Change(int row, std::string path, std::function<hn::Result(const std::string&)> change);
    // Runs `job` on the thread of the drive of `path`, then what it returns on this thread.
    void Run(std::string path, std::function<std::function<void()>()> job);
    // True when every row shows its folder's state as now read and no change or job is under way.
    bool Settled();

private:
    void Take();
    void WaitBriefly(std::size_t rows);

    FolderListModel* model_;
    std::function<void(const hn::Result&)> changed_;
    QTimer timer_;
    std::unique_ptr<hn::FolderStates> states_;
};

}  // namespace hn::ui
