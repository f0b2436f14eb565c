#include "app/folder_states.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include "folders/drives.h"

namespace hn {
namespace {

// Slots handed to the drives at a time, so that the first rows are read first.
constexpr std::size_t kChunk = 256;

struct Job {
    std::uint64_t pass = 0;
    std::shared_ptr<const FolderTable> table;
    std::vector<std::size_t> slots;  // to read
    // Or a change to make, then a read of its folder.
    std::function<Result(const std::string&)> change;
    // Or a job of Run.
    std::function<std::function<void()>()> run;
    std::string path;
    std::size_t slot = 0;
};

struct Drive {
    std::deque<Job> changes;  // go first
    std::deque<Job> reads;
};

}  // namespace

StateSource DiskStates() {
    return {[] {
                auto map = std::make_shared<attr::DriveMap>();
                return std::function<std::string(const std::string&)>(
                    [map](const std::string& path) { return map->DriveOf(path); });
            },
            [] {
                auto pass = std::make_shared<FolderStatePass>();
                return std::function<FolderState(const std::string&)>(
                    [pass](const std::string& path) { return pass->Query(path); });
            }};
}

struct FolderStates::Shared {
    std::mutex mutex;
    std::condition_variable work;     // wakes the dispatcher and the drives' threads
    std::condition_variable arrived;  // wakes WaitForFirst
    std::function<void()> wake;
    StateSource source;
    bool closed = false;
    bool woken = false;      // a wake is posted and Take has not run since
    int waiting = 0;         // callers in WaitForFirst
    std::size_t wanted = 0;  // the fewest leading slots that one of them waits for

    std::atomic<std::uint64_t> pass{0};
    std::shared_ptr<const FolderTable> table;  // of the latest pass
    std::vector<std::uint8_t> known;           // per slot of the latest pass
    std::size_t leading = 0;                   // slots known from the first on
    std::size_t unknown = 0;
    std::size_t changing = 0;  // changes not done yet
    std::size_t running = 0;   // jobs of Run not done yet

    bool dispatcher = false;  // its thread is running
    bool passWaiting = false;
    std::deque<Job> changes;  // waiting for their drive to be found
    std::map<std::string, std::shared_ptr<Drive>> drives;
    News news;

    void Wake() {
        if (!woken && wake) {
            woken = true;
            wake();
        }
    }

    void Deliver(std::uint64_t of, std::size_t slot, const FolderState& state) {
        if (of != pass || known[slot - 1]) return;
        known[slot - 1] = 1;
        while (leading < known.size() && known[leading]) ++leading;
        news.states.emplace_back(slot, state);
        if (--unknown == 0) {
            table.reset();  // the pass is done with the list
            woken = false;  // the end is told at once, even while earlier news waits
        }
        if (waiting > 0 && (leading >= wanted || unknown == 0)) arrived.notify_all();
        Wake();
    }

