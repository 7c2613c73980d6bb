// TLogoView, TBrand, TEmptyState and TToastBar.
#include "ControlsTestSupport.h"

#include <QImage>
#include <QPixmap>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using StatusControls = ControlsTest;

// True when every pixel of the area is the colour.
bool AllPixels(QWidget& widget, const QRect& area, TColor colour)
{
    // The widget is rendered once and the image is then read, since a grab for each pixel would
    // repaint it every time. This also works for widgets that were never shown.
    const QImage image = widget.grab().toImage();
    // QRect's bottom() and right() are the last row and column inside the rectangle, hence <=
    // here. An empty rectangle has no pixels to check and gives true.
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (FromQColor(image.pixelColor(x, y)) != colour) {
                return false;
            }
        }
    }
    return true;
}

// The logo's colours are fixed values and not palette roles, so these two hold whichever theme is
// loaded.
const TColor LogoBody = RgbColor(99, 88, 240);
const TColor LogoBand = RgbColor(125, 112, 255);

TEST_F(StatusControls, LogoViewCentresASquareLogoOfTheShorterSide)
{
    auto* wide = new TLogoView(&Form());
    // The logo's side is 100, so the spare width of 100 is split into 50 on each side. Its design
    // is 24 units wide: x 60 is 10 pixels in, or 2.4 units, and y 33 is about 8 units down.
    wide->resize(200, 100);  // logo from x 50 to 150
    EXPECT_PIXEL(*wide, 45, 50, Palette.Background);
    EXPECT_PIXEL(*wide, 155, 50, Palette.Background);
    EXPECT_PIXEL(*wide, 60, 33, LogoBand);  // design point 2.4, 8
    EXPECT_PIXEL(*wide, 60, 71, LogoBody);  // design point 2.4, 17

    auto* tall = new TLogoView(&Form());
    tall->resize(100, 200);  // logo from y 50 to 150
    EXPECT_PIXEL(*tall, 50, 45, Palette.Background);
    // These are the same two design points as above, now moved down by 50 instead of to the right.
    EXPECT_PIXEL(*tall, 10, 83, LogoBand);
    EXPECT_PIXEL(*tall, 10, 121, LogoBody);
    EXPECT_EQ(tall->focusPolicy(), Qt::NoFocus);
}

TEST_F(StatusControls, BrandShowsTheLogoTheNameAndTheSubtitle)
{
    auto* brand = new TBrand(&Form());
    brand->resize(240, brand->height());
    EXPECT_EQ(brand->height(), 76);
    EXPECT_EQ(brand->LogoTop(), 19);
    // The logo starts at x 18 and y 19, so this pixel is 3 in from its left edge. The next check,
    // at x 16, is just outside it.
    EXPECT_PIXEL(*brand, 18 + 3, 19 + 19, LogoBody);
    EXPECT_PIXEL(*brand, 16, 38, Palette.Background);

    // The subtitle line (68, 38 ... 232, 57) stays empty until a subtitle is set.
    const QRect subtitleLine(68, 40, 232 - 68, 15);
    EXPECT_TRUE(brand->Subtitle().isEmpty());
    EXPECT_TRUE(AllPixels(*brand, subtitleLine, Palette.Background));
    EXPECT_FALSE(AllPixels(*brand, QRect(68, 19, 100, 20), Palette.Background));  // "Keyhollow"
    brand->SetSubtitle(QStringLiteral("vault.khw"));
    EXPECT_EQ(brand->Subtitle(), QStringLiteral("vault.khw"));
    EXPECT_FALSE(AllPixels(*brand, subtitleLine, Palette.Background));
}

TEST_F(StatusControls, EmptyStateDrawsTheGlyphCircleAndClipsTheMessage)
{
    auto* empty = new TEmptyState(&Form());
    empty->resize(400, 400);
    EXPECT_EQ(empty->Glyph(), glShield);
    // The circle, title and message are stacked around the centre of the widget: at height 400 the
    // circle's centre is 40 above the middle, the title starts 60 below that centre and the
    // message 92 below it.
    EXPECT_EQ(empty->CircleCentre(), QPoint(200, 160));
    EXPECT_EQ(empty->TitleRect(), QRect(20, 220, 360, 30));
    EXPECT_EQ(empty->MessageRect(), QRect(40, 252, 320, 58));
    // The circle's edge lies between 40 and 46 pixels from its centre, so these two points check
    // its size without touching the smoothed edge.
    EXPECT_PIXEL(*empty, 200 + 40, 160, Palette.AccentSoft);
    EXPECT_PIXEL(*empty, 200 + 46, 160, Palette.Background);

    // The text is repeated until it needs far more lines than the 58-pixel message rectangle can
    // hold, so that the clipping below is really put to use.
    QString longMessage;
    for (int i = 0; i < 40; ++i) {
        longMessage += QStringLiteral("Store passwords, API keys and recovery codes. ");
    }
    empty->SetContent(glKey, QStringLiteral("Select an entry"), longMessage);
    EXPECT_EQ(empty->Glyph(), glKey);
    EXPECT_EQ(empty->Title(), QStringLiteral("Select an entry"));
    EXPECT_FALSE(AllPixels(*empty, QRect(40, 252, 320, 58), Palette.Background));
    // Lines past the message's rectangle are cut off, and it keeps its side margins.
    EXPECT_TRUE(AllPixels(*empty, QRect(0, 310, 400, 90), Palette.Background));
    EXPECT_TRUE(AllPixels(*empty, QRect(0, 252, 40, 58), Palette.Background));
}

