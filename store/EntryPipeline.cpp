#include "EntryPipeline.h"

#include "EntryPrefetch.h"

#include <algorithm>
#include <system_error>
#include <utility>

TEntryPipeline::TEntryPipeline(TEntryWork work, bool ownThread) : work_(std::move(work))
{
    if (!ownThread) {
        return;
    }
    batch_.reserve(BatchSize);
    queue_.reserve(BatchSize);
    try {
        thread_ = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
        // No second thread: Add does the work itself.
    }
}

TEntryPipeline::~TEntryPipeline()
{
    if (!thread_.joinable()) {
        return;
    }
    abandon_.store(true, std::memory_order_relaxed);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
        paused_ = false;
    }
    handed_.notify_one();
    thread_.join();
}

void TEntryPipeline::WorkOn(const TVaultEntry& entry) noexcept
{
    const std::size_t index = next_++;
    if (error_) {
        return;
    }
    try {
        if (work_.AnyOrder && index < sharedFrom_) {
            work_.AnyOrder(index, entry);
        }
        work_.InOrder(index, entry);
    } catch (...) {
        error_ = std::current_exception();
    }
}

void TEntryPipeline::Add(const TVaultEntry& entry)
{
    ++added_;
    if (!thread_.joinable()) {
        WorkOn(entry);
        return;
    }
    batch_.push_back(&entry);
    if (batch_.size() >= BatchSize) {
        HandOver();
    }
}

void TEntryPipeline::HandOver()
{
    if (batch_.empty()) {
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const std::size_t count = batch_.size();
        if (queue_.empty()) {
            queue_.swap(batch_);  // the capacities trade places: no allocation in the long run
        } else {
            queue_.insert(queue_.end(), batch_.begin(), batch_.end());
        }
        outstanding_ += count;
    }
    batch_.clear();
    handed_.notify_one();
}

void TEntryPipeline::Run() noexcept
{
    std::vector<const TVaultEntry*> taken;
    taken.reserve(BatchSize);
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        handed_.wait(lock, [this] { return !paused_ && (!queue_.empty() || lastPending_ || stop_); });
        const std::vector<const TVaultEntry*>* entries = &taken;
        if (lastPending_) {
            lastPending_ = false;
            entries = &last_;
        } else if (!queue_.empty()) {
            taken.swap(queue_);
        } else {
            return;  // stopped, and everything handed over was worked on
        }
        const std::vector<const TVaultEntry*>& list = *entries;
        inHand_ = list.size();
        lock.unlock();
        // The entries were written on the reader's core: each is asked for a few entries ahead,
        // its texts a little later, so that they are on their way while earlier ones are worked on.
        constexpr std::size_t EntryAhead = 8;
        constexpr std::size_t TextsAhead = 4;
        for (std::size_t i = 0; i < std::min(EntryAhead, list.size()); ++i) {
            PrefetchEntry(*list[i]);
        }
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (abandon_.load(std::memory_order_relaxed)) {
                break;
            }
            if (i + EntryAhead < list.size()) {
                PrefetchEntry(*list[i + EntryAhead]);
            }
            if (i + TextsAhead < list.size()) {
                PrefetchEntryTexts(*list[i + TextsAhead]);
            }
            WorkOn(*list[i]);
        }
        lock.lock();
        outstanding_ -= list.size();
        inHand_ = 0;
        taken.clear();
        drained_.notify_one();
    }
}

void TEntryPipeline::Restart()
{
    if (thread_.joinable()) {
        HandOver();
        std::unique_lock<std::mutex> lock(mutex_);
        drained_.wait(lock, [this] { return outstanding_ == 0; });
    }
    // The second thread, if any, waits for entries: it reads what is reset here only after taking
    // the lock.
    next_ = 0;
    added_ = 0;
    if (work_.Restart) {
        work_.Restart();
    }
}

void TEntryPipeline::ShareOut()
{
    std::size_t kept = 0;
    std::size_t first = 0;  // the index of the reader's first entry
    {
        std::unique_lock<std::mutex> lock(mutex_);
        if (queue_.size() < ShareFrom) {
            return;
        }
        // The second thread finishes the entries in its hand and then waits, so that the room
        // for every result can be made while no step runs.
        paused_ = true;
        drained_.wait(lock, [this] { return inHand_ == 0; });
        bool share = true;
        if (work_.Reserve) {
            try {
                work_.Reserve(added_);
            } catch (...) {
                share = false;  // the second thread does it all, growing the room as it goes
            }
        }
        if (share) {
            // The second thread also does the in-order step of the reader's entries: of the
            // AnyOrder work it keeps about a third, the reader takes the last two thirds.
            last_.swap(queue_);
            kept = last_.size() / 3;
            first = added_ - last_.size() + kept;
            sharedFrom_ = first;
            lastPending_ = true;
        }
        paused_ = false;
    }
    handed_.notify_one();
    for (std::size_t i = kept; i < last_.size(); ++i) {
        try {
            work_.AnyOrder(first + (i - kept), *last_[i]);
        } catch (...) {
            readerError_ = std::current_exception();
            return;
        }
    }
}

void TEntryPipeline::Finish()
{
    if (thread_.joinable()) {
        HandOver();
        if (work_.AnyOrder) {
            ShareOut();
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        handed_.notify_one();
        thread_.join();
    }
    if (error_) {
        std::rethrow_exception(std::exchange(error_, nullptr));
    }
    if (readerError_) {
        std::rethrow_exception(std::exchange(readerError_, nullptr));
    }
}
