// PasswordHealth: how strong a password is, and which of a vault's passwords are weak, reused,
// old or found in a list of breached passwords.
//
// No Qt and no network: the strength estimate feeds the strength bar, the analysis feeds the
// "Password health" view and the command-line tool. Passwords are compared through keyed digests
// held in wiped memory; the breached-password list is a local file searched by seeking.
#pragma once

#include "VaultStore.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Strength estimate
// -----------------

// The strength of a password from -1 (empty) to 4, from the size of the character pool its
// UTF-8 bytes draw on, their number, and a penalty for repeated bytes. Every byte of a non-ASCII
// character counts as a symbol. One pass over the bytes, cheap enough for every keystroke.
int PasswordScore(std::string_view password);

// The lowest score that is not weak: "Fair".
inline constexpr int FairScore = 2;

// The word for a score: "Very weak", "Weak", "Fair", "Strong", "Very strong"; empty for -1 and
// for anything outside -1 to 4.
std::string_view StrengthLabel(int score);

// Day counts
// ----------
// Dates are day counts as in TVaultEntry::Modified: days since 30 December 1899, local time, the
// time of day as the fraction. Only counts from 1 (31 December 1899) to 31 December 9999 are
// dates; 0 means "not set", and anything else (negative, later, not finite) is treated as unknown.

// The current local date-time as a day count is LocalDayCountNow (VaultStore.h). The analysis
// takes the time as a parameter; the program passes that.

// The day count of midnight at the start of a date (proleptic Gregorian calendar; month 1 to 12,
// day 1 to 31).
double DayCountOf(std::int32_t year, std::int32_t month, std::int32_t day) noexcept;

// True when `days` is a day count the calendar routines below accept.
bool IsKnownDayCount(double days) noexcept;

// Whole calendar months from `since` to `now`: the largest k for which `since` plus k months
// (the day of the month clamped to the month's length, the time of day kept) is not after
// `now`. 0 when either is unknown or `since` is not before `now`.
std::int32_t MonthsBetween(double since, double now) noexcept;

// True when `since` plus twelve calendar months is before `now` (both known).
bool MoreThanAYearBetween(double since, double now) noexcept;

// "Changed less than a month ago", "Changed 1 month ago", "Changed 5 months ago", "Changed 1 year
// ago", "Changed 2 years ago" (whole years from twelve months on).
std::string ChangedAgoLabel(std::int32_t months);

// Breached-password list
// ----------------------

// The SHA-1 digest of a password's UTF-8 bytes, as the list holds it.
using TBreachHash = TSHA1Digest;

// The list could not be opened or read, or is not a list of SHA-1 hashes ordered by hash. The
// message is written for the user and names the file.
class EBreachListError : public EVaultError {
public:
    using EVaultError::EVaultError;
};

// A local file of breached-password hashes: one line "HASH:COUNT" each (40 hexadecimal digits,
// the count in decimal), lines ending in CR LF or LF, ordered by hash. Such files run to tens of
// gigabytes, so the file is never read whole: each lookup binary-searches it by reading single
// blocks at chosen offsets and moving forward to the next line start.
//
// Lines are checked as they are read: a malformed line or two lines out of order found on the
// way raise EBreachListError. Opening probes the first line, the last line and lines spread
// evenly over the file, which catches a file in another format or in another order at once.
class TBreachList {
public:
    static constexpr std::int32_t DefaultBlockSize = 4096;
    // The longest line accepted: 40 digits, a colon, a count of up to 18 digits, CR LF.
    static constexpr std::int32_t MaxLineLength = 61;

    // Opens and probes the list. Raises EBreachListError when the file cannot be opened, is
    // empty, or a probed line is malformed or out of order. `blockSize` (at least 256) is a test
    // seam; the program leaves it at the default.
    explicit TBreachList(const std::string& path, std::int32_t blockSize = DefaultBlockSize);
    ~TBreachList();
    TBreachList(const TBreachList&) = delete;
    TBreachList& operator=(const TBreachList&) = delete;

    // How often the password was seen in breaches (the line's count, at least 1 when the count
    // reads 0); 0 when the list does not hold it. The password's UTF-8 bytes are hashed with SHA-1
    // and the digest wiped afterwards. Raises EBreachListError as described above.
    std::int64_t Find(std::string_view password);
    // The same for a digest already computed.
    std::int64_t FindHash(const TBreachHash& hash);

    const std::string& Path() const noexcept { return path_; }
    std::int64_t FileSize() const noexcept { return size_; }

    // Test seams: blocks read by the last Find/FindHash, and by everything since opening.
    std::int32_t LastLookupBlocks() const noexcept { return lastLookupBlocks_; }
    std::int64_t BlocksRead() const noexcept { return blocksRead_; }

private:
    struct TLine;

