// The themed base (backdrop colour), TSurface and TTextLabel.
#include "ControlsTestSupport.h"

#include <QImage>
#include <QPixmap>

namespace {

using BaseControls = ControlsTest;

// The card belongs to its parent and is freed with it. Its fixed size of 300 by 200 is what the
// pixel positions in the tests below are based on.
TSurface* MakeCard(QWidget& parent, int fillRole)
{
    auto* card = new TSurface(&parent);
    card->FillRole = fillRole;
    card->setGeometry(10, 10, 300, 200);
    return card;
}

TEST_F(BaseControls, BackdropIsTheNearestThemedAncestorsSurfaceColour)
{
    TSurface* card = MakeCard(Form(), prSurface);
    auto* onForm = new TModernButton(&Form());
    auto* onCard = new TModernButton(card);
    // Plain widgets between a control and its themed ancestor are skipped.
    auto* plain = new QWidget(card);
    auto* throughPlain = new TModernButton(plain);
    // A label presents its own backdrop to its children.
    auto* label = new TTextLabel(card);
    auto* onLabel = new TModernButton(label);
    // Without any parent there is nothing to ask, so the backdrop falls back to the window
    // background.
    TModernButton orphan;

    EXPECT_EQ(Rgb(onForm->BackdropColor()), Rgb(Palette.Background));
    EXPECT_EQ(Rgb(onCard->BackdropColor()), Rgb(Palette.Surface));
    EXPECT_EQ(Rgb(throughPlain->BackdropColor()), Rgb(Palette.Surface));
    EXPECT_EQ(Rgb(onLabel->BackdropColor()), Rgb(Palette.Surface));
    EXPECT_EQ(Rgb(orphan.BackdropColor()), Rgb(Palette.Background));
    EXPECT_EQ(Rgb(card->SurfaceColor()), Rgb(Palette.Surface));
}

TEST_F(BaseControls, ThemedAncestorBeyondTheWindowIsNotConsulted)
{
    TSurface* card = MakeCard(Form(), prSurfaceAlt);
    // Qt::Window makes this a top-level window although the card is its parent. The search for a
    // themed ancestor has to end at the window's edge, so the button gets Background and not the
    // card's SurfaceAlt.
    auto* window = new QWidget(card, Qt::Window);
    auto* button = new TModernButton(window);
    EXPECT_EQ(Rgb(button->BackdropColor()), Rgb(Palette.Background));
}

TEST_F(BaseControls, RoundedCornersTakeTheColourBehindTheControl)
{
    TSurface* card = MakeCard(Form(), prSurface);
    auto* onCard = new TModernButton(card);
    onCard->SetKind(bkPrimary);
    auto* onForm = new TModernButton(&Form());
    onForm->SetKind(bkPrimary);

    // The corner pixel lies outside the rounded shape, so it must show what is behind the button.
    EXPECT_PIXEL(*onCard, 0, 0, Palette.Surface);
    EXPECT_PIXEL(*onCard, onCard->width() - 1, onCard->height() - 1, Palette.Surface);
    EXPECT_PIXEL(*onForm, 0, 0, Palette.Background);
    // Halfway along the lower edge the rounding has no effect, so this pixel shows the button's
    // own fill.
    EXPECT_PIXEL(*onForm, onForm->width() / 2, onForm->height() - 2, Palette.Accent);

    // A rounded surface on a card blends into the card, too.
    auto* inner = MakeCard(*card, prSurfaceAlt);
    inner->Radius = Scale(14);
    EXPECT_PIXEL(*inner, 0, 0, Palette.Surface);
    // The middle of the 300 by 200 card, far from its corners.
    EXPECT_PIXEL(*inner, 150, 100, Palette.SurfaceAlt);
}

TEST_F(BaseControls, SquareSurfaceDrawsItsSeparatorsInTheEdgePixels)
{
    TSurface* panel = MakeCard(Form(), prSidebar);
    panel->LineRight = true;
    const int w = panel->width();
    const int h = panel->height();
    // Column w - 1 is the last one. The neighbour at w - 2 already has the fill, which shows that
    // the line is exactly one pixel wide and sits at the very edge.
    EXPECT_PIXEL(*panel, w - 1, h / 2, Palette.Border);
    EXPECT_PIXEL(*panel, w - 2, h / 2, Palette.Sidebar);
    EXPECT_PIXEL(*panel, w / 2, 0, Palette.Sidebar);
    EXPECT_PIXEL(*panel, w / 2, h - 1, Palette.Sidebar);

    // Each separator is tried with the others off, so a line drawn on the wrong side shows up.
    panel->LineRight = false;
    panel->LineTop = true;
    panel->LineBottom = true;
    EXPECT_PIXEL(*panel, w / 2, 0, Palette.Border);
    EXPECT_PIXEL(*panel, w / 2, h - 1, Palette.Border);
    EXPECT_PIXEL(*panel, w / 2, 1, Palette.Sidebar);
    EXPECT_PIXEL(*panel, w - 1, h / 2, Palette.Sidebar);

    panel->LineTop = panel->LineBottom = false;
    panel->HasBorder = true;
    EXPECT_PIXEL(*panel, 0, h / 2, Palette.Border);
    EXPECT_PIXEL(*panel, w - 1, h / 2, Palette.Border);
    EXPECT_PIXEL(*panel, 1, h / 2, Palette.Sidebar);
}

TEST_F(BaseControls, SurfaceFollowsTheThemeOnRepaint)
{
    TSurface* panel = MakeCard(Form(), prSurface);
    EXPECT_PIXEL(*panel, 5, 5, RgbColor(26, 29, 36));
    // SetUp loaded the dark theme. Nothing is called on the panel after the switch, so the new
    // colour can only come from looking up the role while painting; a stored colour would fail
    // here.
    LoadPalette(false);
    EXPECT_PIXEL(*panel, 5, 5, RgbColor(255, 255, 255));
}

TEST_F(BaseControls, LabelWithoutCaptionPaintsOnlyItsBackdrop)
{
    TSurface* card = MakeCard(Form(), prSurface);
    auto* label = new TTextLabel(card);
    label->setGeometry(10, 10, 120, 30);
    const QImage image = label->grab().toImage();
    const QColor surface = ToQColor(Palette.Surface);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // ASSERT ends the test at the first wrong pixel; at 120 by 30, EXPECT could report
            // thousands.
            ASSERT_EQ(image.pixelColor(x, y), surface) << "at " << x << ", " << y;
        }
    }
    EXPECT_EQ(label->focusPolicy(), Qt::NoFocus);
}

TEST_F(BaseControls, LabelDrawsItsCaptionInTheRoleColour)
{
    auto* label = new TTextLabel(&Form());
    label->setGeometry(0, 0, 200, 30);
    label->FontSize = 14;
    label->Bold = true;
    label->ColorRole = prDanger;
    label->SetCaption(QStringLiteral("HH"));
    const QImage image = label->grab().toImage();
    bool sawText = false;
    for (int y = 0; y < image.height() && !sawText; ++y) {
        for (int x = 0; x < image.width() && !sawText; ++x) {
            // Smoothed edges of letters mix the text colour with the backdrop, so the test needs
            // only one pixel of the pure colour. The large bold "HH" has strokes wide enough to
            // hold one.
            sawText = FromQColor(image.pixelColor(x, y)) == Palette.Danger;
        }
    }
    EXPECT_TRUE(sawText);
}

}  // namespace
