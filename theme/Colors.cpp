// Colour arithmetic and the "#RRGGBB" text form in which entries store their colour.
#include "theme/Theme.h"

#include <QColor>

#include <algorithm>
#include <cmath>

QColor ToQColor(TColor colour)
{
    const TColor rgb = ResolveColor(colour);
    return QColor(RedOf(rgb), GreenOf(rgb), BlueOf(rgb));
}

TColor FromQColor(const QColor& colour)
{
    const QColor rgb = colour.toRgb();
    return RgbColor(rgb.red(), rgb.green(), rgb.blue());
}

namespace {

// One channel of MixColor. The float arithmetic and the ties-to-even rounding of nearbyint (the
// default rounding mode) are part of the result: 0.5 steps must land exactly as designed.
int MixChannel(int a, int b, float t)
{
    const float value = float(a) + float(b - a) * t;
    return std::clamp(int(std::nearbyint(value)), 0, 255);
}

}  // namespace

TColor MixColor(TColor a, TColor b, float t)
{
    a = ResolveColor(a);
    b = ResolveColor(b);
    return RgbColor(MixChannel(RedOf(a), RedOf(b), t), MixChannel(GreenOf(a), GreenOf(b), t),
                    MixChannel(BlueOf(a), BlueOf(b), t));
}

TPixel ToPixel(TColor colour, int alpha)
{
    const TColor rgb = ResolveColor(colour);
    const TPixel a = TPixel(std::clamp(alpha, 0, 255));
    return (a << 24) | (TPixel(RedOf(rgb)) << 16) | (TPixel(GreenOf(rgb)) << 8) | TPixel(BlueOf(rgb));
}

QString ColorToHex(TColor colour)
{
    const TColor rgb = ResolveColor(colour);
    return QStringLiteral("#%1%2%3")
        .arg(RedOf(rgb), 2, 16, QLatin1Char('0'))
        .arg(GreenOf(rgb), 2, 16, QLatin1Char('0'))
        .arg(BlueOf(rgb), 2, 16, QLatin1Char('0'))
        .toUpper();
}

namespace {

int HexDigitValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9') {
        return u - '0';
    }
    if (u >= 'a' && u <= 'f') {
        return u - 'a' + 10;
    }
    if (u >= 'A' && u <= 'F') {
        return u - 'A' + 10;
    }
    return -1;
}

}  // namespace

bool HexToColor(const QString& text, TColor& colour)
{
    colour = NoColor;
    if (text.size() != 7 || text[0] != QLatin1Char('#')) {
        return false;
    }
    std::uint32_t value = 0;
    for (int i = 1; i < 7; ++i) {
        const int digit = HexDigitValue(text[i]);
        if (digit < 0) {
            return false;
        }
        value = (value << 4) | std::uint32_t(digit);
    }
    colour = RgbColor(int(value >> 16) & 255, int(value >> 8) & 255, int(value) & 255);
    return true;
}
