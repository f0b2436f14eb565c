#pragma once

#include <QListWidget>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ui/drive_jobs.h"
#include "ui/folder_names.h"
#include "ui/shell.h"

namespace hn::ui {

// A classic directory list: the current folder's ancestors from the root down, the folder itself,
// then its subfolders, each indented by its level; a double-click or Return enters a folder. A
// folder is listed on its drive's thread: the list stays empty until its drive answers.
class DirList : public QListWidget {
    Q_OBJECT
public:
    // Each item's folder: its bytes, its level (0 for the root).
    static constexpr int kFolderRole = Qt::UserRole + 1;
    static constexpr int kDepthRole = Qt::UserRole + 2;

    DirList(QWidget* parent, DriveRunner run);
    // The folder shown or being listed, as bytes, and in the form shown.
    const std::string& folder() const { return folder_; }
    QString path() const { return PathToQt(folder_); }
    // True while a folder asked for is being listed.
    bool reading() const { return reading_; }
    // Shows the first of `folders` that can be listed. When none can, shows again the folder it
    // showed before and calls `failed`. The first is passed over unless `firstWanted` agrees, asked
    // on its drive's thread.
    void Show(std::vector<std::string> folders, std::function<void()> failed = {},
              std::function<bool(const std::string&)> firstWanted = {});
    void setPath(const QString& folder) { Show({names::Absolute(folder)}); }
    void refresh() { Show({folder_}); }

signals:
    void pathChanged(const QString& path);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Enter(QListWidgetItem* item);
    void Listed(std::uint64_t asked, const std::string& folder,
                const std::optional<std::vector<std::string>>& subfolders,
                std::vector<std::string> rest, std::function<void()> failed);
    void Fill(const std::string& folder, std::vector<std::string> subfolders);

    DriveRunner run_;
    std::string folder_;
    std::string shown_;        // the folder whose entries are listed
    std::uint64_t asked_ = 0;  // the latest Show; older answers are dropped
    bool reading_ = false;
};

}  // namespace hn::ui