    void Probe();
    std::int64_t Search(const TBreachHash& hash);
    // Reads up to one block at `offset` into block_; returns the number of bytes read.
    std::int32_t ReadBlock(std::int64_t offset);
    // The line starting at block_[index] (file offset `start`), which must lie inside the block.
    TLine ParseLine(std::int32_t index, std::int32_t length, std::int64_t start) const;
    // The first line start at or after `offset` found in block_ read from `offset` - 1.
    std::int64_t NextLineStart(std::int64_t offset, std::int32_t length) const;
    [[noreturn]] void ThrowMalformed(std::int64_t offset) const;
    [[noreturn]] void ThrowUnsorted(std::int64_t offset) const;

    std::string path_;
    int fd_ = -1;
    std::int64_t size_ = 0;
    std::int32_t blockSize_;
    std::vector<char> block_;
    std::int32_t lastLookupBlocks_ = 0;
    std::int64_t blocksRead_ = 0;
};

// The analysis
// ------------

// The findings for one entry.
struct TEntryHealth {
    std::int32_t Index = -1;    // the entry's position in the vault (or the list analysed)
    bool NoPassword = false;    // empty password: listed apart, with no other finding
    int Score = -1;             // PasswordScore of the password
    bool Weak = false;          // Score below FairScore
    std::int32_t ReusedIn = 0;  // entries holding this same password, this one included; 0 when unique
    double ChangedOn = 0;       // when the password was last set (day count); 0 when unknown
    std::int32_t MonthsSinceChange = 0;
    bool Old = false;              // not changed for more than a year
    bool Breached = false;         // found in the breached-password list
    std::int64_t BreachCount = 0;  // times seen in breaches, as the list counts them

    // Weak, reused, old or breached. An entry without a password has no finding.
    bool HasFinding() const noexcept { return Weak || ReusedIn > 0 || Old || Breached; }
};

struct THealthReport {
    std::vector<TEntryHealth> Entries;  // one per entry, in order
    std::int32_t WithFindings = 0;      // entries with at least one finding
    std::int32_t WithoutPassword = 0;   // entries with an empty password
    bool BreachesChecked = false;       // a list was given and every lookup succeeded
    std::string BreachError;            // the list's error message when a lookup failed; empty otherwise

    // Kept for UpdateHealthReport, in wiped memory: the analysis's digest key (its prepared HMAC
    // state), each entry's password digest at the entry's position (zeros for none), and `now`.
    TBytes DigestState;
    TBytes Digests;
    double AnalysedAt = 0;
};

// Analyses every entry at time `now` (a day count; LocalDayCountNow() in the program). With a
// breached-password list, each distinct password is looked up once; when the list fails on the
// way, the other findings are still reported, no entry is marked breached and BreachError holds
// the message. Raises EVaultRandomError when the system random source fails (the digest key).
THealthReport AnalyzePasswordHealth(const TVault& vault, double now, TBreachList* breaches = nullptr);
THealthReport AnalyzePasswordHealth(std::span<const TVaultEntry> entries, double now, TBreachList* breaches = nullptr);
// The same into a report kept from an earlier analysis, whose memory is reused.
void AnalyzePasswordHealth(const TVault& vault, double now, THealthReport& report, TBreachList* breaches = nullptr);

// Brings `report` up to date with `vault` after a few entries were added, removed or edited since
// it was made (and the vault perhaps put in another order): `from[i]` is the position in the
// report of what is now entry i, -1 for an entry new since, and `changed` the entry (its position
// now) edited since, -1 for none. New and edited entries are analysed, the other findings move
// with their entries, and the reuse counts of the passwords that came or left are counted again:
// the same findings a whole new analysis gives, in a pass over the kept digests per changed
// password. New and edited entries are not marked breached and BreachesChecked is reset: their
// passwords have not been looked up. Returns false, changing nothing, when the report cannot be
// brought up to date so: `from` does not fit it, it holds no digests, more than a few entries
// changed, or `now` is another day than the report's (other entries may have grown old).
bool UpdateHealthReport(const TVault& vault, std::span<const std::int32_t> from, std::int32_t changed, double now,
                        THealthReport& report);

// The date an entry's password was last set: the newest date of its password history, else
// Modified; 0 when neither is a known date.
double PasswordChangedOn(const TVaultEntry& entry) noexcept;

// The labels shown under an entry's title, in this order: "Weak", "Reused in 3", "Changed 2
// years ago", "Breached"; "No password" alone for an entry without a password; none for a healthy one.
std::vector<std::string> HealthLabels(const TEntryHealth& health);
