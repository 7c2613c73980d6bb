// The logo mark: a violet rounded square with a lighter top band, a white shield and a keyhole.
// Its colours are the same in both themes. Designed in a 24 × 24 box like the glyphs.
#include "theme/Theme.h"

#include <QPainter>
#include <QPainterPath>

#include <vector>

namespace {

constexpr float DesignBox = 24.0f;
constexpr float CornerRadius = 5.4f;
constexpr float BandBottom = 11.0f;
constexpr float KeyholeRadius = 1.55f;

constexpr TColor TileColour = RgbColor(99, 88, 240);
constexpr TColor BandColour = RgbColor(125, 112, 255);
constexpr TColor KeyholeColour = RgbColor(67, 56, 202);

struct TDesignPoint {
    float u;
    float v;
};

// clang-format off
constexpr TDesignPoint ShieldPoints[] = {
    {12, 4},      {14.6f, 5.3f}, {17, 5.9f},     {19, 6},    {19, 11.2f}, {18.2f, 14.6f}, {16.2f, 17.4f},
    {12, 20.2f},  {7.8f, 17.4f}, {5.8f, 14.6f},  {5, 11.2f}, {5, 6},      {7, 5.9f},      {9.4f, 5.3f},
};
constexpr TDesignPoint KeyholeStem[] = {{11.35f, 10.8f}, {12.65f, 10.8f}, {13.25f, 15}, {10.75f, 15}};
// clang-format on

template <std::size_t N>
std::vector<QPointF> MapAll(const TDesignPoint (&points)[N], float x, float y, float s)
{
    std::vector<QPointF> mapped;
    mapped.reserve(N);
    for (const TDesignPoint& p : points) {
        mapped.emplace_back(x + p.u * s, y + p.v * s);
    }
    return mapped;
}

// The top band: rounded top corners, square bottom corners.
void FillBand(TLayer& layer, float x, float y, float s)
{
    const qreal r = CornerRadius * s;
    const qreal left = x;
    const qreal top = y;
    const qreal right = x + DesignBox * s;
    const qreal bottom = y + BandBottom * s;
    QPainterPath band;
    band.moveTo(left, bottom);
    band.lineTo(left, top + r);
    band.arcTo(QRectF(left, top, 2 * r, 2 * r), 180, -90);
    band.lineTo(right - r, top);
    band.arcTo(QRectF(right - 2 * r, top, 2 * r, 2 * r), 90, -90);
    band.lineTo(right, bottom);
    band.closeSubpath();

    QPainter painter(&layer.Image());
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.fillPath(band, ToQColor(BandColour));
}

}  // namespace

void DrawLogo(TLayer& layer, float x, float y, float size)
{
    const float s = size / DesignBox;
    FillRoundRect(layer, x, y, x + DesignBox * s, y + DesignBox * s, CornerRadius * s, TileColour);
    FillBand(layer, x, y, s);
    FillPolygon(layer, MapAll(ShieldPoints, x, y, s), ToPixel(White, 255));
    FillCircle(layer, x + 12 * s, y + 10.1f * s, KeyholeRadius * s, KeyholeColour);
    FillPolygon(layer, MapAll(KeyholeStem, x, y, s), ToPixel(KeyholeColour, 255));
}
