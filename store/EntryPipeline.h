// Work on the entries of a list while the list is still being read: the reader hands each entry
// over as soon as it is complete, and a second thread works on it, in list order, while the
// reader goes on with the next ones. On two cores the work then costs the reader next to nothing,
// and it finds the entry's texts still in the shared cache.
//
// The entries are handed over in small batches under a lock (a few hundred hand-overs for a
// large vault), never one by one. Work that may run on either thread (AnyOrder) is shared out
// when the reader is done: whatever the second thread has not reached yet, the reader takes a
// part of. The work's first exception stops it and is raised again on the reader's thread by
// Finish; later entries are not worked on.
#pragma once

#include "VaultStore.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

// What is done for each entry of the list.
struct TEntryWork {
    using TStep = std::function<void(std::size_t index, const TVaultEntry& entry)>;

    // Runs on the second thread, in list order.
    TStep InOrder;
    // When given: runs once for each entry as well, on either thread, in any order, and before or
    // after InOrder for that entry; it reads the entry and writes only that entry's results.
    TStep AnyOrder;
    // When given: makes room for the results of `count` entries, so that AnyOrder then grows
    // nothing; called on the reader's thread while no step runs.
    std::function<void(std::size_t count)> Reserve;
    // When given: called by Restart on the reader's thread, once every entry handed over was
    // worked on and before any later one is.
    std::function<void()> Restart;
};

class TEntryPipeline {
public:
    // With `ownThread` false, or when no thread can be had, Add does the work at once on the
    // caller's thread.
    TEntryPipeline(TEntryWork work, bool ownThread);
    // Stops the second thread and waits for it; the work not done yet is dropped. Entries handed
    // over must stay alive until this (or Finish) returns.
    ~TEntryPipeline();
    TEntryPipeline(const TEntryPipeline&) = delete;
    TEntryPipeline& operator=(const TEntryPipeline&) = delete;

    // Hands over the next entry of the list. From here on the reader no longer writes to it.
    void Add(const TVaultEntry& entry);
    // The list starts over (its entries are about to be released): waits until the work is done
    // with every entry handed over; the next entry handed over is index 0 again.
    void Restart();
    // Waits until every entry handed over was worked on, taking a part of the AnyOrder work not
    // started yet, and ends the second thread; raises the work's exception when it raised one.
    void Finish();

private:
    static constexpr std::size_t BatchSize = 128;
    // Below this many entries not started yet, Finish leaves them all to the second thread.
    static constexpr std::size_t ShareFrom = 4 * BatchSize;

    // The second thread: takes batches and works on them until told to stop.
    void Run() noexcept;
    // Works on one entry, unless the work failed before; catches what it raises.
    void WorkOn(const TVaultEntry& entry) noexcept;
    // Hands the reader's batch over to the second thread.
    void HandOver();
    // Takes a part of the AnyOrder work the second thread has not started yet and does it here.
    void ShareOut();

    TEntryWork work_;
    std::thread thread_;
    std::vector<const TVaultEntry*> batch_;  // the reader's, not handed over yet
    std::size_t added_ = 0;                  // entries handed over since the list began (reader's)

    std::mutex mutex_;
    std::condition_variable handed_;         // the second thread waits here for entries (or the stop)
    std::condition_variable drained_;        // the reader waits here for the work to catch up
    std::vector<const TVaultEntry*> queue_;  // handed over, not taken yet (under mutex_)
    // The entries not started when Finish shares the work out: read by both threads, changed by
    // neither from then on. Pending: not taken by the second thread yet (under mutex_).
    std::vector<const TVaultEntry*> last_;
    bool lastPending_ = false;
    std::size_t outstanding_ = 0;       // handed over, not worked on yet (under mutex_)
    std::size_t inHand_ = 0;            // taken by the second thread, not worked on yet (under mutex_)
    bool paused_ = false;               // the second thread takes nothing (under mutex_)
    bool stop_ = false;                 // no more entries come (under mutex_)
    std::atomic<bool> abandon_{false};  // the rest is dropped: the list is going away

    // The second thread's (or, without one, the reader's); the reader changes them only while the
    // second thread holds no entries.
    std::size_t next_ = 0;
    std::size_t sharedFrom_ = std::numeric_limits<std::size_t>::max();  // AnyOrder from here on: the reader's
    std::exception_ptr error_;
    std::exception_ptr readerError_;  // of the reader's share of the AnyOrder work
};
