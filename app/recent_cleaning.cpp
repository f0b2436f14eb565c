/*
 * Gathers folders to clear from the desktop's recent lists into one pending map keyed by path, and
 * hands that map in rounds to a single detached worker thread. Forget adds folders under the mutex
 * and starts a worker only when none is running. Work swaps the whole map out, runs `clean` with
 * the lock released, keeps what it could not do, and stops once it finds nothing pending. The
 * program-wide cleaner is made by the first StartRecentCleaning and never deleted; until then
 * ForgetRecentLater does nothing.
 */
#include "app/recent_cleaning.h"

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "folders/folder_ops.h"

namespace hn {
namespace {

// Beyond these, more is dropped rather than held: the list holds at most 1000 folders.
constexpr std::size_t kMostPending = 4096;
// Note keeps only the first 100 problems and drops the rest without a trace.
constexpr std::size_t kMostProblems = 100;

}  // namespace

// Held through shared_ptr by the cleaner and by its worker thread alike, so a worker still under
// way keeps it alive after the cleaner is gone.
struct RecentCleaner::Shared {
    std::function<std::vector<std::string>(const Round&)> clean;
    std::mutex mutex;
    std::condition_variable idle;
    Round pending;
    // True from the moment Forget decides to start a worker until Work finds nothing pending; it
    // is only changed under the mutex, so at most one worker runs at a time.
    bool running = false;
    std::vector<std::string> problems;

    void Note(std::vector<std::string> more) {
        for (std::string& problem : more) {
            if (problems.size() < kMostProblems) problems.push_back(std::move(problem));
        }
    }

    static void Work(const std::shared_ptr<Shared>& shared) {
        for (;;) {
            Round round;
            {
                const std::lock_guard lock(shared->mutex);
                // Clearing `running` in the same locked step that found the map empty means a
                // Forget that comes later starts a new worker instead of leaving its folders
                // unseen.
                if (shared->pending.empty()) {
                    shared->running = false;
                    shared->idle.notify_all();
                    return;
                }
                // Taking the whole map lets Forget gather the next round while this one is
                // cleaned.
                round.swap(shared->pending);
            }
            // Runs without the lock, so Forget, WaitIdle and Problems never wait for a round.
            std::vector<std::string> problems = shared->clean(round);
            const std::lock_guard lock(shared->mutex);
            shared->Note(std::move(problems));
        }
    }
};

RecentCleaner::RecentCleaner(std::function<std::vector<std::string>(const Round&)> clean)
    : shared_(std::make_shared<Shared>()) {
    shared_->clean = std::move(clean);
}

RecentCleaner::~RecentCleaner() = default;

void RecentCleaner::Forget(const std::vector<recent::Folder>& folders) {
    {
        const std::lock_guard lock(shared_->mutex);
        for (const recent::Folder& folder : folders) {
            // The cap counts everything pending, so a call that crosses it keeps its earlier
            // folders, drops the rest and adds one note.
            if (shared_->pending.size() >= kMostPending) {
                shared_->Note({"Too many folders to clear from the recent lists at once"});
                break;
            }
            auto [at, added] = shared_->pending.emplace(folder.path, folder);
            // A path already pending keeps its entry unless the new one is just hidden. For
            // example, a folder queued at start with justHidden false and then hidden before its
            // round is cleaned as just hidden.
            if (!added && folder.justHidden) at->second = folder;
        }
        // A running worker picks up the new folders on its next turn.
        if (shared_->running || shared_->pending.empty()) return;
        shared_->running = true;
    }
    try {
        // Started outside the lock; the thread holds its own copy of `shared_`.
        std::thread([shared = shared_] { Shared::Work(shared); }).detach();
    } catch (const std::system_error& error) {
        const std::lock_guard lock(shared_->mutex);
        // Folders are dropped and `running` reset, so the next Forget tries a new thread; waiters
        // are woken since nothing is due any more.
        shared_->pending.clear();
        shared_->running = false;
        shared_->Note(
            {std::string("No thread could be started to clear the recent lists: ") + error.what()});
        shared_->idle.notify_all();
    }
}

bool RecentCleaner::WaitIdle(std::chrono::milliseconds timeout) {
    std::unique_lock lock(shared_->mutex);
    return shared_->idle.wait_for(lock, timeout, [&] { return !shared_->running; });
}

std::vector<std::string> RecentCleaner::Problems() {
    const std::lock_guard lock(shared_->mutex);
    return shared_->problems;
}

namespace {

// Guards both the program's cleaner pointer and the places it cleans.
std::mutex programMutex;
RecentCleaner* programCleaner = nullptr;  // kept to the end: its thread may outlive main
recent::Places programPlaces;             // as the last start found them

std::vector<std::string> CleanRound(const RecentCleaner::Round& round) {
    recent::Places places;
    {
        const std::lock_guard lock(programMutex);
        // Copied under the lock, so a later StartRecentCleaning can replace the places while a
        // round runs.
        places = programPlaces;
    }
    std::vector<recent::Folder> folders;
    for (const auto& [path, folder] : round) folders.push_back(folder);
    recent::FolderMatcher matcher(folders, IsFolderHidden);
    recent::Cleaned cleaned = recent::Forget(matcher, places);
    for (const std::string& problem : cleaned.problems) {
        std::fprintf(stderr, "hidenooks: not cleared from the recent lists: %s\n", problem.c_str());
    }
    // Each problem is printed here and also kept by the cleaner for Problems().
    return std::move(cleaned.problems);
}

}  // namespace

void StartRecentCleaning(const std::shared_ptr<const FolderTable>& table) {
    std::vector<recent::Folder> folders;
    for (std::size_t slot = 1; slot <= table->FolderCount(); ++slot) {
        folders.emplace_back(std::string(table->FolderPath(slot)));
    }
    // Read before the lock is taken, so ForgetRecentLater and CleanRound do not wait on it.
    recent::Places places = recent::UserPlaces();
    const std::lock_guard lock(programMutex);
    programPlaces = std::move(places);
    // Only the first call makes the cleaner; later calls reuse it with the new places.
    if (!programCleaner) programCleaner = new RecentCleaner(CleanRound);
    programCleaner->Forget(folders);
}

void ForgetRecentLater(const std::string& folder, const attr::Reached& reached) {
    const std::lock_guard lock(programMutex);
    if (programCleaner) {
        programCleaner->Forget({{folder, true, reached}});
    }
}

bool RecentCleaningDone(std::chrono::milliseconds timeout) {
    RecentCleaner* cleaner = nullptr;
    {
        const std::lock_guard lock(programMutex);
        cleaner = programCleaner;  // never deleted
    }
    // A cleaner never started counts as done at once.
    return !cleaner || cleaner->WaitIdle(timeout);
}

}  // namespace hn
