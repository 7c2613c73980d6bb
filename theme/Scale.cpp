// Design pixels (96 per inch) to device pixels.
#include "theme/Theme.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace {

constexpr int DesignDpi = 96;

// Zero means no override; SetScaleDpiForTesting stores negative values as zero too.
int dpiOverride = 0;

}  // namespace

int ScreenDpi()
{
    if (dpiOverride > 0) {
        return dpiOverride;
    }
    if (qGuiApp != nullptr) {
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            const int dpi = int(std::lround(screen->logicalDotsPerInch()));
            if (dpi > 0) {
                return dpi;
            }
        }
    }
    return DesignDpi;
}

void SetScaleDpiForTesting(int dpi)
{
    dpiOverride = dpi > 0 ? dpi : 0;
}

int Scale(int design)
{
    const int dpi = ScreenDpi();
    if (dpi == DesignDpi) {
        return design;
    }
    // Integer arithmetic keeps the halves exact: 10 at 120 dpi is 12.5 and becomes 13.
    const long long product = static_cast<long long>(design) * dpi;
    // Adding 48 before the truncating division rounds halves up, and working on the magnitude
    // mirrors this for negatives: -10 at 120 dpi gives 1248 / 96 = 13, so -13.
    const long long magnitude = (std::llabs(product) + DesignDpi / 2) / DesignDpi;
    return static_cast<int>(product < 0 ? -magnitude : magnitude);
}

QRect ScaleRect(int x, int y, int width, int height)
{
    // At 120 dpi, x 266 and width 222 give edges 333 and 610, a width of 277 where Scale(222) is
    // 278.
    return RectLTRB(Scale(x), Scale(y), Scale(x + width), Scale(y + height));
}