    Drive& DriveNamed(const std::shared_ptr<Shared>& self, const std::string& name);
    void StartDispatcher(const std::shared_ptr<Shared>& self) {
        if (!dispatcher) {
            dispatcher = true;
            std::thread(Dispatch, self).detach();
        }
    }
    static void Dispatch(std::shared_ptr<Shared> self);
    static void Work(std::shared_ptr<Shared> self, std::shared_ptr<Drive> drive);
};

Drive& FolderStates::Shared::DriveNamed(const std::shared_ptr<Shared>& self,
                                        const std::string& name) {
    std::shared_ptr<Drive>& drive = drives[name];
    if (!drive) {
        drive = std::make_shared<Drive>();
        std::thread(Work, self, drive).detach();
    }
    return *drive;
}

// Sorts the slots of each pass, and each change, onto the threads of their drives. It never
// touches a drive itself, so it is never held up by one.
void FolderStates::Shared::Dispatch(std::shared_ptr<Shared> self) {
    Shared& s = *self;
    std::unique_lock lock(s.mutex);
    for (;;) {
        s.work.wait(lock, [&] { return s.closed || s.passWaiting || !s.changes.empty(); });
        if (s.closed) return;
        std::deque<Job> changes;
        changes.swap(s.changes);
        const bool read = std::exchange(s.passWaiting, false);
        const std::uint64_t pass = s.pass;
        const std::shared_ptr<const FolderTable> table = s.table;
        const std::size_t count = read ? s.known.size() : 0;
        lock.unlock();

        const auto driveOf = s.source.drives();
        std::vector<std::pair<std::string, Job>> placed;
        for (Job& change : changes) placed.emplace_back(driveOf(change.path), std::move(change));
        lock.lock();
        for (auto& [name, change] : placed)
            s.DriveNamed(self, name).changes.push_back(std::move(change));
        s.work.notify_all();

        std::map<std::string, std::vector<std::size_t>> chunk;
        for (std::size_t first = 1; first <= count && s.pass == pass && !s.closed;
             first += kChunk) {
            lock.unlock();
            const std::size_t last = std::min(count, first + kChunk - 1);
            for (std::size_t slot = first; slot <= last; ++slot) {
                chunk[driveOf(std::string(table->FolderPath(slot)))].push_back(slot);
            }
            lock.lock();
            for (auto& [name, slots] : chunk) {
                Job job;
                job.pass = pass;
                job.table = table;
                job.slots = std::move(slots);
                s.DriveNamed(self, name).reads.push_back(std::move(job));
            }
            chunk.clear();
            s.work.notify_all();
        }
    }
}

void FolderStates::Shared::Work(std::shared_ptr<Shared> self, std::shared_ptr<Drive> drive) {
    Shared& s = *self;
    std::function<FolderState(const std::string&)> reader;
    std::uint64_t readerPass = 0;
    std::string path;
    std::unique_lock lock(s.mutex);
    for (;;) {
        s.work.wait(lock,
                    [&] { return s.closed || !drive->changes.empty() || !drive->reads.empty(); });
        if (s.closed) return;
        const bool isChange = !drive->changes.empty();
        std::deque<Job>& queue = isChange ? drive->changes : drive->reads;
        Job job = std::move(queue.front());
        queue.pop_front();
        if (!isChange && job.pass != s.pass) continue;
        lock.unlock();

        if (job.run) {
            std::function<void()> finish = job.run();
            lock.lock();
            --s.running;
            s.news.ran.push_back(std::move(finish));
            s.Wake();
            continue;
        }
        if (isChange) {
            Result result = job.change(job.path);
            const FolderState state = s.source.reader()(job.path);
            lock.lock();
            --s.changing;
            if (s.waiting > 0) s.arrived.notify_all();
            Changed changed{job.slot, std::move(result), std::nullopt};
            if (job.pass == s.pass) changed.state = state;
            s.news.changed.push_back(std::move(changed));
            s.Wake();
            continue;
        }
        if (!reader || readerPass != job.pass) {
            reader = s.source.reader();
            readerPass = job.pass;
        }
        for (const std::size_t slot : job.slots) {
            if (s.pass != job.pass) break;
            path.assign(job.table->FolderPath(slot));
            const FolderState state = reader(path);
            lock.lock();
            s.Deliver(job.pass, slot, state);
            lock.unlock();
        }
        lock.lock();
    }
}

FolderStates::FolderStates(std::function<void()> wake, StateSource source)
    : shared_(std::make_shared<Shared>()) {
    shared_->wake = std::move(wake);
    shared_->source = std::move(source);
}

FolderStates::~FolderStates() {
    std::lock_guard lock(shared_->mutex);
    shared_->closed = true;
    shared_->wake = nullptr;
    shared_->work.notify_all();
    shared_->arrived.notify_all();
}

void FolderStates::Read(std::shared_ptr<const FolderTable> table, std::size_t count) {
    Shared& s = *shared_;
    std::lock_guard lock(s.mutex);
    ++s.pass;
    s.table = std::move(table);
    s.known.assign(std::min(count, s.table->FolderCount()), 0);
    s.leading = 0;
    s.unknown = s.known.size();
    s.news.states.clear();
    for (auto& [name, drive] : s.drives) drive->reads.clear();
    s.passWaiting = true;
    s.StartDispatcher(shared_);
    s.work.notify_all();
}

void FolderStates::Change(std::size_t slot, std::string path,
                          std::function<Result(const std::string&)> change) {
    Shared& s = *shared_;
    std::lock_guard lock(s.mutex);
    Job job;
    job.pass = s.pass;
    job.change = std::move(change);
    job.path = std::move(path);
    job.slot = slot;
    s.changes.push_back(std::move(job));
    ++s.changing;
    s.StartDispatcher(shared_);
    s.work.notify_all();
}

void FolderStates::Run(std::string path, std::function<std::function<void()>()> job) {
    Shared& s = *shared_;
    std::lock_guard lock(s.mutex);
    Job run;
    run.run = std::move(job);
    run.path = std::move(path);
    s.changes.push_back(std::move(run));
    ++s.running;
    s.StartDispatcher(shared_);
    s.work.notify_all();
}

FolderStates::News FolderStates::Take() {
    std::lock_guard lock(shared_->mutex);
    shared_->woken = false;
    return std::exchange(shared_->news, News{});
}

bool FolderStates::WaitForFirst(std::size_t count, std::chrono::milliseconds timeout) {
    Shared& s = *shared_;
    std::unique_lock lock(s.mutex);
    s.wanted = s.waiting++ == 0 ? count : std::min(s.wanted, count);
    const bool known = s.arrived.wait_for(lock, timeout, [&] {
        return s.changing == 0 && s.leading >= std::min(count, s.known.size());
    });
    --s.waiting;
    return known;
}

bool FolderStates::Settled() {
    std::lock_guard lock(shared_->mutex);
    return shared_->unknown == 0 && shared_->changing == 0 && shared_->running == 0;
}

}  // namespace hn
