#include "mainwindow/Browsing.h"

#include <QDate>
#include <QLocale>
#include <QTime>

#include <algorithm>
#include <cmath>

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
    return std::search(text.begin(), text.end(), loweredNeedle.begin(), loweredNeedle.end(),
                       [](char x, char needle) { return LowerAscii(x) == needle; }) != text.end();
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
