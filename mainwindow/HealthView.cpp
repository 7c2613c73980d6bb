/*
 * Keeps the health findings of the vault's entries and adds breach counts found on a worker
 * thread. Analyse and Reanalyse fill the report, index it by entry address and, when a list is
 * set, start a job with copies of the passwords; its result comes back through the event queue to
 * ApplyLookups. The report, the index and the list of threads are touched only on this object's
 * thread, so they need no lock. A new analysis or a release raises the generation and cancels the
 * running job, so that a late result is recognised and dropped.
 */
#include "mainwindow/HealthView.h"

#include "crypto/VaultCrypto.h"
#include "theme/SecretText.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <exception>
#include <numeric>

// One run of breach lookups: the passwords go in as copies (wiped when the run ends), the counts
// come out. The worker thread touches nothing else.
struct THealthView::TJob {
    std::uint64_t Generation = 0;
    std::string Path;
    std::vector<const TVaultEntry*> Owners;  // only compared, never read: the vault may change meanwhile
    std::vector<TSecretString> Passwords;
    // One count per password, at the same index as its entry in Owners; it stays 0 for a password
    // that was not reached.
    std::vector<std::int64_t> Counts;
    std::string Error;
    std::atomic<bool> Cancelled{false};

    void Run();
};

void THealthView::TJob::Run()
{
    Counts.assign(Passwords.size(), 0);
    // Each password is hashed once and each distinct hash looked up once: the digests are put in
    // order (never the passwords themselves), so that a password used many times costs one lookup.
    std::vector<TBreachHash> hashes(Passwords.size());
    for (std::size_t i = 0; i < Passwords.size(); ++i) {
        const TSecretString& password = Passwords[i];
        hashes[i] = SHA1OfBytes(
            std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(password.data()), password.size()));
        // Wiped as soon as it is hashed, so that this plain copy does not live through the slow
        // lookups.
        WipeString(Passwords[i]);
    }
    Passwords.clear();
    std::vector<std::size_t> order(hashes.size());
    std::iota(order.begin(), order.end(), std::size_t(0));
    // Positions are sorted rather than hashes, so that a count can be stored under its password's
    // own index. For passwords A, B, A with A's hash the lower, the order is 0, 2, 1 or 2, 0, 1:
    // one lookup for A, a copied count for the other A, one lookup for B.
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return hashes[a] < hashes[b]; });
    // An exception must not leave the thread's function, so its text travels back in the job
    // instead.
    try {
        TBreachList list(Path);
        for (std::size_t k = 0; k < order.size(); ++k) {
            // Relaxed order is enough: the flag announces no other data, and the counts of a
            // cancelled run are discarded.
            if (Cancelled.load(std::memory_order_relaxed)) {
                break;
            }
            const std::size_t i = order[k];
            if (k > 0 && hashes[i] == hashes[order[k - 1]]) {
                Counts[i] = Counts[order[k - 1]];
            } else {
                Counts[i] = list.FindHash(hashes[i]);
            }
        }
    } catch (const std::exception& error) {
        Error = error.what();
    }
    // The hash of a weak password is easily guessed back, so the hashes are wiped as well, after a
    // failed lookup too.
    SecureZero(hashes.data(), hashes.size() * sizeof(TBreachHash));
}

THealthView::THealthView(QObject* parent) : QObject(parent) {}

THealthView::~THealthView()
{
    // Cancelled runs are waited for too, since their threads still use this object. A thread found
    // in the list has not had its finished handler run, so it is not deleted twice.
    CancelLookups();
    for (QThread* thread : threads_) {
        thread->wait();
        delete thread;
    }
}

namespace {

// The slot an entry's address starts its search at: the address's bits mixed (entries lie at
// multiples of their size), then cut to the table's size, a power of two.
std::size_t FirstSlot(const TVaultEntry* entry, std::size_t tableSize) noexcept
{
    const auto address = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(entry));
    // The mask works as a remainder because the table size is a power of two: with 16 slots it
    // keeps the low four bits, which gives 0 to 15.
    return std::size_t((address * 0x9E3779B97F4A7C15u) >> 32) & (tableSize - 1);
}

}  // namespace

void THealthView::Analyse(const TVault& vault)
{
    ++generation_;
    CancelLookups();
    AnalyzePasswordHealth(vault, LocalDayCountNow(), report_);
    IndexOwners(vault);
    Analysed(vault);
}

