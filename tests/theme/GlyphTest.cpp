// The glyphs: pen widths, the numbers that draw nothing, where the ink of each glyph falls, and
// the primitives of a few glyphs checked against the same primitives drawn by hand.
#include "TestSupport.h"

#include <cmath>
#include <numbers>
#include <vector>

namespace {

constexpr TColor Backdrop = RgbColor(20, 20, 20);
constexpr TColor Ink = RgbColor(230, 200, 40);

using GlyphTest = ThemeTest;

TEST(GlyphPenTest, PenScalesWithTheBoxButNeverBelowTheMinimum)
{
    EXPECT_FLOAT_EQ(GlyphPenWidth(24), 1.9f);
    EXPECT_FLOAT_EQ(GlyphPenWidth(12), 1.3f);
    EXPECT_FLOAT_EQ(GlyphPenWidth(48), 3.8f);
    EXPECT_FLOAT_EQ(GlyphPenWidth(16), 1.3f);
}

TEST_F(GlyphTest, NumbersOutsideTheSetDrawNothing)
{
    for (int glyph : {int(glNone), 38, -1, 1000}) {
        TLayer layer = NewLayer(32, 32, Backdrop);
        DrawIcon(layer, glyph, 4, 4, 24, Ink);
        EXPECT_EQ(InkBounds(layer.Image(), Backdrop), QRect()) << glyph;
        EXPECT_STREQ(GlyphName(glyph), "");
    }
    EXPECT_STREQ(GlyphName(glPlus), "glPlus");
    EXPECT_STREQ(GlyphName(glSettings), "glSettings");
}

TEST_F(GlyphTest, EveryGlyphDrawsInsideItsBox)
{
    for (int size : {16, 24, 48}) {
        for (int glyph = 1; glyph <= GlyphCount; ++glyph) {
            TLayer layer = NewLayer(size + 20, size + 20, Backdrop);
            DrawIcon(layer, glyph, 10, 10, float(size), Ink);
            const QRect ink = InkBounds(layer.Image(), Backdrop);
            EXPECT_FALSE(ink.isEmpty()) << GlyphName(glyph) << " at " << size;
            EXPECT_TRUE(QRect(10, 10, size, size).contains(ink)) << GlyphName(glyph) << " at " << size;
        }
    }
}

TEST_F(GlyphTest, EyeOffIsTheEyePlusTheDiagonal)
{
    TLayer eyeOff = NewLayer(56, 56, Backdrop);
    DrawIcon(eyeOff, glEyeOff, 4, 4, 48, Ink);

    TLayer byHand = NewLayer(56, 56, Backdrop);
    DrawIcon(byHand, glEye, 4, 4, 48, Ink);
    // L(4,4 -> 20,20) at scale 2 from the box's corner.
    StrokeLine(byHand, 4 + 8, 4 + 8, 4 + 40, 4 + 40, ToPixel(Ink), GlyphPenWidth(48));
    EXPECT_EQ(eyeOff.Image(), byHand.Image());

    TLayer eye = NewLayer(56, 56, Backdrop);
    DrawIcon(eye, glEye, 4, 4, 48, Ink);
    EXPECT_NE(eye.Image(), eyeOff.Image());
}

TEST_F(GlyphTest, PlusIsTwoStrokesThroughTheCentreInTheGivenColour)
{
    TLayer layer = NewLayer(48, 48, Backdrop);
    DrawIcon(layer, glPlus, 0, 0, 48, Ink);
    // Vertical stroke x = 24 from y = 10 to 38 with a 3.8-pixel pen.
    EXPECT_EQ(PixelText(layer.PixelAt(23, 14)), RgbText(Ink));
    EXPECT_EQ(PixelText(layer.PixelAt(24, 34)), RgbText(Ink));
    EXPECT_EQ(PixelText(layer.PixelAt(14, 24)), RgbText(Ink));
    EXPECT_EQ(PixelText(layer.PixelAt(14, 14)), RgbText(Backdrop));
    EXPECT_EQ(InkBounds(layer.Image(), Backdrop), QRect(QPoint(8, 8), QPoint(39, 39)));
}

TEST_F(GlyphTest, ThemeGlyphFillsOnlyTheLeftHalf)
{
    TLayer layer = NewLayer(48, 48, Backdrop);
    DrawIcon(layer, glTheme, 0, 0, 48, Ink);
    EXPECT_EQ(PixelText(layer.PixelAt(14, 24)), RgbText(Ink));       // design (7, 12)
    EXPECT_EQ(PixelText(layer.PixelAt(33, 24)), RgbText(Backdrop));  // design (16.5, 12)
}

TEST_F(GlyphTest, ArcsAreTwentyFivePointPolylines)
{
    // The closed padlock's shackle: A(12,8, 4, 0 -> 180) at scale 2, drawn by hand.
    TLayer byHand = NewLayer(48, 48, Backdrop);
    std::vector<QPointF> arc;
    for (int i = 0; i <= 24; ++i) {
        const double t = std::numbers::pi * i / 24;
        arc.emplace_back(2 * (12 + 4 * std::cos(t)), 2 * (8 - 4 * std::sin(t)));
    }
    const float pen = GlyphPenWidth(48);
    // R(5,11 -> 19,21, 2.5) as an outline through its corners, then the two legs.
    StrokeRoundRect(byHand, 10 - pen / 2, 22 - pen / 2, 38 + pen / 2, 42 + pen / 2, 5 + pen / 2, Ink, pen);
    StrokeLine(byHand, 16, 22, 16, 16, ToPixel(Ink), pen);
    StrokeLine(byHand, 32, 22, 32, 16, ToPixel(Ink), pen);
    StrokePolyline(byHand, arc, ToPixel(Ink), pen);

    TLayer lock = NewLayer(48, 48, Backdrop);
    DrawIcon(lock, glLock, 0, 0, 48, Ink);
    // Equal up to rounding of the float coordinates: no pixel may differ by more than a step.
    int worst = 0;
    for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 48; ++x) {
            const TPixel a = lock.PixelAt(x, y);
            const TPixel b = byHand.PixelAt(x, y);
            worst = std::max(worst, std::abs(int(a & 0xFF) - int(b & 0xFF)));
        }
    }
    EXPECT_LE(worst, 2);
}

TEST_F(GlyphTest, IconIdsMapToTheirGlyphs)
{
    EXPECT_EQ(IconFromId(QStringLiteral("LOCK")), glLock);
    EXPECT_EQ(IconFromId(QStringLiteral("Lock")), glLock);
    EXPECT_EQ(IconFromId(QString()), 0);
    EXPECT_EQ(IconFromId(QStringLiteral("bogus")), 0);
    EXPECT_EQ(IconFromId(QStringLiteral("lock ")), 0);
    // Only A-Z fold: the Kelvin sign is not a "k".
    EXPECT_EQ(IconFromId(QString::fromUtf8("\xE2\x84\xAA"
                                           "ey")),
              0);
    for (const TIconChoice& choice : IconChoices) {
        EXPECT_EQ(IconFromId(QString::fromLatin1(choice.Id.data(), qsizetype(choice.Id.size()))), choice.Glyph);
    }
    EXPECT_EQ(IconChoices.front().Id, "key");
    EXPECT_EQ(IconChoices.back().Glyph, glStar);
}

}  // namespace
