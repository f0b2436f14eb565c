#include "ui/row_states.h"

#include <QMetaObject>
#include <chrono>
#include <utility>

namespace hn::ui {
namespace {

// About what a person notices as a delay: the first paint waits this long for the rows on screen.
constexpr std::chrono::milliseconds kBriefWait{100};
constexpr std::chrono::milliseconds kFrame{16};

}  // namespace

RowStates::RowStates(FolderListModel* model, hn::StateSource source,
                     std::function<void(const hn::Result&)> changed)
    : model_(model), changed_(std::move(changed)) {
    timer_.setSingleShot(true);
    timer_.setInterval(kFrame);
    connect(&timer_, &QTimer::timeout, this, &RowStates::Take);
    // The readers' threads only post a call here.
    states_ = std::make_unique<hn::FolderStates>(
        [this] {
            QMetaObject::invokeMethod(
                this,
                [this] {
                    if (states_->Settled()) {
                        Take();
                    } else if (!timer_.isActive()) {
                        timer_.start();
                    }
                },
                Qt::QueuedConnection);
        },
        std::move(source));
}

RowStates::~RowStates() {
    states_.reset();  // nothing more is posted to an object that is going
}

void RowStates::Read(std::shared_ptr<const hn::FolderTable> table, std::size_t rows) {
    states_->Read(std::move(table));
    if (rows > 0) WaitBriefly(rows);
}

void RowStates::ReadFirst(std::shared_ptr<const hn::FolderTable> table, std::size_t rows) {
    states_->Read(std::move(table), rows);
    WaitBriefly(rows);
}

void RowStates::Change(int row, std::string path,
                       std::function<hn::Result(const std::string&)> change) {
    model_->SetUnknown(row);
    states_->Change(static_cast<std::size_t>(row), std::move(path), std::move(change));
    WaitBriefly(0);
}

void RowStates::Run(std::string path, std::function<std::function<void()>()> job) {
    states_->Run(std::move(path), std::move(job));
}

bool RowStates::Settled() {
    if (!states_->Settled()) return false;  // what arrives meanwhile is shown as it comes
    Take();
    return states_->Settled();
}

void RowStates::WaitBriefly(std::size_t rows) {
    states_->WaitForFirst(rows, kBriefWait);
    Take();
}

void RowStates::Take() {
    hn::FolderStates::News news = states_->Take();
    model_->ApplyStates(news.states);
    for (const hn::FolderStates::Changed& changed : news.changed) {
        if (changed.state) model_->ApplyStates({{changed.slot, *changed.state}});
        changed_(changed.result);
    }
    for (const std::function<void()>& finish : news.ran) {
        if (finish) finish();
    }
}

}  // namespace hn::ui
