#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "catalogue/folder_table.h"
#include "common/result.h"
#include "folders/folder_ops.h"

// The states of the listed folders, read off the window's thread: a thread per drive, so a slow
// or hung drive holds up only its own folders, and nothing ever waits for such a thread.
namespace hn {

// Where states come from. Tests put in drives of their own.
struct StateSource {
    // Made once per pass: names the drive of each path without touching the drive.
    std::function<std::function<std::string(const std::string&)>()> drives;
    // Made once per pass and drive, and used by one thread at a time.
    std::function<std::function<FolderState(const std::string&)>()> reader;
    // Starts `run` on a thread of its own, or throws (std::system_error) when none can be started.
    // Empty: a detached std::thread.
    std::function<void(std::function<void()>)> start = {};
};
// The folders on disk, as FolderStatePass reads them.
StateSource DiskStates();

class FolderStates {
public:
    // `wake` is called on a worker thread when news waits for Take(), and again when a pass ends;
    // it should only post a call.
    explicit FolderStates(std::function<void()> wake, StateSource source = DiskStates());
    // Returns at once: a thread still in a call to a hung drive is left to end with the process.
    ~FolderStates();
    FolderStates(const FolderStates&) = delete;
    FolderStates& operator=(const FolderStates&) = delete;

    // Drives read at once. A drive has a thread while it has work; a thread left without any
    // ends a moment later. A thread that cannot be started leaves its drive's folders unknown
    // until the next Read or Change tries again.
    static constexpr std::size_t kDrivesAtOnce = 8;

    static constexpr std::size_t kEverySlot = static_cast<std::size_t>(-1);
    // Starts a pass over the first `count` slots of `table`, first slots first; the table must not
    // change while the pass holds it (FolderList::Shared). What an earlier pass has not read yet
    // is dropped, and its news is no longer given.
    void Read(std::shared_ptr<const FolderTable> table, std::size_t count = kEverySlot);
    // Runs `change(path)` on the thread of the path's drive, ahead of its reads, then reads the
    // folder's state again.
    void Change(std::size_t slot, std::string path,
                std::function<Result(const std::string&)> change);
    // Runs `job` on the thread of the drive of `path`, as Change does, but reads no state: what
    // `job` returns is handed back by Take(), to be called on the caller's thread.
    void Run(std::string path, std::function<std::function<void()>()> job);

    struct Changed {
        std::size_t slot = 0;
        Result result = Result::Ok();
        // The folder's state after the change; empty when a later pass made the slot stale.
        std::optional<FolderState> state;
    };
    struct News {
        std::vector<std::pair<std::size_t, FolderState>> states;  // slot (from 1), state
        std::vector<Changed> changed;
        std::vector<std::function<void()>> ran;  // what each finished Run job left to do
    };
    // What arrived since the last call, of the latest pass.
    News Take();

    // Waits until the first `count` slots of the latest pass are known and the last change asked
    // since that pass began is done, or until `timeout` passes. True when they are. Changes asked
    // before, or before a later change, are not waited for: one that hangs delays nothing else.
    bool WaitForFirst(std::size_t count, std::chrono::milliseconds timeout);
    // True when every slot of the latest pass is known and no change or job is under way.
    bool Settled();

private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
};

}  // namespace hn
