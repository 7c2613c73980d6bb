// Letter avatars, automatic colours, entry colours and the logo's colours.
#include "TestSupport.h"

#include <string_view>

namespace {

using AvatarTest = ThemeTest;

TEST_F(AvatarTest, AutoColorHashesAsciiUpperCasedTitles)
{
    struct TCase {
        const char* title;
        int swatch;
    };
    const TCase cases[] = {{"", 5}, {"a", 4}, {"A", 4}, {"Email", 7}, {"email", 7}, {"Work", 0}};
    for (const TCase& c : cases) {
        EXPECT_EQ(RgbText(AutoColor(QString::fromUtf8(c.title))), RgbText(AutoColorSwatches[std::size_t(c.swatch)]))
            << '"' << c.title << '"';
    }
    EXPECT_EQ(RgbText(AutoColorSwatches[5]), "139,92,246");
}

// A title given as stored (UTF-8) gets the colour of the text it reads as, also when its bytes are
// no UTF-8.
TEST_F(AvatarTest, AutoColorOfUtf8MatchesTheText)
{
    for (const std::string_view title :
         {std::string_view(""), std::string_view("Email"), std::string_view("caf\xC3\xA9 \xF0\x9F\x94\x91"),
          std::string_view("bad \xC3 byte"), std::string_view("\xFF\xFEx")}) {
        const QString text = QString::fromUtf8(title.data(), qsizetype(title.size()));
        EXPECT_EQ(RgbText(AutoColor(title)), RgbText(AutoColor(text))) << text.toStdString();
    }
}

TEST_F(AvatarTest, EntryColorPrefersAValidColourText)
{
    EXPECT_EQ(EntryColor(QStringLiteral("Work"), QStringLiteral("#ZZZZZZ")), AutoColor(QStringLiteral("Work")));
    EXPECT_EQ(EntryColor(QStringLiteral("Email"), QString()), AutoColor(QStringLiteral("Email")));
    EXPECT_EQ(RgbText(EntryColor(QStringLiteral("Work"), QStringLiteral("#10B981"))), "16,185,129");
    EXPECT_EQ(RgbText(EntryColor(QString(), QStringLiteral("#10b981"))), "16,185,129");
}

TEST_F(AvatarTest, AvatarLetterTakesOneUpperCasedCodePoint)
{
    struct TCase {
        const char* title;
        const char* letter;
    };
    const TCase cases[] = {
        {"  \xC3\xA9lan", "\xC3\x89"},  // leading spaces, small e acute -> capital E acute
        {"   ", "?"},                   // only spaces
        {"", "?"},                      // empty
        {"\t\n\x01x ", "X"},            // control characters are trimmed too
        {"\xF0\x9D\x92\xB6"
         "bc",
         "\xF0\x9D\x92\xB6"},  // a code point outside the BMP stays whole
        {"\xC3\x9F"
         "ed",
         "SS"},  // full case mapping of sharp s
        {"9 lives", "9"},
    };
    for (const TCase& c : cases) {
        const QString letter = AvatarLetter(QString::fromUtf8(c.title));
        EXPECT_EQ(letter.toUtf8().toStdString(), std::string(c.letter)) << '"' << c.title << '"';
    }
    EXPECT_EQ(AvatarLetter(QString::fromUtf8("  \xC3\xA9lan")).toUtf8().size(), 2);
}

TEST_F(AvatarTest, LogoColoursAreTheSameInBothThemes)
{
    for (bool dark : {true, false}) {
        LoadPalette(dark);
        const TColor backdrop = Palette.Background;
        TLayer layer = NewLayer(96, 96, backdrop);
        DrawLogo(layer, 0, 0, 96);  // scale 4
        EXPECT_EQ(PixelText(layer.PixelAt(0, 0)), RgbText(backdrop));
        EXPECT_EQ(PixelText(layer.PixelAt(48, 4)), "125,112,255");   // top band
        EXPECT_EQ(PixelText(layer.PixelAt(10, 70)), "99,88,240");    // tile below the band
        EXPECT_EQ(PixelText(layer.PixelAt(30, 60)), "255,255,255");  // shield
        EXPECT_EQ(PixelText(layer.PixelAt(48, 40)), "67,56,202");    // keyhole circle
        EXPECT_EQ(PixelText(layer.PixelAt(48, 54)), "67,56,202");    // keyhole stem
    }
}

TEST_F(AvatarTest, LogoStaysInsideItsSquare)
{
    TLayer layer = NewLayer(80, 80, RgbColor(0, 0, 0));
    DrawLogo(layer, 11, 11, 58);
    EXPECT_EQ(InkBounds(layer.Image(), RgbColor(0, 0, 0)), QRect(11, 11, 58, 58));
}

}  // namespace
