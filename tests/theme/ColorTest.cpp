// Palettes, derived roles, colour arithmetic and the "#RRGGBB" form.
#include "TestSupport.h"

namespace {

TEST(ColorTest, ColourLayoutPutsRedInTheLowByte)
{
    EXPECT_EQ(RgbColor(0x12, 0x34, 0x56), 0x563412u);
    // A pixel runs the other way, 0xAARRGGBB: alpha 0x80 goes on top and red moves from the low
    // byte to bits 16 to 23.
    EXPECT_EQ(ToPixel(RgbColor(0x12, 0x34, 0x56), 0x80), 0x80123456u);
    // The none-colour resolves to white before it is packed.
    EXPECT_EQ(ToPixel(NoColor, 255), 0xFFFFFFFFu);
    EXPECT_EQ(ToQColor(RgbColor(1, 2, 3)), QColor(1, 2, 3));
    EXPECT_EQ(FromQColor(QColor(1, 2, 3)), RgbColor(1, 2, 3));
}

TEST_F(ThemeTest, DerivedRolesOfBothThemes)
{
    LoadPalette(true);
    EXPECT_TRUE(DarkTheme);
    EXPECT_EQ(RgbText(Palette.AccentSoft), "37,37,75");
    EXPECT_EQ(RgbText(Palette.DangerSoft), "59,33,37");
    // Each channel moves 12% of the way to 255: a channel of 38, for example, becomes 38 + 217 ×
    // 0.12 = 64.04, so 64.
    EXPECT_EQ(RgbText(MixColor(Palette.Danger, White, 0.12f)), "249,115,115");

    LoadPalette(false);
    EXPECT_FALSE(DarkTheme);
    EXPECT_EQ(RgbText(Palette.AccentSoft), "224,224,249");
    EXPECT_EQ(RgbText(Palette.DangerSoft), "243,226,230");
    EXPECT_EQ(RgbText(MixColor(Palette.Danger, White, 0.12f)), "224,64,64");
}

TEST_F(ThemeTest, RolesByIndexAndByName)
{
    LoadPalette(false);
    EXPECT_EQ(RgbText(Palette[prBackground]), "246,247,251");
    EXPECT_EQ(RgbText(Palette[prText]), "17,24,39");
    EXPECT_EQ(RgbText(Palette[prWarning]), "217,119,6");
    // Comparing addresses shows that the index reaches the named field itself; comparing values
    // would also pass for a copy or for another role of the same colour.
    EXPECT_EQ(&Palette[prAccentSoft], &Palette.AccentSoft);
    EXPECT_EQ(&Palette[prWarning], &Palette.Warning);
    EXPECT_STREQ(PaletteRoleName(prInputFill), "InputFill");
    // An index without a role must give an empty string, not a null pointer, which EXPECT_STREQ
    // would tell apart from "".
    EXPECT_STREQ(PaletteRoleName(17), "");

    LoadPalette(true);
    EXPECT_EQ(RgbText(Palette[prBackground]), "17,19,24");
    EXPECT_EQ(RgbText(Palette[prAccent]), "108,99,255");
    EXPECT_EQ(RgbText(Palette[prSuccess]), "52,211,153");
}

TEST(ColorTest, MixColorEndsAndTiesToEven)
{
    const TColor a = RgbColor(10, 20, 30);
    const TColor b = RgbColor(200, 100, 0);
    EXPECT_EQ(MixColor(a, b, 0.0f), a);
    EXPECT_EQ(MixColor(a, b, 1.0f), b);
    // 0 + 5 × 0.5 = 2.5 and 0 + 7 × 0.5 = 3.5 round to the even neighbours 2 and 4.
    EXPECT_EQ(RgbText(MixColor(RgbColor(0, 0, 0), RgbColor(5, 7, 1), 0.5f)), "2,4,0");
}

TEST(ColorTest, HexRoundTripsAndRejectsMalformedText)
{
    EXPECT_EQ(ColorToHex(RgbColor(91, 80, 240)), "#5B50F0");
    EXPECT_EQ(ColorToHex(RgbColor(0, 10, 255)), "#000AFF");

    TColor colour = 0;
    EXPECT_TRUE(HexToColor("#5b50f0", colour));
    EXPECT_EQ(RgbText(colour), "91,80,240");

    // The cases cover a missing "#", wrong lengths, letters beyond F, and the signs and spaces
    // that a lenient number parser would let through.
    for (const char* bad : {"5B50F0", "#5B50F", "#GGGGGG", "", "#5B50F00", " #5B50F", "#+5B50F", "#5B 50F"}) {
        // Reset each time, so that the NoColor expected below must come from this call and not
        // from the one before.
        colour = 0;
        EXPECT_FALSE(HexToColor(QString::fromLatin1(bad), colour)) << bad;
        EXPECT_EQ(colour, NoColor) << bad;
    }

    for (TColor c : {RgbColor(0, 0, 0), RgbColor(255, 255, 255), RgbColor(1, 128, 254)}) {
        TColor back = 0;
        ASSERT_TRUE(HexToColor(ColorToHex(c), back));
        EXPECT_EQ(back, c);
    }
}

}  // namespace