TEST_F(StatusControls, ToastDotColourPerKindAnyOtherKindIsNeutral)
{
    struct KindCase {
        int Kind;
        int Role;
    };
    // The table holds palette roles and not colours, because the palette is reloaded for each
    // theme and a stored colour would belong to the old one.
    const std::vector<KindCase> cases = {
        {tkNeutral, prTextFaint}, {tkSuccess, prSuccess}, {tkError, prDanger}, {7, prTextFaint}, {-1, prTextFaint},
    };
    auto* toast = new TToastBar(&Form());
    toast->resize(600, toast->height());
    EXPECT_EQ(toast->height(), 34);
    for (const bool dark : {true, false}) {
        LoadPalette(dark);
        for (const KindCase& c : cases) {
            SCOPED_TRACE("kind " + std::to_string(c.Kind));
            EXPECT_EQ(Rgb(TToastBar::DotColor(c.Kind)), Rgb(Palette[c.Role]));
            // A progress of -1 means no track, which leaves only the dot and the text. The pixel
            // (20, 17) is in the dot, at half the strip's height of 34.
            toast->SetStatus(QStringLiteral("Saved"), c.Kind, -1.0f);
            EXPECT_PIXEL(*toast, 20, 17, Palette[c.Role]);
        }
    }
}

TEST_F(StatusControls, ToastProgressIsClampedAndNotANumberIsNone)
{
    struct ProgressCase {
        float Progress;
        float Shown;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // A negative value means no track and becomes exactly -1; it is not raised to 0, which would
    // show an empty track. Every comparison with NaN is false, so a simple test for "below zero"
    // would miss it, whereas infinity is simply clamped to 1.
    const std::vector<ProgressCase> cases = {
        {-1.0f, -1.0f}, {-0.01f, -1.0f}, {0.0f, 0.0f}, {0.25f, 0.25f},
        {1.0f, 1.0f},   {1.5f, 1.0f},    {nan, -1.0f}, {inf, 1.0f},
    };
    for (const ProgressCase& c : cases) {
        EXPECT_FLOAT_EQ(TToastBar::ShownProgress(c.Progress), c.Shown) << c.Progress;
    }
}

TEST_F(StatusControls, ToastDrawsTheTrackAndFillOnItsOwnStrip)
{
    // On a card, the strip still paints its own Sidebar fill and the top separator.
    auto* card = new TSurface(&Form());
    card->FillRole = prSurface;
    card->resize(600, 100);
    auto* toast = new TToastBar(card);
    toast->resize(600, 34);
    // The track ends 16 pixels before the right edge: 444 + 140 = 584. The checks at 450 and 578
    // are 6 pixels inside its two ends, away from the smoothed corners.
    EXPECT_EQ(toast->TrackRect(), QRectF(444, 15, 140, 4));

    struct TrackCase {
        float Progress;
        TColor AtStart;  // pixel just inside the track's left end
        TColor AtEnd;    // pixel just inside its right end
    };
    // At 0.5 the fill is 70 pixels long and ends at x 514, so the first point shows the fill and
    // the second the bare track. Without a track both show the strip's own colour.
    const std::vector<TrackCase> cases = {
        {-1.0f, Palette.Sidebar, Palette.Sidebar},
        {0.0f, Palette.Border, Palette.Border},
        {0.5f, Palette.Accent, Palette.Border},
        {1.5f, Palette.Accent, Palette.Accent},
        {std::nanf(""), Palette.Sidebar, Palette.Sidebar},
    };
    for (const TrackCase& c : cases) {
        SCOPED_TRACE("progress " + std::to_string(c.Progress));
        toast->SetStatus(QStringLiteral("Password copied"), tkSuccess, c.Progress);
        EXPECT_PIXEL(*toast, 450, 16, c.AtStart);
        EXPECT_PIXEL(*toast, 578, 16, c.AtEnd);
        EXPECT_PIXEL(*toast, 300, 0, Palette.Border);   // separator: the top row ...
        EXPECT_PIXEL(*toast, 300, 1, Palette.Sidebar);  // ... and nothing below it
        EXPECT_PIXEL(*toast, 300, 33, Palette.Sidebar);
        EXPECT_PIXEL(*toast, 596, 16, Palette.Sidebar);
    }
}

TEST_F(StatusControls, ToastMessageKeepsItsRightEdgeWithOrWithoutTrack)
{
    auto* toast = new TToastBar(&Form());
    toast->resize(600, 34);
    // The message runs from x 34 to 430 and leaves 14 pixels free before the track at 444.
    EXPECT_EQ(toast->MessageRect(), QRect(34, 0, 600 - 170 - 34, 34));

    QString longMessage;
    for (int i = 0; i < 20; ++i) {
        longMessage += QStringLiteral("Clipboard cleared. ");
    }
    // The right edge stays at 430 even when no track is drawn, so a message does not shift or get
    // cut differently when progress appears or goes away.
    for (const float progress : {-1.0f, 0.5f}) {
        toast->SetStatus(longMessage, tkNeutral, progress);
        EXPECT_EQ(toast->Message(), longMessage);
        EXPECT_FLOAT_EQ(toast->Progress(), progress);
        // The area starts at y 2 to keep clear of the separator in the top row.
        EXPECT_TRUE(AllPixels(*toast, QRect(430, 2, 14, 30), Palette.Sidebar));
        EXPECT_FALSE(AllPixels(*toast, QRect(406, 2, 24, 30), Palette.Sidebar));  // the ellipsis
    }
}

}  // namespace
