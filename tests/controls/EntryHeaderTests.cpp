// TEntryHeader: avatar size and colour, the letter size, the chip and the subtitle positions.
#include "ControlsTestSupport.h"

#include <QImage>
#include <QPixmap>

#include <vector>

namespace {

using EntryHeader = ControlsTest;

TEST_F(EntryHeader, StartsWithoutColourAtItsHeight)
{
    auto* header = new TEntryHeader(&Form());
    EXPECT_EQ(header->height(), 96);
    EXPECT_EQ(header->Colour(), NoColor);
    EXPECT_EQ(header->Glyph(), 0);
}

TEST_F(EntryHeader, FullSizeLayoutWithAndWithoutCategory)
{
    auto* header = new TEntryHeader(&Form());
    header->resize(500, 96);
    header->SetEntry(QStringLiteral("Mail"), QString(), QStringLiteral("Updated 1 Jan 2026, 09:30"), 0, NoColor);

    THeaderLayout layout = header->Layout();
    EXPECT_EQ(layout.AvatarSize, 60);
    EXPECT_EQ(layout.Avatar, QRectF(0, 18, 60, 60));
    EXPECT_EQ(layout.Icon, QRectF(15, 33, 30, 30));
    EXPECT_EQ(layout.LetterPoints, 20);
    EXPECT_EQ(layout.Title, QRect(80, 20, 420, 30));
    EXPECT_TRUE(layout.Chip.isEmpty());
    EXPECT_EQ(layout.Subtitle, QRect(80, 54, 420, 22));  // at the text left edge without a chip

    header->SetEntry(QStringLiteral("Mail"), QStringLiteral("Work"), QStringLiteral("Updated"), 0, NoColor);
    layout = header->Layout();
    const int chipWidth = TextWidthOf(QStringLiteral("Work"), 8, true, false) + 20;
    EXPECT_EQ(layout.Chip, QRect(80, 54, chipWidth, 22));
    EXPECT_EQ(layout.Subtitle.left(), 80 + chipWidth + 10);
    EXPECT_EQ(layout.Subtitle.right() + 1, 500);

    // The chip is drawn in AccentSoft; without a category the same spot shows the backdrop.
    EXPECT_PIXEL(*header, 84, 65, Palette.AccentSoft);
    header->SetEntry(QStringLiteral("Mail"), QString(), QString(), 0, NoColor);
    EXPECT_PIXEL(*header, 84, 65, Palette.Background);
}

// On a short line the category chip gives way before the subtitle is cut; a chip never shrinks
// below a few letters.
TEST_F(EntryHeader, ChipGivesWayWhenTheSubtitleNeedsTheRoom)
{
    auto* header = new TEntryHeader(&Form());
    header->setGeometry(0, 0, 296, 72);  // the entry dialog's preview
    const QString subtitle = QStringLiteral("Letter · automatic color");
    const int subtitleWidth = TextWidthOf(subtitle, 9, false, false);
    header->SetEntry(QStringLiteral("Bank"), QStringLiteral("Banking and insurance"), subtitle, 0, NoColor);
    THeaderLayout layout = header->Layout();
    EXPECT_GE(layout.Subtitle.width(), subtitleWidth);
    EXPECT_EQ(layout.Subtitle.left(), layout.Chip.right() + 1 + 10);
    EXPECT_EQ(layout.Subtitle.right() + 1, 296);

    // A short category keeps its natural chip.
    header->SetEntry(QStringLiteral("Bank"), QStringLiteral("Work"), subtitle, 0, NoColor);
    EXPECT_EQ(header->Layout().Chip.width(), TextWidthOf(QStringLiteral("Work"), 8, true, false) + 20);

    // Too narrow for both: the chip stops at its minimum and the subtitle is cut after all.
    header->resize(200, 72);
    header->SetEntry(QStringLiteral("Bank"), QStringLiteral("Banking and insurance"), subtitle, 0, NoColor);
    layout = header->Layout();
    EXPECT_EQ(layout.Chip.width(), TextWidthOf(QStringLiteral("Wo…"), 8, true, false) + 20);
}

struct SizeCase {
    int Height;
    int AvatarSize;
    int LetterPoints;
};

TEST_F(EntryHeader, LowHeadersShrinkTheAvatarButNotTheLetterBelowTenPoints)
{
    const std::vector<SizeCase> cases = {
        {96, 60, 20}, {72, 60, 20}, {71, 59, 19}, {60, 48, 16}, {42, 30, 10}, {30, 18, 10}, {12, 0, 10}, {5, 0, 10},
    };
    auto* header = new TEntryHeader(&Form());
    header->SetEntry(QString(), QStringLiteral("Work"), QStringLiteral("subtitle"), 0, NoColor);
    for (const SizeCase& c : cases) {
        SCOPED_TRACE("height " + std::to_string(c.Height));
        header->resize(300, c.Height);
        const THeaderLayout layout = header->Layout();
        EXPECT_EQ(layout.AvatarSize, c.AvatarSize);
        EXPECT_EQ(layout.LetterPoints, c.LetterPoints);
        EXPECT_EQ(layout.Title.left(), c.AvatarSize + 20);
        EXPECT_EQ(layout.Chip.top(), c.Height / 2 + 6);
        header->grab();  // paints without trouble at every height
    }
    // At a larger scale the letter still reaches 20 points at full size.
    SetScaleDpiForTesting(144);
    header->resize(300, 144);
    EXPECT_EQ(header->Layout().AvatarSize, 90);
    EXPECT_EQ(header->Layout().LetterPoints, 20);
}

TEST_F(EntryHeader, AvatarColourIsTheChosenOneOrTheTitlesAutomaticColour)
{
    auto* header = new TEntryHeader(&Form());
    header->resize(400, 96);
    header->SetEntry(QString(), QString(), QString(), 0, NoColor);
    EXPECT_EQ(Rgb(header->AvatarColor()), Rgb(RgbColor(139, 92, 246)));  // automatic colour of ""
    EXPECT_PIXEL(*header, 3, 48, RgbColor(139, 92, 246));

    header->SetEntry(QStringLiteral("Work"), QString(), QString(), glBriefcase, NoColor);
    EXPECT_EQ(Rgb(header->AvatarColor()), Rgb(AutoColor(QStringLiteral("Work"))));

    const TColor emerald = RgbColor(16, 185, 129);
    header->SetEntry(QStringLiteral("Work"), QString(), QString(), glBriefcase, emerald);
    EXPECT_EQ(Rgb(header->AvatarColor()), Rgb(emerald));
    EXPECT_PIXEL(*header, 3, 48, emerald);
    EXPECT_PIXEL(*header, 62, 48, Palette.Background);
}

// True when some pixel of the area is exactly the colour.
bool HasPixel(QWidget& widget, const QRect& area, TColor colour)
{
    const QImage image = widget.grab().toImage();
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (FromQColor(image.pixelColor(x, y)) == colour) {
                return true;
            }
        }
    }
    return false;
}

TEST_F(EntryHeader, EmptyTitleShowsUntitledFaintAndAWhiteQuestionMark)
{
    auto* header = new TEntryHeader(&Form());
    header->resize(400, 96);
    header->SetEntry(QString(), QString(), QString(), 0, NoColor);
    const THeaderLayout layout = header->Layout();
    EXPECT_TRUE(HasPixel(*header, layout.Title, Palette.TextFaint));
    EXPECT_FALSE(HasPixel(*header, layout.Title, Palette.Text));
    EXPECT_TRUE(HasPixel(*header, layout.Avatar.toRect().adjusted(15, 15, -15, -15), White));

    header->SetEntry(QStringLiteral("Bank"), QString(), QString(), 0, NoColor);
    EXPECT_TRUE(HasPixel(*header, layout.Title, Palette.Text));
}

}  // namespace
