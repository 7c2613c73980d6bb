#include "EntryPipeline.h"

#include "EntryPrefetch.h"

#include <algorithm>
#include <system_error>
#include <utility>

TEntryPipeline::TEntryPipeline(TWork work, std::function<void()> restart, bool ownThread)
    : work_(std::move(work)), restart_(std::move(restart))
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
        work_(index, entry);
    } catch (...) {
        error_ = std::current_exception();
    }
}

void TEntryPipeline::Add(const TVaultEntry& entry)
{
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
        handed_.wait(lock, [this] { return !queue_.empty() || stop_; });
        if (queue_.empty()) {
            return;  // stopped, and everything handed over was worked on
        }
        taken.swap(queue_);
        lock.unlock();
        // The entries were written on the reader's core: each is asked for a few entries ahead,
        // its texts a little later, so that they are on their way while earlier ones are worked on.
        constexpr std::size_t EntryAhead = 8;
        constexpr std::size_t TextsAhead = 4;
        for (std::size_t i = 0; i < std::min(EntryAhead, taken.size()); ++i) {
            PrefetchEntry(*taken[i]);
        }
        for (std::size_t i = 0; i < taken.size(); ++i) {
            if (abandon_.load(std::memory_order_relaxed)) {
                break;
            }
            if (i + EntryAhead < taken.size()) {
                PrefetchEntry(*taken[i + EntryAhead]);
            }
            if (i + TextsAhead < taken.size()) {
                PrefetchEntryTexts(*taken[i + TextsAhead]);
            }
            WorkOn(*taken[i]);
        }
        lock.lock();
        outstanding_ -= taken.size();
        taken.clear();
        if (outstanding_ == 0) {
            drained_.notify_one();
        }
    }
}

void TEntryPipeline::Restart()
{
    if (thread_.joinable()) {
        HandOver();
        std::unique_lock<std::mutex> lock(mutex_);
        drained_.wait(lock, [this] { return outstanding_ == 0; });
    }
    // The worker, if any, waits for entries: it reads what is reset here only after taking the lock.
    next_ = 0;
    if (restart_) {
        restart_();
    }
}

void TEntryPipeline::Finish()
{
    if (thread_.joinable()) {
        HandOver();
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
}
