// The drawing layer: size, backdrop, fills and strokes where they must and must not reach.
#include "TestSupport.h"

#include <QPainter>

#include <vector>

namespace {

constexpr TColor Backdrop = RgbColor(10, 20, 30);
constexpr TColor Ink = RgbColor(200, 150, 100);

using LayerTest = ThemeTest;

TEST_F(LayerTest, NewLayerIsAtLeastOnePixelAndFilledWithTheBackdrop)
{
    for (auto [w, h] : {std::pair{0, 0}, std::pair{-5, 3}, std::pair{7, -1}}) {
        const TLayer layer = NewLayer(w, h, Backdrop);
        EXPECT_EQ(layer.Width(), std::max(w, 1));
        EXPECT_EQ(layer.Height(), std::max(h, 1));
        EXPECT_EQ(layer.PixelAt(0, 0), ToPixel(Backdrop, 255));
    }
    const TLayer layer = NewLayer(30, 20, Backdrop);
    EXPECT_EQ(layer.Image().format(), QImage::Format_ARGB32_Premultiplied);
    for (auto [x, y] : {std::pair{0, 0}, std::pair{29, 0}, std::pair{0, 19}, std::pair{29, 19}, std::pair{15, 10}}) {
        EXPECT_EQ(layer.PixelAt(x, y), ToPixel(Backdrop, 255));
    }
}

TEST_F(LayerTest, HighDpiLayerHasMoreImagePixelsAndSharpEdges)
{
    TLayer layer = NewLayer(10, 6, Backdrop, 2.0);
    EXPECT_EQ(layer.Width(), 10);
    EXPECT_EQ(layer.Image().size(), QSize(20, 12));
    EXPECT_EQ(layer.DevicePixelRatio(), 2.0);
    // A fill ending at x = 5 ends exactly between image columns 9 and 10.
    FillRoundRect(layer, 0, 0, 5, 6, 0, Ink);
    EXPECT_EQ(PixelText(layer.PixelAt(9, 6)), RgbText(Ink));
    EXPECT_EQ(PixelText(layer.PixelAt(10, 6)), RgbText(Backdrop));
}

TEST_F(LayerTest, FillRoundRectCoversItsCentreButNotOutsideItsCorner)
{
    TLayer layer = NewLayer(40, 40, Backdrop);
    FillRoundRect(layer, 0, 0, 40, 40, 12, Ink);
    EXPECT_EQ(PixelText(layer.PixelAt(20, 20)), RgbText(Ink));
    // Straight edges reach the layer's edges exactly.
    EXPECT_EQ(PixelText(layer.PixelAt(0, 20)), RgbText(Ink));
    EXPECT_EQ(PixelText(layer.PixelAt(39, 20)), RgbText(Ink));
    // The corner pixels lie outside the rounding.
    EXPECT_EQ(PixelText(layer.PixelAt(0, 0)), RgbText(Backdrop));
    EXPECT_EQ(PixelText(layer.PixelAt(39, 39)), RgbText(Backdrop));
    EXPECT_EQ(PixelText(layer.PixelAt(1, 1)), RgbText(Backdrop));
}

TEST_F(LayerTest, StrokeRoundRectLiesWhollyInsideItsRectangle)
{
    for (float pen : {1.0f, 2.0f, 3.5f}) {
        TLayer layer = NewLayer(60, 50, Backdrop);
        StrokeRoundRect(layer, 10, 10, 50, 40, 8, Ink, pen);
        const QRect ink = InkBounds(layer.Image(), Backdrop);
        EXPECT_EQ(ink, QRect(QPoint(10, 10), QPoint(49, 39))) << "pen " << pen;
        // The middle of each straight side is covered, the inside stays clear.
        EXPECT_EQ(PixelText(layer.PixelAt(10, 25)), RgbText(Ink)) << "pen " << pen;
        EXPECT_EQ(PixelText(layer.PixelAt(30, 39)), RgbText(Ink)) << "pen " << pen;
        EXPECT_EQ(PixelText(layer.PixelAt(30, 25)), RgbText(Backdrop)) << "pen " << pen;
    }
}

TEST_F(LayerTest, FillCircleAndStrokeEllipseWithAlpha)
{
    TLayer layer = NewLayer(40, 40, Backdrop);
    FillCircle(layer, 20, 20, 8, Ink);
    EXPECT_EQ(PixelText(layer.PixelAt(20, 20)), RgbText(Ink));
    EXPECT_EQ(InkBounds(layer.Image(), Backdrop), QRect(QPoint(12, 12), QPoint(27, 27)));

    // A ring in a translucent pixel blends with what lies below.
    TLayer ring = NewLayer(40, 40, RgbColor(0, 0, 0));
    StrokeEllipse(ring, 20, 20, 10, 10, ToPixel(RgbColor(255, 255, 255), 90), 4);
    const TPixel onRing = ring.PixelAt(10, 20);
    EXPECT_EQ(onRing >> 24, 255u);
    EXPECT_NEAR(int(onRing & 0xFF), 90, 2);
    EXPECT_EQ(PixelText(ring.PixelAt(20, 20)), "0,0,0");
}

TEST_F(LayerTest, StrokesHaveRoundCaps)
{
    TLayer layer = NewLayer(40, 20, Backdrop);
    StrokeLine(layer, 10, 10, 30, 10, ToPixel(Ink), 6);
    // A flat cap would stop at x = 10; a round one covers a half-disc of radius 3 beyond it, and
    // unlike a square cap leaves the corner pixel (7, 7) only partly covered.
    EXPECT_EQ(PixelText(layer.PixelAt(8, 9)), RgbText(Ink));
    EXPECT_NE(PixelText(layer.PixelAt(7, 7)), RgbText(Ink));
    EXPECT_NE(PixelText(layer.PixelAt(7, 7)), RgbText(Backdrop));
    EXPECT_EQ(InkBounds(layer.Image(), Backdrop), QRect(QPoint(7, 7), QPoint(32, 12)));
}

TEST_F(LayerTest, PolylinePolygonAndFilledPolygon)
{
    const std::vector<QPointF> triangle{{5, 5}, {35, 5}, {20, 30}};
    TLayer open = NewLayer(40, 40, Backdrop);
    StrokePolyline(open, triangle, ToPixel(Ink), 2);
    TLayer closed = NewLayer(40, 40, Backdrop);
    StrokePolygon(closed, triangle, ToPixel(Ink), 2);
    TLayer filled = NewLayer(40, 40, Backdrop);
    FillPolygon(filled, triangle, ToPixel(Ink));

    // Only the closed outline has the side from (20, 30) back to (5, 5).
    EXPECT_EQ(PixelText(open.PixelAt(12, 17)), RgbText(Backdrop));
    EXPECT_NE(PixelText(closed.PixelAt(12, 17)), RgbText(Backdrop));
    EXPECT_EQ(PixelText(closed.PixelAt(20, 12)), RgbText(Backdrop));
    EXPECT_EQ(PixelText(filled.PixelAt(20, 12)), RgbText(Ink));

    // Empty point lists draw nothing.
    StrokePolyline(open, {}, ToPixel(Ink), 2);
    FillPolygon(filled, {}, ToPixel(Ink));
}

TEST_F(LayerTest, BlitLayerCopiesOpaquelyAtTheOrigin)
{
    TLayer layer = NewLayer(10, 10, Backdrop);
    FillRoundRect(layer, 5, 0, 10, 10, 0, Ink);
    QImage canvas(20, 20, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    {
        QPainter painter(&canvas);
        BlitLayer(layer, painter);
    }
    EXPECT_EQ(ImagePixelText(canvas, 0, 0), RgbText(Backdrop));
    EXPECT_EQ(qAlpha(canvas.pixel(0, 0)), 255);
    EXPECT_EQ(ImagePixelText(canvas, 9, 9), RgbText(Ink));
    EXPECT_EQ(canvas.pixel(10, 10), 0u);
}

TEST_F(LayerTest, HighDpiLayerBlitsAtItsLogicalSize)
{
    TLayer layer = NewLayer(10, 10, Ink, 2.0);
    QImage canvas(40, 40, QImage::Format_ARGB32_Premultiplied);
    canvas.setDevicePixelRatio(2.0);
    canvas.fill(Qt::transparent);
    {
        QPainter painter(&canvas);
        BlitLayer(layer, painter);
    }
    EXPECT_EQ(ImagePixelText(canvas, 19, 19), RgbText(Ink));
    EXPECT_EQ(canvas.pixel(20, 20), 0u);
}

}  // namespace