void THealthView::Reanalyse(const TVault& vault, const TVaultEntry* changed)
{
    if (owners_.size() != report_.Entries.size() || vault.Count() == 0) {
        Analyse(vault);
        return;
    }
    // Where the last analysis saw each entry, by its address (an entry it did not see is new);
    // the list sorts the vault by title, so entries may have moved.
    const auto count = std::size_t(vault.Count());
    // Holds each entry's position in the last report, or -1. If that report held A, B, C and X was
    // added before B, this becomes 0, -1, 1, 2.
    std::vector<std::int32_t> from(count);
    std::int32_t changedAt = -1;
    // Deleting the last entry leaves the others in their places, so a different count alone must
    // already force a new index.
    bool moved = count != owners_.size();
    for (std::size_t i = 0; i < count; ++i) {
        const TVaultEntry* entry = &vault.Entries(std::int32_t(i));
        if (i < owners_.size() && owners_[i] == entry) {
            from[i] = std::int32_t(i);
        } else {
            from[i] = PositionOf(entry);
            moved = true;
        }
        if (entry == changed) {
            changedAt = std::int32_t(i);
        }
    }
    ++generation_;
    CancelLookups();
    // The positions in the list refer to the old report, so they had to be collected before this
    // call updates it.
    if (!UpdateHealthReport(vault, from, changedAt, LocalDayCountNow(), report_)) {
        Analyse(vault);
        return;
    }
    // With the same entries in the same places the addresses and positions still match, and the
    // index is kept.
    if (moved) {
        IndexOwners(vault);
    }
    Analysed(vault);
}

void THealthView::IndexOwners(const TVault& vault)
{
    owners_.resize(report_.Entries.size());
    std::size_t tableSize = 16;
    // At least half of the slots stay free, which keeps searches short and makes each one end at a
    // free slot. 8 entries get 16 slots, 9 get 32.
    while (tableSize < report_.Entries.size() * 2) {
        tableSize *= 2;
    }
    slots_.assign(tableSize, 0);
    for (std::size_t position = 0; position < report_.Entries.size(); ++position) {
        const TVaultEntry* entry = &vault.Entries(report_.Entries[position].Index);
        owners_[position] = entry;
        std::size_t slot = FirstSlot(entry, tableSize);
        // A taken slot sends the entry on to the next one, and from the last slot back to 0.
        // PositionOf has to walk the same way to find it.
        while (slots_[slot] != 0) {
            slot = (slot + 1) & (tableSize - 1);
        }
        slots_[slot] = std::int32_t(position + 1);
    }
}

void THealthView::Analysed(const TVault& vault)
{
    withFindings_ = report_.WithFindings;
    withoutPassword_ = report_.WithoutPassword;
    breachesChecked_ = false;
    if (!breachListPath_.isEmpty()) {
        StartLookups(vault);
    }
}

void THealthView::Release()
{
    ++generation_;
    CancelLookups();
    report_.Entries.clear();
    owners_.clear();
    slots_.clear();
    withFindings_ = 0;
    withoutPassword_ = 0;
    breachesChecked_ = false;
}

void THealthView::Recount()
{
    withFindings_ = 0;
    withoutPassword_ = 0;
    for (const TEntryHealth& health : report_.Entries) {
        withFindings_ += health.HasFinding() ? 1 : 0;
        withoutPassword_ += health.NoPassword ? 1 : 0;
    }
}

std::int32_t THealthView::PositionOf(const TVaultEntry* entry) const noexcept
{
    // There is no table before the first analysis and after Release; with a size of 0 the mask
    // below would let the slot run past the end.
    if (slots_.empty()) {
        return -1;
    }
    for (std::size_t slot = FirstSlot(entry, slots_.size());; slot = (slot + 1) & (slots_.size() - 1)) {
        const std::int32_t stored = slots_[slot];
        if (stored == 0) {
            return -1;
        }
        if (owners_[std::size_t(stored - 1)] == entry) {
            return stored - 1;
        }
    }
}

const TEntryHealth* THealthView::HealthOf(const TVaultEntry* entry) const
{
    const std::int32_t position = PositionOf(entry);
    return position >= 0 ? &report_.Entries[std::size_t(position)] : nullptr;
}

