/*
 * Decides which entries are listed and how day counts read as text. EntryListed is the one test
 * for category and search; CollectListed applies it to the whole vault, sorting first if needed,
 * and NarrowListed applies it again to an earlier result. Both lists hold pointers to the vault's
 * own entries, not copies, so they depend on those entries staying alive.
 */
#include "mainwindow/Browsing.h"

#include "store/TextRules.h"

#include <QDate>
#include <QLocale>
#include <QTime>

#include <algorithm>
#include <cmath>

namespace {

// How far ahead the walk over the entries asks for memory.
constexpr std::int32_t PrefetchEntryAhead = 16;
// Nearer than the entry itself, because the address of the title is read from the entry: that was
// asked for at 16 places ahead, eight steps before it is used here.
constexpr std::int32_t PrefetchTitleAhead = 8;

}  // namespace

bool EntryListed(const TVaultEntry& entry, std::string_view key, std::string_view loweredQuery)
{
    // The category is trimmed before either comparison, so one made of spaces counts as none and "
    // Work " is listed under "work".
    if (key == NoCategoryKey) {
        if (!TrimControlAndSpace(entry.Category).empty()) {
            return false;
        }
    } else if (!key.empty() && !SameAsciiNoCase(TrimControlAndSpace(entry.Category), key)) {
        return false;
    }
    if (loweredQuery.empty()) {
        return true;
    }
    return ContainsIgnoringAsciiCase(entry.Title, loweredQuery) ||
           ContainsIgnoringAsciiCase(entry.Username, loweredQuery) ||
           ContainsIgnoringAsciiCase(entry.Url, loweredQuery) ||
           ContainsIgnoringAsciiCase(entry.Category, loweredQuery) ||
           ContainsIgnoringAsciiCase(entry.Notes, loweredQuery);
}

void CollectListed(TVault& vault, std::string_view key, std::string_view loweredQuery,
                   std::vector<TVaultEntry*>& listed)
{
    listed.clear();
    const std::int32_t count = vault.Count();
    const TVaultEntry* previous = nullptr;
    for (std::int32_t i = 0; i < count; ++i) {
        // Entries live in separate heap blocks in no particular memory order: ask for the entry
        // a few places ahead, and for the title of one nearer, before they are needed.
        if (i + PrefetchEntryAhead < count) {
            __builtin_prefetch(&vault.Entries(i + PrefetchEntryAhead));
        }
        if (i + PrefetchTitleAhead < count) {
            const TVaultEntry& ahead = vault.Entries(i + PrefetchTitleAhead);
            __builtin_prefetch(ahead.Title.data());
            if (!loweredQuery.empty()) {
                __builtin_prefetch(ahead.Username.data());
                __builtin_prefetch(ahead.Url.data());
                __builtin_prefetch(ahead.Notes.data());
            }
        }
        TVaultEntry& entry = vault.Entries(i);
        // One entry out of order makes the partial list useless. With Ant, Cat, Bee the walk stops
        // at Bee, drops what it collected, sorts the vault and collects from the start.
        if (previous != nullptr && TitleBefore(entry.Title, previous->Title)) {
            listed.clear();
            vault.SortByTitle();
            for (std::int32_t j = 0; j < vault.Count(); ++j) {
                if (EntryListed(vault.Entries(j), key, loweredQuery)) {
                    listed.push_back(&vault.Entries(j));
                }
            }
            return;
        }
        if (EntryListed(entry, key, loweredQuery)) {
            listed.push_back(&entry);
        }
        previous = &entry;
    }
}

void NarrowListed(std::vector<TVaultEntry*>& listed, std::string_view key, std::string_view loweredQuery)
{
    // Compacts in place: kept never passes i, so no pointer is overwritten before it is read. If
    // the first and third of four match, the third moves to index 1 and the size becomes 2.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < listed.size(); ++i) {
        if (i + PrefetchTitleAhead < listed.size()) {
            const TVaultEntry& ahead = *listed[i + PrefetchTitleAhead];
            __builtin_prefetch(ahead.Title.data());
            __builtin_prefetch(ahead.Username.data());
            __builtin_prefetch(ahead.Url.data());
            __builtin_prefetch(ahead.Notes.data());
        }
        if (EntryListed(*listed[i], key, loweredQuery)) {
            listed[kept++] = listed[i];
        }
    }
    listed.resize(kept);
}

QString FormatDayCount(double days, bool withTime)
{
    // Rounding down keeps the time of day positive for dates before the base day: -0.25 becomes
    // day -1 and fraction 0.75, which is 29 December 1899, 18:00.
    const double wholeDays = std::floor(days);
    const QDate date = QDate(1899, 12, 30).addDays(qint64(wholeDays));
    QString text = QString("%1 %2 %3")
                       .arg(date.day())
                       .arg(QLocale().monthName(date.month(), QLocale::ShortFormat))
                       .arg(date.year(), 4, 10, QChar('0'));
    if (withTime) {
        // Whole minutes of the fraction; the rounding to milliseconds keeps 10:30 from reading 10:29.
        const qint64 milliseconds = std::llround((days - wholeDays) * 86400000.0);
        // A fraction just under 1 can round up to 86400000, a full day, which QTime would wrap to
        // 00:00 of the same date; the cap makes it 23:59.
        const QTime time = QTime(0, 0).addMSecs(int(std::min<qint64>(milliseconds, 86399999)));
        text += QString(", %1:%2").arg(time.hour(), 2, 10, QChar('0')).arg(time.minute(), 2, 10, QChar('0'));
    }
    return text;
}
