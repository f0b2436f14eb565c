#include "app/folder_states.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <map>
#include <mutex>
#include <thread>

#include "folders/drives.h"

namespace hn {
namespace {

// Slots handed to the drives at a time, so that the first rows are read first.
constexpr std::size_t kChunk = 256;
// How long a thread with nothing to do waits for more before it ends: the next pass, or the next
// chunk of this one, then needs no new thread.
constexpr std::chrono::seconds kLinger{1};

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
    std::uint64_t id = 0;  // of the change
};

// A drive's work, done by one thread at a time, changes first.
struct Drive {
    std::deque<Job> changes;
    std::deque<Job> reads;
    bool queued = false;  // in the line of drives, or being read
    // Belong to the thread that reads the drive at the moment.
    std::function<FolderState(const std::string&)> reader;
    std::uint64_t readerPass = 0;

    bool HasWork() const { return !changes.empty() || !reads.empty(); }
};

void StartThread(std::function<void()> run) { std::thread(std::move(run)).detach(); }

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
    std::condition_variable work;     // wakes the dispatcher and the drives' idle threads
    std::condition_variable arrived;  // wakes WaitForFirst
    std::function<void()> wake;
    StateSource source;
    bool closed = false;
    bool woken = false;      // a wake is posted and Take has not run since
    int waiting = 0;         // callers in WaitForFirst
    std::size_t wanted = 0;  // the fewest leading slots that one of them waits for

    std::uint64_t pass = 0;
    std::shared_ptr<const FolderTable> table;  // of the latest pass
    std::vector<std::uint8_t> known;           // per slot of the latest pass
    std::size_t leading = 0;                   // slots known from the first on
    std::size_t unknown = 0;
    std::size_t changing = 0;      // changes not done yet
    std::uint64_t changeIds = 0;   // given to the changes in turn
    std::uint64_t lastChange = 0;  // asked since the latest pass began and not done; 0: none
    std::size_t running = 0;       // jobs of Run not done yet

    bool dispatching = false;  // the dispatcher's thread runs
    bool passWaiting = false;
    bool refused = false;     // a thread could not be started; tried again by Read and Change
    std::deque<Job> changes;  // waiting for their drive to be found
    std::map<std::string, std::shared_ptr<Drive>> drives;
    std::deque<std::shared_ptr<Drive>> line;  // drives with work and no thread
    std::size_t threads = 0;                  // drive threads running
    std::size_t busy = 0;                     // of them, those reading a drive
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

    bool Start(std::function<void()> run) {
        try {
            if (source.start) {
                source.start(std::move(run));
            } else {
                StartThread(std::move(run));
            }
            return true;
        } catch (const std::exception&) {
            refused = true;
            return false;
        }
    }
    void StartDispatcher(const std::shared_ptr<Shared>& self) {
        if (!dispatching && !refused) dispatching = Start([self] { Dispatch(self); });
    }
    // A thread for each drive in line, as far as the bound allows.
    void StartThreads(const std::shared_ptr<Shared>& self) {
        while (!refused && threads < kDrivesAtOnce && threads - busy < line.size()) {
            if (!Start([self] { Serve(self); })) return;
            ++threads;
        }
    }
    void Queue(const std::shared_ptr<Shared>& self, const std::string& name, Job job) {
        std::shared_ptr<Drive>& drive = drives[name];
        if (!drive) drive = std::make_shared<Drive>();
        (job.change || job.run ? drive->changes : drive->reads).push_back(std::move(job));
        if (!drive->queued) {
            drive->queued = true;
            line.push_back(drive);
            work.notify_all();
        }
        StartThreads(self);
    }
    // Runs a drive's next job, with `lock` held before and after.
    void Turn(Drive& drive, std::unique_lock<std::mutex>& lock);

    static void Dispatch(std::shared_ptr<Shared> self);
    static void Serve(std::shared_ptr<Shared> self);
};

