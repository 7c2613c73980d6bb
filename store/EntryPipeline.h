// Work on the entries of a list while the list is still being read: the reader hands each entry
// over as soon as it is complete, and a second thread works on it, in list order, while the
// reader goes on with the next ones. On two cores the work then costs the reader next to nothing,
// and it finds the entry's texts still in the shared cache.
//
// The entries are handed over in small batches under a lock (a few hundred hand-overs for a
// large vault), never one by one. The work's first exception stops it and is raised again on
// the reader's thread by Finish; later entries are not worked on.
#pragma once

#include "VaultStore.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class TEntryPipeline {
public:
    // The work on the entry at `index` of the list; it only reads the entry.
    using TWork = std::function<void(std::size_t index, const TVaultEntry& entry)>;

    // With `ownThread` false, or when no thread can be had, Add does the work at once on the
    // caller's thread. `restart`, when given, is called by Restart on the caller's thread once
    // the work is done with every entry handed over (and before any later one).
    TEntryPipeline(TWork work, std::function<void()> restart, bool ownThread);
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
    // Waits until every entry handed over was worked on and ends the second thread; raises the
    // work's exception when it raised one.
    void Finish();

private:
    static constexpr std::size_t BatchSize = 128;

    // The second thread: takes batches and works on them until told to stop.
    void Run() noexcept;
    // Works on one entry, unless the work failed before; catches what it raises.
    void WorkOn(const TVaultEntry& entry) noexcept;
    // Hands the reader's batch over to the second thread.
    void HandOver();

    TWork work_;
    std::function<void()> restart_;
    std::thread thread_;
    std::vector<const TVaultEntry*> batch_;  // the reader's, not handed over yet

    std::mutex mutex_;
    std::condition_variable handed_;         // the second thread waits here for entries (or the stop)
    std::condition_variable drained_;        // the reader waits here for the work to catch up
    std::vector<const TVaultEntry*> queue_;  // handed over, not taken yet (under mutex_)
    std::size_t outstanding_ = 0;            // handed over, not worked on yet (under mutex_)
    bool stop_ = false;                      // no more entries come (under mutex_)
    std::atomic<bool> abandon_{false};       // the rest is dropped: the list is going away

    // The worker's (or, without a second thread, the reader's); the reader resets it only while
    // the worker waits with nothing outstanding.
    std::size_t next_ = 0;
    std::exception_ptr error_;
};
