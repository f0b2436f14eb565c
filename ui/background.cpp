#include "ui/background.h"

#include <mutex>
#include <thread>

namespace hn::ui::detail {

struct Courier::Shared {
    std::mutex mutex;
    QObject* target = nullptr;  // null once the receiver is gone
};

namespace {

// Lives as the receiver's child, so that it goes with it; from then on nothing is delivered.
class Mailbox : public QObject {
public:
    Mailbox(QObject* receiver, std::shared_ptr<Courier::Shared> shared)
        : QObject(receiver), shared_(std::move(shared)) {
        shared_->target = this;
    }
    ~Mailbox() override {
        const std::lock_guard<std::mutex> lock(shared_->mutex);
        shared_->target = nullptr;
    }

private:
    std::shared_ptr<Courier::Shared> shared_;
};

}  // namespace

Courier::Courier(QObject* receiver) : shared_(std::make_shared<Shared>()) {
    new Mailbox(receiver, shared_);
}

void Courier::Post(std::function<void()> call) const {
    // Held while posting, so the mailbox cannot be destroyed in between.
    const std::lock_guard<std::mutex> lock(shared_->mutex);
    QObject* target = shared_->target;
    if (!target) return;
    QMetaObject::invokeMethod(
        target,
        [target, call = std::move(call)] {
            target->deleteLater();  // one delivery each
            call();
        },
        Qt::QueuedConnection);
}

void StartDetached(std::function<void()> job) { std::thread(std::move(job)).detach(); }

}  // namespace hn::ui::detail
