#pragma once

#include <QObject>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace hn::ui {

namespace detail {

// Carries calls from any thread to `receiver`'s thread for as long as `receiver` lives; a call
// posted after it is gone is dropped. Made on the receiver's thread.
class Courier {
public:
    explicit Courier(QObject* receiver);
    // Thread-safe. `call` runs once on the receiver's thread, unless the receiver is gone first.
    void Post(std::function<void()> call) const;

    struct Shared;

private:
    std::shared_ptr<Shared> shared_;
};

// Runs `job` on a new thread that nobody waits for, not even the program's end.
void StartDetached(std::function<void()> job);

}  // namespace detail

// Runs `work()` on a thread of its own, then `done(result)` (or `done()` when `work` returns
// nothing) on the thread of `receiver`, the GUI thread for a window, unless `receiver` has been
// destroyed by then. Returns at once. The program may end while `work` still runs, so `work`
// must own what it uses (capture by value or shared_ptr, never the receiver). Call it on the
// receiver's thread; `work` and `done` must be copyable, and `done` may delete the receiver.
template <typename Work, typename Done>
void RunInBackground(QObject* receiver, Work work, Done done) {
    detail::StartDetached([courier = detail::Courier(receiver), work = std::move(work),
                           done = std::move(done)]() mutable {
        if constexpr (std::is_void_v<std::invoke_result_t<Work&>>) {
            work();
            courier.Post(std::move(done));
        } else {
            auto result = std::make_shared<std::invoke_result_t<Work&>>(work());
            courier.Post([done = std::move(done), result]() mutable { done(std::move(*result)); });
        }
    });
}

}  // namespace hn::ui
