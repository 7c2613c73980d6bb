// The analysis: weak, reused, old and breached passwords, entry by entry.
//
// Reuse is found without ever ordering or comparing the passwords themselves: each password is
// reduced to an HMAC-SHA256 under a key drawn for this one analysis, and only the digests (by
// their first bytes and position) are sorted. The digests and the prepared key stay in the
// report, in wiped memory, so that one changed entry can be analysed again against the others;
// the sort keys are wiped before the analysis returns.
#include "PasswordHealth.h"

#include "store/TwoHalves.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr std::size_t DigestLength = std::tuple_size_v<TSHA256Digest>;
constexpr std::int32_t DigestKeyLength = 32;

// HMAC-SHA256 under a key prepared once: a fresh random one, or the one a report kept. Wiped on
// destruction.
class TPasswordDigester {
public:
    TPasswordDigester()
    {
        TBytes key = RandomBytes(DigestKeyLength);
        HMACSHA256Prepare(key, inner_, outer_);
        WipeBytes(key);
    }
    // The key a report kept (see KeepIn).
    explicit TPasswordDigester(const TBytes& state) noexcept
    {
        std::memcpy(&inner_, state.data(), sizeof inner_);
        std::memcpy(&outer_, state.data() + sizeof inner_, sizeof outer_);
    }
    ~TPasswordDigester()
    {
        SecureZero(&inner_, sizeof inner_);
        SecureZero(&outer_, sizeof outer_);
    }
    TPasswordDigester(const TPasswordDigester&) = delete;
    TPasswordDigester& operator=(const TPasswordDigester&) = delete;

    static constexpr std::size_t StateSize = 2 * sizeof(TSHA256Context);

    void KeepIn(TBytes& state) const
    {
        state.resize(StateSize);
        std::memcpy(state.data(), &inner_, sizeof inner_);
        std::memcpy(state.data() + sizeof inner_, &outer_, sizeof outer_);
    }

    // Writes the digest of `password` to `out` (DigestLength bytes).
    void Digest(const TSecretString& password, std::uint8_t* out) const noexcept
    {
        TSHA256Context message = inner_;
        SHA256Update(message, reinterpret_cast<const std::uint8_t*>(password.data()), std::int64_t(password.size()));
        TSHA256Digest tag;
        HMACSHA256Finish(message, outer_, tag);
        std::memcpy(out, tag.data(), DigestLength);
        SecureZero(tag.data(), tag.size());
    }

private:
    TSHA256Context inner_{};
    TSHA256Context outer_{};
};

// The findings of one entry that depend on it alone, and its password's digest at `digest`
// (zeros for an empty password). Reuse and breaches are left to the caller.
void AnalyseEntry(const TVaultEntry& entry, std::int32_t index, double now, const TPasswordDigester& digester,
                  TEntryHealth& health, std::uint8_t* digest) noexcept
{
    health = TEntryHealth{};
    health.Index = index;
    if (entry.Password.empty()) {
        health.NoPassword = true;
        std::memset(digest, 0, DigestLength);
        return;
    }
    health.Score = PasswordScore(entry.Password);
    health.Weak = health.Score < FairScore;
    health.ChangedOn = PasswordChangedOn(entry);
    health.MonthsSinceChange = MonthsBetween(health.ChangedOn, now);
    // Thirteen whole months or more are more than a year; at exactly twelve the dates decide.
    health.Old = health.MonthsSinceChange > 12 ||
                 (health.MonthsSinceChange == 12 && MoreThanAYearBetween(health.ChangedOn, now));
    digester.Digest(entry.Password, digest);
}

// A digest's first bytes (in machine order; only equality and a fixed order matter) and its slot.
struct TSortKey {
    std::uint64_t Prefix;
    std::int32_t Slot;
};

// Zeroes a buffer when the scope ends.
struct TWipeOnExit {
    void* Data;
    std::size_t Size;
    ~TWipeOnExit() { SecureZero(Data, Size); }
};

// Looks up each group's password once and marks the group. On a failing list, clears every mark
// and records the message.
template <typename TEntryAt>
void CheckBreaches(THealthReport& report, TBreachList& breaches, const std::vector<std::int32_t>& order,
                   const std::vector<std::int32_t>& groupEnds, const std::vector<std::int32_t>& entryOf,
                   const TEntryAt& entryAt)
{
    try {
        std::size_t start = 0;
        for (const std::int32_t end : groupEnds) {
            const std::int32_t first = entryOf[std::size_t(order[start])];
            const std::int64_t count = breaches.Find(entryAt(first).Password);
            for (std::size_t k = start; k < std::size_t(end); ++k) {
                TEntryHealth& health = report.Entries[std::size_t(entryOf[std::size_t(order[k])])];
                health.Breached = count > 0;
                health.BreachCount = count;
            }
            start = std::size_t(end);
        }
        report.BreachesChecked = true;
    } catch (const EBreachListError& error) {
        for (TEntryHealth& health : report.Entries) {
            health.Breached = false;
            health.BreachCount = 0;
        }
        report.BreachError = error.what();
    }
}

