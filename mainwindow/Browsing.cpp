#include "mainwindow/Browsing.h"

#include <QDate>
#include <QLocale>
#include <QTime>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr char LowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

constexpr unsigned char UpperAscii(char c)
{
    return static_cast<unsigned char>((c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c);
}

// The title order of the vault: byte order with a-z folded to upper case; a prefix sorts first.
bool TitleBefore(std::string_view a, std::string_view b)
{
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char x, char y) { return UpperAscii(x) < UpperAscii(y); });
}

bool IsTrimmed(char c)
{
    return static_cast<unsigned char>(c) <= 32;
}

// How far ahead the walk over the entries asks for memory.
constexpr std::int32_t PrefetchEntryAhead = 16;
constexpr std::int32_t PrefetchTitleAhead = 8;

}  // namespace

std::string_view TrimmedText(std::string_view text)
{
    while (!text.empty() && IsTrimmed(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsTrimmed(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

TSecretString AsciiLowered(std::string_view text)
{
    TSecretString lowered(text.begin(), text.end());
    std::transform(lowered.begin(), lowered.end(), lowered.begin(), LowerAscii);
    return lowered;
}

bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return LowerAscii(x) == LowerAscii(y); });
}

bool ContainsIgnoringAsciiCase(std::string_view text, std::string_view loweredNeedle)
{
    if (loweredNeedle.empty()) {
        return true;
    }
    if (loweredNeedle.size() > text.size()) {
        return false;
    }
    // Candidates start where the needle's first byte stands in either case; memchr finds them far
    // faster than a byte-by-byte fold. Each of the two next positions is searched again only
    // after it was used, so the text is scanned about twice at most.
    const char first = loweredNeedle.front();
    const char firstUpper = char(UpperAscii(first));
    const std::string_view rest = loweredNeedle.substr(1);
    const std::size_t lastStart = text.size() - loweredNeedle.size();
    const auto find = [&](char c, std::size_t from) -> std::size_t {
        if (from > lastStart) {
            return std::string_view::npos;
        }
        const void* hit = std::memchr(text.data() + from, c, lastStart - from + 1);
        return hit == nullptr ? std::string_view::npos : std::size_t(static_cast<const char*>(hit) - text.data());
    };
    std::size_t nextLower = find(first, 0);
    std::size_t nextUpper = firstUpper == first ? std::string_view::npos : find(firstUpper, 0);
    while (nextLower != std::string_view::npos || nextUpper != std::string_view::npos) {
        const bool lowerFirst =
            nextUpper == std::string_view::npos || (nextLower != std::string_view::npos && nextLower < nextUpper);
        const std::size_t start = lowerFirst ? nextLower : nextUpper;
        const std::string_view candidate = text.substr(start + 1, rest.size());
        if (std::equal(candidate.begin(), candidate.end(), rest.begin(),
                       [](char x, char needle) { return LowerAscii(x) == needle; })) {
            return true;
        }
        if (lowerFirst) {
            nextLower = find(first, start + 1);
        } else {
            nextUpper = find(firstUpper, start + 1);
        }
    }
    return false;
}

bool SortedByTitle(const TVault& vault)
{
    for (std::int32_t i = 1; i < vault.Count(); ++i) {
        if (TitleBefore(vault.Entries(i).Title, vault.Entries(i - 1).Title)) {
            return false;
        }
    }
    return true;
}

bool EntryListed(const TVaultEntry& entry, std::string_view key, std::string_view loweredQuery)
{
    if (key == NoCategoryKey) {
        if (!TrimmedText(entry.Category).empty()) {
            return false;
        }
    } else if (!key.empty() && !EqualIgnoringAsciiCase(TrimmedText(entry.Category), key)) {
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

QString FormatDayCount(double days, bool withTime)
{
    const double wholeDays = std::floor(days);
    const QDate date = QDate(1899, 12, 30).addDays(qint64(wholeDays));
    QString text = QString("%1 %2 %3")
                       .arg(date.day())
                       .arg(QLocale().monthName(date.month(), QLocale::ShortFormat))
                       .arg(date.year(), 4, 10, QChar('0'));
    if (withTime) {
        // Whole minutes of the fraction; the rounding to milliseconds keeps 10:30 from reading 10:29.
        const qint64 milliseconds = std::llround((days - wholeDays) * 86400000.0);
        const QTime time = QTime(0, 0).addMSecs(int(std::min<qint64>(milliseconds, 86399999)));
        text += QString(", %1:%2").arg(time.hour(), 2, 10, QChar('0')).arg(time.minute(), 2, 10, QChar('0'));
    }
    return text;
}