// Sorts the slots of each pass, and each change, onto their drives. It never touches a drive
// itself, so it is never held up by one, and it ends when nothing waits to be sorted for a while.
void FolderStates::Shared::Dispatch(std::shared_ptr<Shared> self) {
    Shared& s = *self;
    std::unique_lock lock(s.mutex);
    const auto waiting = [&] { return s.closed || s.passWaiting || !s.changes.empty(); };
    while (s.work.wait_for(lock, kLinger, waiting) && !s.closed) {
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
        for (auto& [name, change] : placed) s.Queue(self, name, std::move(change));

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
                s.Queue(self, name, std::move(job));
            }
            chunk.clear();
        }
    }
    s.dispatching = false;
}

// Reads the drives in line, one job at a time, each drive to the back of the line while it has
// more; ends when the line stays empty for a while.
void FolderStates::Shared::Serve(std::shared_ptr<Shared> self) {
    Shared& s = *self;
    std::unique_lock lock(s.mutex);
    const auto waiting = [&] { return s.closed || !s.line.empty(); };
    while (s.work.wait_for(lock, kLinger, waiting) && !s.closed) {
        std::shared_ptr<Drive> drive = std::move(s.line.front());
        s.line.pop_front();
        ++s.busy;
        s.Turn(*drive, lock);
        --s.busy;
        if (drive->HasWork() && !s.closed) {
            s.line.push_back(std::move(drive));
        } else {
            drive->queued = false;
        }
    }
    --s.threads;
}

void FolderStates::Shared::Turn(Drive& drive, std::unique_lock<std::mutex>& lock) {
    if (!drive.changes.empty()) {
        Job job = std::move(drive.changes.front());
        drive.changes.pop_front();
        lock.unlock();
        if (job.run) {
            std::function<void()> finish = job.run();
            lock.lock();
            --running;
            news.ran.push_back(std::move(finish));
            Wake();
            return;
        }
        Result result = job.change(job.path);
        const FolderState state = source.reader()(job.path);
        lock.lock();
        --changing;
        if (job.id == lastChange) lastChange = 0;
        Changed changed{job.slot, std::move(result), std::nullopt};
        if (job.pass == pass) changed.state = state;
        news.changed.push_back(std::move(changed));
        if (waiting > 0) arrived.notify_all();
        Wake();
        return;
    }
    if (drive.reads.empty()) return;
    const Job job = std::move(drive.reads.front());
    drive.reads.pop_front();
    if (job.pass != pass) return;
    lock.unlock();
    if (!drive.reader || drive.readerPass != job.pass) {
        drive.reader = source.reader();
        drive.readerPass = job.pass;
    }
    std::string path;
    for (const std::size_t slot : job.slots) {
        path.assign(job.table->FolderPath(slot));
        const FolderState state = drive.reader(path);
        lock.lock();
        Deliver(job.pass, slot, state);
        if (job.pass != pass || closed) return;
        lock.unlock();
    }
    lock.lock();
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
    s.lastChange = 0;
    s.news.states.clear();
    // Drives left with nothing to do are dropped, with the readers of their passes.
    for (auto& [name, drive] : s.drives) drive->reads.clear();
    std::erase_if(s.line, [](const std::shared_ptr<Drive>& drive) {
        if (drive->HasWork()) return false;
        drive->queued = false;
        return true;
    });
    std::erase_if(s.drives, [](const auto& named) { return !named.second->queued; });
    s.passWaiting = true;
    s.refused = false;
    s.work.notify_all();
    s.StartDispatcher(shared_);
    s.StartThreads(shared_);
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
    job.id = s.lastChange = ++s.changeIds;
    s.changes.push_back(std::move(job));
    ++s.changing;
    s.refused = false;
    s.work.notify_all();
    s.StartDispatcher(shared_);
    s.StartThreads(shared_);
}

void FolderStates::Run(std::string path, std::function<std::function<void()>()> job) {
    Shared& s = *shared_;
    std::lock_guard lock(s.mutex);
    Job run;
    run.run = std::move(job);
    run.path = std::move(path);
    s.changes.push_back(std::move(run));
    ++s.running;
    s.refused = false;
    s.work.notify_all();
    s.StartDispatcher(shared_);
    s.StartThreads(shared_);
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
        return s.lastChange == 0 && s.leading >= std::min(count, s.known.size());
    });
    --s.waiting;
    return known;
}

bool FolderStates::Settled() {
    std::lock_guard lock(shared_->mutex);
    return shared_->unknown == 0 && shared_->changing == 0 && shared_->running == 0;
}

}  // namespace hn