template <typename TEntryAt>
void Conclude(THealthReport& report, TBreachList* breaches, const TEntryAt& entryAt);

// The most entries an update adds, removes and edits at once; beyond that a whole analysis.
constexpr std::size_t MostChangesUpdated = 16;

// Entries from this many on are analysed by two threads, each taking half: the findings of one
// entry do not depend on another's, and a large vault is worked through in about half the time.
constexpr std::int32_t TwoThreadsFrom = 20000;

template <typename TEntryAt>
void Analyze(std::int32_t count, const TEntryAt& entryAt, double now, TBreachList* breaches, THealthReport& report)
{
    // The list of findings keeps its memory from the last analysis: a large vault's would
    // otherwise be new pages to fault in every time.
    report.Entries.assign(std::size_t(count), TEntryHealth{});

    // Per-entry findings, and the digest of every non-empty password at the entry's position.
    // The entries' fields are cold: each entry is asked for a few places ahead, and its password
    // a little later, so that they are on their way while earlier entries are analysed.
    const TPasswordDigester digester;
    digester.KeepIn(report.DigestState);
    report.Digests.assign(std::size_t(count) * DigestLength, 0);
    report.AnalysedAt = now;
    std::uint8_t* const digests = report.Digests.data();
    constexpr std::int32_t EntryAhead = 8;
    constexpr std::int32_t PasswordAhead = 4;
    const auto analyseRange = [&](std::int32_t begin, std::int32_t end) noexcept {
        for (std::int32_t i = begin; i < end; ++i) {
            if (i + EntryAhead < end) {
                const TVaultEntry& ahead = entryAt(i + EntryAhead);
                __builtin_prefetch(&ahead.Password);
                __builtin_prefetch(&ahead.Modified);
            }
            if (i + PasswordAhead < end) {
                __builtin_prefetch(entryAt(i + PasswordAhead).Password.data());
            }
            AnalyseEntry(entryAt(i), i, now, digester, report.Entries[std::size_t(i)],
                         digests + std::size_t(i) * DigestLength);
        }
    };
    InTwoHalves(std::size_t(count), std::size_t(TwoThreadsFrom), [&analyseRange](std::size_t begin, std::size_t end) {
        analyseRange(std::int32_t(begin), std::int32_t(end));
    });
    Conclude(report, breaches, entryAt);
}