void THealthView::Collect(const std::vector<TVaultEntry*>& titleOrder, std::vector<TVaultEntry*>& listed,
                          std::vector<std::vector<TEntryLabel>>& labels) const
{
    listed.clear();
    labels.clear();
    // These wait in a list of their own to be appended last: A without a password, B weak and C
    // reused come out as B, C, A.
    std::vector<TVaultEntry*> withoutPassword;
    for (TVaultEntry* entry : titleOrder) {
        const TEntryHealth* health = HealthOf(entry);
        if (health == nullptr) {
            continue;
        }
        if (health->HasFinding()) {
            listed.push_back(entry);
        } else if (health->NoPassword) {
            withoutPassword.push_back(entry);
        }
    }
    listed.insert(listed.end(), withoutPassword.begin(), withoutPassword.end());

    labels.reserve(listed.size());
    for (const TVaultEntry* entry : listed) {
        std::vector<TEntryLabel>& row = labels.emplace_back();
        // HealthOf cannot give nullptr here, since only entries with known findings were listed
        // above.
        for (const std::string& text : HealthLabels(*HealthOf(entry))) {
            // Weak and breached passwords are the urgent ones; an empty password is a fact to know.
            const int role = text == "Weak" || text == "Breached" ? prDanger
                             : text == "No password"              ? prTextMuted
                                                                  : prWarning;
            row.push_back(TEntryLabel{QString::fromStdString(text), role});
        }
    }
}

// Breach lookups
// --------------

void THealthView::StartLookups(const TVault& vault)
{
    auto job = std::make_shared<TJob>();
    job->Generation = generation_;
    job->Path = breachListPath_.toStdString();
    for (std::int32_t i = 0; i < vault.Count(); ++i) {
        const TVaultEntry& entry = vault.Entries(i);
        // Entries without a password are left out, so an index in the job is not a position in the
        // report. ApplyLookups finds the position by the entry's address.
        if (!entry.Password.empty()) {
            job->Owners.push_back(&entry);
            job->Passwords.push_back(entry.Password);
        }
    }
    job_ = job;
    checking_ = true;

    // The lambdas hold shares of the job, which keep it alive after CancelLookups has dropped
    // job_.
    QThread* thread = QThread::create([this, job] {
        job->Run();
        // Delivered on this object's thread; dropped if this object is gone by then.
        QMetaObject::invokeMethod(
            this, [this, job] { ApplyLookups(job); }, Qt::QueuedConnection);
    });
    // With this object as the context the handler is queued to its thread, so the worker does not
    // change threads_ itself.
    connect(thread, &QThread::finished, this, [this, thread] {
        threads_.erase(std::remove(threads_.begin(), threads_.end(), thread), threads_.end());
        thread->deleteLater();
    });
    threads_.push_back(thread);
    thread->start(QThread::LowPriority);
}

// Returns at once: the worker sees the flag before its next lookup and ends by itself, its thread
// still listed in threads_.
void THealthView::CancelLookups()
{
    if (job_ != nullptr) {
        job_->Cancelled = true;
        job_.reset();
    }
    checking_ = false;
}

void THealthView::ApplyLookups(const std::shared_ptr<TJob>& job)
{
    if (job != job_ || job->Generation != generation_ || job->Cancelled) {
        return;
    }
    job_.reset();
    checking_ = false;
    if (!job->Error.empty()) {
        if (OnBreachError) {
            // The handler is called through a copy, so it may replace or clear the callback while
            // it runs.
            const auto handler = OnBreachError;
            handler(QString::fromStdString(job->Error));
        }
        return;
    }
    for (std::size_t i = 0; i < job->Owners.size(); ++i) {
        if (job->Counts[i] <= 0) {
            continue;
        }
        const std::int32_t position = PositionOf(job->Owners[i]);
        if (position >= 0) {
            report_.Entries[std::size_t(position)].Breached = true;
            report_.Entries[std::size_t(position)].BreachCount = job->Counts[i];
        }
    }
    breachesChecked_ = true;
    // The totals were taken before the breach marks were set, so they are counted again.
    Recount();
    if (OnBreachesApplied) {
        const auto handler = OnBreachesApplied;
        handler();
    }
}

void THealthView::WaitForLookupsForTesting()
{
    while (!threads_.empty()) {
        threads_.front()->wait();
        // Waiting alone would never empty threads_: the results and the finished handlers are
        // queued for this thread, so their events have to be run here.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    QCoreApplication::sendPostedEvents(this);
}
