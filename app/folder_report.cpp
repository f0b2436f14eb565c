/*
 * Builds the command line's per-folder reports. It hands the table to FolderStates and gathers its
 * news until every slot has answered or no drive has answered for the patience span. Gather loops
 * on Take and sleeps on a Signal that the Waker sets. Each slot is counted once, however many
 * answers it gets, and a slot never answered is reported as a failure.
 */
#include "app/folder_report.h"

#include <condition_variable>
#include <mutex>
#include <optional>
#include <vector>

#include "common/native_text.h"
#include "common/text.h"

namespace hn {
namespace {

constexpr const char* kNoAnswer = "no answer from the drive";

// Wakes the reporting thread when the drives have news.
struct Signal {
    std::mutex mutex;
    std::condition_variable news;
    // Cleared after each wait, so a wake posted between Take and the wait is still seen.
    bool woken = false;
};

// Calls `take` with each batch of news until `done` says all is in, or no drive has answered for
// `patience`.
template <typename Take, typename Done>
void Gather(FolderStates& states, Signal& signal, std::chrono::milliseconds patience, Take take,
            Done done) {
    for (;;) {
        // Taking before the done check means the last batch is always counted; an empty list is
        // done at once.
        take(states.Take());
        if (done()) return;
        std::unique_lock lock(signal.mutex);
        // A timeout with no wake ends the loop with whatever has arrived.
        if (!signal.news.wait_for(lock, patience, [&] { return signal.woken; })) return;
        signal.woken = false;
    }
}

std::function<void()> Waker(const std::shared_ptr<Signal>& signal) {
    // The closure shares ownership of the Signal, so the Signal lives as long as any copy of this
    // waker.
    return [signal] {
        std::lock_guard lock(signal->mutex);
        signal->woken = true;
        signal->news.notify_all();
    };
}

// A reason fits on its report line.
std::string OneLine(std::string text) {
    std::string line;
    for (const char c : text) {
        if (c == '\r' || c == '\n') {
            // A run of line breaks becomes one space, never doubling one already there: "a\r\nb"
            // gives "a b". Trailing spaces are removed below.
            if (!line.empty() && line.back() != ' ') line += ' ';
        } else {
            line += c;
        }
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line;
}

// A path, comment or reason as one field of a line a terminal shows.
std::string Field(const std::string& text) { return ShownText(NativeToUtf8(text)); }

}  // namespace

FolderReport ListFolders(std::shared_ptr<const FolderTable> table, StateSource source,
                         std::chrono::milliseconds patience) {
    const std::size_t count = table->FolderCount();
    std::vector<std::optional<FolderState>> known(count);
    std::size_t arrived = 0;
    auto signal = std::make_shared<Signal>();
    {
        // Threads still held by a hung drive are left behind: nothing waits for them.
        FolderStates states(Waker(signal), std::move(source));
        // Leaving this block closes the states, so no news reaches known while the report is
        // built.
        states.Read(table);
        Gather(
            states, *signal, patience,
            [&](FolderStates::News news) {
                for (const auto& [slot, state] : news.states) {
                    // A slot is counted only on its first answer, so arrived reaches count when
                    // every slot has answered.
                    if (!known[slot - 1]) ++arrived;
                    known[slot - 1] = state;
                }
            },
            [&] { return arrived == count; });
    }
    FolderReport report;
    for (std::size_t slot = 1; slot <= count; ++slot) {
        const std::optional<FolderState>& state = known[slot - 1];
        // A folder found absent is "missing" whatever its hidden flag says.
        const char* word = !state           ? "unknown"
                           : !state->exists ? "missing"
                           : state->hidden  ? "hidden"
                                            : "visible";
        report.failed = report.failed || !state;
        report.text += word;
        report.text += '\t';
        report.text += Field(std::string(table->FolderPath(slot)));
        report.text += '\t';
        report.text += Field(std::string(table->FolderComment(slot)));
        report.text += '\n';
    }
    return report;
}

FolderReport RevealFolders(std::shared_ptr<const FolderTable> table, StateSource source,
                           std::chrono::milliseconds patience,
                           std::function<Result(const std::string&)> reveal) {
    const std::size_t count = table->FolderCount();
    std::vector<std::optional<FolderStates::Changed>> done(count);
    std::size_t arrived = 0;
    auto signal = std::make_shared<Signal>();
    {
        FolderStates states(Waker(signal), std::move(source));
        for (std::size_t slot = 1; slot <= count; ++slot) {
            states.Change(slot, std::string(table->FolderPath(slot)), reveal);
        }
        Gather(
            states, *signal, patience,
            [&](FolderStates::News news) {
                for (FolderStates::Changed& changed : news.changed) {
                    if (!done[changed.slot - 1]) ++arrived;
                    done[changed.slot - 1] = std::move(changed);
                }
            },
            [&] { return arrived == count; });
    }
    FolderReport report;
    for (std::size_t slot = 1; slot <= count; ++slot) {
        const std::optional<FolderStates::Changed>& changed = done[slot - 1];
        const std::string path = Field(std::string(table->FolderPath(slot)));
        // An absent folder is "not found" whatever reveal returned; otherwise the result decides.
        if (changed && changed->state && !changed->state->exists) {
            report.text += "not found: " + path + '\n';
        } else if (changed && changed->result) {
            report.text += "revealed: " + path + '\n';
        } else {
            report.failed = true;
            // With no answer, the reason is kNoAnswer. Any other reason is folded to one line, so
            // each entry keeps to one line.
            report.text += "failed: " + path + ": " +
                           (changed ? Field(OneLine(changed->result.reason())) : kNoAnswer) + '\n';
        }
    }
    return report;
}

}  // namespace hn