// What follows the findings of each entry: reuse from the digests, the breach lookups when a list
// is given, and the totals.
template <typename TEntryAt>
void Conclude(THealthReport& report, TBreachList* breaches, const TEntryAt& entryAt)
{
    const auto count = std::int32_t(report.Entries.size());
    std::uint8_t* const digests = report.Digests.data();
    report.WithFindings = 0;
    report.WithoutPassword = 0;
    report.BreachesChecked = false;
    report.BreachError.clear();

    // The digest slots: the entries that have a password, in order.
    std::vector<std::int32_t> entryOf;  // digest slot -> entry position
    entryOf.reserve(std::size_t(count));
    for (std::int32_t i = 0; i < count; ++i) {
        if (report.Entries[std::size_t(i)].NoPassword) {
            ++report.WithoutPassword;
        } else {
            entryOf.push_back(i);
        }
    }

    // Equal passwords have equal digests: put the slots in digest order and walk the runs. The
    // work moves compact keys (the digest's first eight bytes and the slot) rather than chasing
    // every digest through an index; the keys are wiped. Digests are uniform, so
    // one counting pass over the keys' top bits leaves buckets of one or two keys on average, each
    // then sorted on its own: the order of a sort by the whole digest, in about linear time.
    const std::uint8_t* base = digests;
    auto digestOf = [base, &entryOf](std::int32_t slot) {
        return base + std::size_t(entryOf[std::size_t(slot)]) * DigestLength;
    };
    const auto keyBefore = [&digestOf](const TSortKey& a, const TSortKey& b) {
        if (a.Prefix != b.Prefix) {
            return a.Prefix < b.Prefix;
        }
        return std::memcmp(digestOf(a.Slot), digestOf(b.Slot), DigestLength) < 0;
    };
    std::vector<TSortKey> keys(entryOf.size());
    std::vector<TSortKey> sorted(entryOf.size());
    const TWipeOnExit wipeKeys{keys.data(), keys.size() * sizeof(TSortKey)};
    const TWipeOnExit wipeSorted{sorted.data(), sorted.size() * sizeof(TSortKey)};
    for (std::size_t slot = 0; slot < keys.size(); ++slot) {
        std::memcpy(&keys[slot].Prefix, digestOf(std::int32_t(slot)), sizeof keys[slot].Prefix);
        keys[slot].Slot = std::int32_t(slot);
    }
    constexpr int BucketBits = 16;
    std::vector<std::uint32_t> bucketStart((std::size_t{1} << BucketBits) + 1, 0);
    const auto bucketOf = [](const TSortKey& key) { return std::size_t(key.Prefix >> (64 - BucketBits)); };
    for (const TSortKey& key : keys) {
        ++bucketStart[bucketOf(key) + 1];
    }
    for (std::size_t b = 1; b < bucketStart.size(); ++b) {
        bucketStart[b] += bucketStart[b - 1];
    }
    {
        std::vector<std::uint32_t> next(bucketStart.begin(), bucketStart.end() - 1);
        for (const TSortKey& key : keys) {
            sorted[next[bucketOf(key)]++] = key;
        }
    }
    for (std::size_t b = 0; b + 1 < bucketStart.size(); ++b) {
        if (bucketStart[b + 1] - bucketStart[b] > 1) {
            std::sort(sorted.begin() + bucketStart[b], sorted.begin() + bucketStart[b + 1], keyBefore);
        }
    }
    std::vector<std::int32_t> order(sorted.size());
    for (std::size_t k = 0; k < sorted.size(); ++k) {
        order[k] = sorted[k].Slot;
    }
    // A run goes on while the next key equals its first: the prefixes, then the whole digests.
    const auto sameDigest = [&](std::size_t a, std::size_t b) {
        return sorted[a].Prefix == sorted[b].Prefix &&
               std::memcmp(digestOf(sorted[a].Slot), digestOf(sorted[b].Slot), DigestLength) == 0;
    };
    std::vector<std::int32_t> groupEnds;  // end of each run of equal digests in `order`
    for (std::size_t start = 0; start < order.size();) {
        std::size_t end = start + 1;
        while (end < order.size() && sameDigest(start, end)) {
            ++end;
        }
        if (end - start >= 2) {
            for (std::size_t k = start; k < end; ++k) {
                report.Entries[std::size_t(entryOf[std::size_t(order[k])])].ReusedIn = std::int32_t(end - start);
            }
        }
        groupEnds.push_back(std::int32_t(end));
        start = end;
    }

    if (breaches != nullptr) {
        CheckBreaches(report, *breaches, order, groupEnds, entryOf, entryAt);
    }
    report.WithFindings = std::int32_t(std::count_if(report.Entries.begin(), report.Entries.end(),
                                                     [](const TEntryHealth& health) { return health.HasFinding(); }));
}

}  // namespace

double PasswordChangedOn(const TVaultEntry& entry) noexcept
{
    // Each history item's date is when its password stopped being current, so the newest one is
    // when the current password was set. Newest first by contract; the maximum does not rely on it.
    double newest = 0;
    for (const TPasswordHistoryItem& item : entry.History) {
        if (IsKnownDayCount(item.Until)) {
            newest = std::max(newest, item.Until);
        }
    }
    if (newest > 0) {
        return newest;
    }
    return IsKnownDayCount(entry.Modified) ? entry.Modified : 0;
}

void AnalyzePasswordHealth(const TVault& vault, double now, THealthReport& report, TBreachList* breaches)
{
    Analyze(
        vault.Count(), [&vault](std::int32_t i) -> const TVaultEntry& { return vault.Entries(i); }, now, breaches,
        report);
}

