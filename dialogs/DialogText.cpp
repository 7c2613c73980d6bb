#include "dialogs/ThemedDialogs.h"

#include "store/TextRules.h"

namespace {

// Blanks and control characters: the codes 0 to 32.
constexpr char16_t LastTrimmedCode = 32;

}  // namespace

QString TrimControl(const QString& text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text[first].unicode() <= LastTrimmedCode) {
        ++first;
    }
    while (last > first && text[last - 1].unicode() <= LastTrimmedCode) {
        --last;
    }
    return text.mid(first, last - first);
}

TSecretString TrimControl(const TSecretString& text)
{
    // In UTF-8 the bytes 0 to 32 are those characters themselves and never part of a longer
    // sequence, so the vault's byte rule trims characters.
    return TSecretString(TrimControlAndSpace(text));
}

int CodePointCount(const QString& text)
{
    // Counted in place: no copy of a password is made.
    int count = 0;
    for (const QChar c : text) {
        if (!c.isLowSurrogate()) {
            ++count;
        }
    }
    return count;
}
