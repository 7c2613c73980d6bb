// Letter avatars and the automatic entry colours.
#include "theme/Theme.h"

#include <QByteArray>
#include <QByteArrayView>

QString AvatarLetter(const QString& title)
{
    // Trim spaces and control characters (everything below 33) from both ends.
    qsizetype first = 0;
    qsizetype last = title.size();
    while (first < last && title[first].unicode() < 33) {
        ++first;
    }
    while (last > first && title[last - 1].unicode() < 33) {
        --last;
    }
    if (first == last) {
        return QStringLiteral("?");
    }
    // One whole code point: a surrogate pair stays together.
    qsizetype length = 1;
    if (title[first].isHighSurrogate() && first + 1 < last && title[first + 1].isLowSurrogate()) {
        length = 2;
    }
    const QString letter = title.mid(first, length).toUpper();
    return letter.isEmpty() ? QStringLiteral("?") : letter;
}

TColor AutoColor(const QString& title)
{
    const QByteArray bytes = title.toUtf8();
    return AutoColor(std::string_view(bytes.constData(), std::size_t(bytes.size())));
}

TColor AutoColor(std::string_view utf8)
{
    // Bytes that are no UTF-8 are hashed as the text they read as, replacement characters and all.
    if (!QByteArrayView(utf8.data(), qsizetype(utf8.size())).isValidUtf8()) {
        return AutoColor(QString::fromUtf8(utf8.data(), qsizetype(utf8.size())));
    }
    // 32-bit FNV-1a over the UTF-8 bytes with ASCII letters upper-cased, so "email" and "Email"
    // share a colour.
    constexpr std::uint32_t FnvOffsetBasis = 2166136261u;
    constexpr std::uint32_t FnvPrime = 16777619u;
    std::uint32_t hash = FnvOffsetBasis;
    for (char c : utf8) {
        auto b = static_cast<std::uint8_t>(c);
        if (b >= 'a' && b <= 'z') {
            b = static_cast<std::uint8_t>(b - 'a' + 'A');
        }
        hash = (hash ^ b) * FnvPrime;
    }
    return AutoColorSwatches[hash & 7];
}

TColor EntryColor(const QString& title, const QString& colourText)
{
    TColor colour = NoColor;
    if (HexToColor(colourText, colour)) {
        return colour;
    }
    return AutoColor(title);
}