bool UpdateHealthReport(const TVault& vault, std::span<const std::int32_t> from, std::int32_t changed, double now,
                        THealthReport& report)
{
    const std::size_t count = std::size_t(vault.Count());
    const std::size_t before = report.Entries.size();
    if (from.size() != count || report.Digests.size() != before * DigestLength ||
        report.DigestState.size() != TPasswordDigester::StateSize || std::floor(now) != std::floor(report.AnalysedAt) ||
        changed >= std::int32_t(count)) {
        return false;
    }
    // Every earlier position at most once; what is not taken was removed.
    std::vector<std::uint8_t> taken(before, 0);
    std::size_t added = 0;
    for (const std::int32_t position : from) {
        if (position < 0) {
            ++added;
        } else if (std::size_t(position) >= before || taken[std::size_t(position)] != 0) {
            return false;
        } else {
            taken[std::size_t(position)] = 1;
        }
    }
    const std::size_t removed = before - (count - added);
    if (added + removed + (changed >= 0 ? 1 : 0) > MostChangesUpdated) {
        return false;
    }

    const TPasswordDigester digester(report.DigestState);
    const auto digestIn = [](const TBytes& digests, std::size_t i) { return digests.data() + i * DigestLength; };
    // The passwords whose groups change: those that left (removed entries, the edited entry's old
    // one) and those that came.
    TBytes groups;
    const auto noteGroup = [&groups](const std::uint8_t* digest) {
        groups.insert(groups.end(), digest, digest + DigestLength);
    };
    for (std::size_t position = 0; position < before; ++position) {
        if (taken[position] == 0 && !report.Entries[position].NoPassword) {
            noteGroup(digestIn(report.Digests, position));
        }
    }
    if (changed >= 0 && from[std::size_t(changed)] >= 0 &&
        !report.Entries[std::size_t(from[std::size_t(changed)])].NoPassword) {
        noteGroup(digestIn(report.Digests, std::size_t(from[std::size_t(changed)])));
    }

    // The findings in the new order: kept ones moved along, new and edited entries analysed.
    std::vector<TEntryHealth> entries(count);
    TBytes digests(count * DigestLength);
    for (std::size_t i = 0; i < count; ++i) {
        const std::int32_t position = from[i];
        if (position >= 0 && std::int32_t(i) != changed) {
            entries[i] = report.Entries[std::size_t(position)];
            entries[i].Index = std::int32_t(i);
            std::memcpy(digests.data() + i * DigestLength, digestIn(report.Digests, std::size_t(position)),
                        DigestLength);
        } else {
            AnalyseEntry(vault.Entries(std::int32_t(i)), std::int32_t(i), now, digester, entries[i],
                         digests.data() + i * DigestLength);
            if (!entries[i].NoPassword) {
                noteGroup(digestIn(digests, i));
            }
        }
    }
    report.Entries.swap(entries);
    report.Digests.swap(digests);  // the old order is wiped as it is released

    // Each changed group counted again, in one pass over the digests each.
    std::vector<std::int32_t> members;
    for (std::size_t g = 0; g < groups.size(); g += DigestLength) {
        const std::uint8_t* digest = groups.data() + g;
        members.clear();
        for (std::size_t i = 0; i < count; ++i) {
            if (!report.Entries[i].NoPassword && std::memcmp(digestIn(report.Digests, i), digest, DigestLength) == 0) {
                members.push_back(std::int32_t(i));
            }
        }
        for (const std::int32_t member : members) {
            report.Entries[std::size_t(member)].ReusedIn = members.size() >= 2 ? std::int32_t(members.size()) : 0;
        }
    }
    report.WithFindings = 0;
    report.WithoutPassword = 0;
    for (const TEntryHealth& health : report.Entries) {
        report.WithFindings += health.HasFinding() ? 1 : 0;
        report.WithoutPassword += health.NoPassword ? 1 : 0;
    }
    report.BreachesChecked = false;
    return true;
}

THealthReport AnalyzePasswordHealth(const TVault& vault, double now, TBreachList* breaches)
{
    THealthReport report;
    AnalyzePasswordHealth(vault, now, report, breaches);
    return report;
}

THealthReport AnalyzePasswordHealth(std::span<const TVaultEntry> entries, double now, TBreachList* breaches)
{
    THealthReport report;
    Analyze(
        std::int32_t(entries.size()),
        [entries](std::int32_t i) -> const TVaultEntry& { return entries[std::size_t(i)]; }, now, breaches, report);
    return report;
}

std::vector<std::string> HealthLabels(const TEntryHealth& health)
{
    std::vector<std::string> labels;
    if (health.NoPassword) {
        labels.emplace_back("No password");
        return labels;
    }
    if (health.Weak) {
        labels.emplace_back("Weak");
    }
    if (health.ReusedIn > 0) {
        labels.push_back("Reused in " + std::to_string(health.ReusedIn));
    }
    if (health.Old) {
        labels.push_back(ChangedAgoLabel(health.MonthsSinceChange));
    }
    if (health.Breached) {
        labels.emplace_back("Breached");
    }
    return labels;
}
