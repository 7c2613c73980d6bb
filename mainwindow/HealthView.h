// THealthView: what the "Password health" row of the sidebar shows. The findings of every entry
// (weak, reused, old) are worked out on the user-interface thread when the vault opens and after
// each change; after an edit, an addition or a deletion, for that entry alone. The lookups in a
// breached-password list read a file that may be tens of gigabytes on a slow disk, so they run on
// a worker thread of their own and their result is applied when it arrives, unless the vault was
// changed or let go of meanwhile.
#pragma once

#include "controls/EntryList.h"
#include "health/PasswordHealth.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

class QThread;

// The navigation key of the "Password health" row.
inline constexpr std::string_view HealthKey = "#health";

class THealthView : public QObject {
    Q_OBJECT

public:
    explicit THealthView(QObject* parent = nullptr);
    // A lookup still running is cancelled and waited for (it stops after the password at hand).
    ~THealthView() override;

    // The breached-password list to check against; empty: none. Takes effect at the next Analyse.
    void SetBreachListPath(const QString& path) { breachListPath_ = path; }
    const QString& BreachListPath() const { return breachListPath_; }

    // Works out the findings of the vault as it is now, and starts the breach lookups when a list
    // is set. A lookup still running for an earlier state is cancelled and its result discarded.
    void Analyse(const TVault& vault);
    // The same after one change the window made itself since the last Analyse or Reanalyse:
    // `changed` edited or added, or one entry deleted (changed nullptr); the vault may also have
    // been put in another order. Only new and edited entries are analysed; the other findings
    // follow their entries. Falls back to Analyse when the findings kept cannot be brought up to
    // date so. Entries changed in place in any other way need Analyse.
    void Reanalyse(const TVault& vault, const TVaultEntry* changed);
    // Forgets the vault: its findings, and the result of any lookup still running.
    void Release();

    // Entries with at least one finding; those without a password are not counted.
    int WithFindings() const { return withFindings_; }
    int WithoutPassword() const { return withoutPassword_; }
    // Whether breach lookups are running for the vault as it is now.
    bool Checking() const { return checking_; }
    // Whether the lookups for the vault as it is now have finished without error.
    bool BreachesChecked() const { return breachesChecked_; }

    // From the entries listed in title order, those the health view lists: first every entry
    // with a finding, then (apart, after them) those without a password; with their labels.
    void Collect(const std::vector<TVaultEntry*>& titleOrder, std::vector<TVaultEntry*>& listed,
                 std::vector<std::vector<TEntryLabel>>& labels) const;
    // The findings of a listed entry; nullptr for an entry the last analysis did not see.
    const TEntryHealth* HealthOf(const TVaultEntry* entry) const;

    // The breach lookups for the vault as it is now were applied: the owner shows them.
    std::function<void()> OnBreachesApplied;
    // The breach lookups failed; the message names the file and says why.
    std::function<void(const QString& message)> OnBreachError;

    // Test seam: waits until no lookup is running (and its result has been delivered).
    void WaitForLookupsForTesting();

private:
    struct TJob;

    void StartLookups(const TVault& vault);
    void CancelLookups();
    void ApplyLookups(const std::shared_ptr<TJob>& job);
    void Recount();
    // Fills owners_ and slots_ for report_'s entries.
    void IndexOwners(const TVault& vault);
    // After an analysis: the totals shown, and the breach lookups when a list is set.
    void Analysed(const TVault& vault);
    // The position of an entry's findings in report_.Entries, or -1.
    std::int32_t PositionOf(const TVaultEntry* entry) const noexcept;

    QString breachListPath_;
    // The findings in vault order, the entry each belongs to, and an open-addressing table of
    // positions + 1 (0: free) found by the entry's address: one block each, filled in one pass
    // and kept for the next, where a node per entry would cost an allocation each on every refresh.
    THealthReport report_;
    std::vector<const TVaultEntry*> owners_;
    std::vector<std::int32_t> slots_;
    int withFindings_ = 0;
    int withoutPassword_ = 0;
    bool checking_ = false;
    bool breachesChecked_ = false;
    // Counts the states of the vault; a lookup's result applies only to the state it started on.
    std::uint64_t generation_ = 0;
    std::shared_ptr<TJob> job_;
    std::vector<QThread*> threads_;
};
