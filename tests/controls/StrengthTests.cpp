// PasswordScore and TStrengthBar.
#include "ControlsTestSupport.h"

#include <QImage>
#include <QPixmap>

#include <string>
#include <vector>

namespace {

// One row of the table below. Label carries the expected entropy, so a failing row explains
// itself, and Score runs from -1 for an empty password up to 4.
struct ScoreCase {
    const char* Label;  // the passwords below are test data, never real secrets
    std::string Password;
    int Score;
};

TEST(PasswordScore, ScoresFromPoolLengthAndRepetition)
{
    // The labels work out length times log2 of the pool: eight lower-case letters give 8 *
    // log2(26) = 37.6 bits, and all four classes make a pool of 26 + 26 + 10 + 33 = 95. A password
    // with fewer than half its bytes distinct keeps 60 % of that, so 37.6 drops to 22.6. The rows
    // fence in the limits between scores, for example 78.8 bits still gives 3 and 85.4 gives 4.
    const std::vector<ScoreCase> cases = {
        {"empty", "", -1},
        {"eight different lower-case letters (37.6 bits)", "abcdefgh", 1},
        {"eight copies of one letter (22.6 bits after the penalty)", "aaaaaaaa", 0},
        {"12 different bytes of all four classes (78.8 bits)", "aB3$cD4%eF5&", 3},
        {"13 such bytes (85.4 bits)", "aB3$cD4%eF5&g", 4},
        {"digits only, short", "1234", 0},
        {"half distinct is no repetition (4 of 8)", "abcdabcd", 1},
        {"fewer than half distinct (3 of 7)", "abcabca", 0},
        {"a single space", " ", 0},
        {"mixed 8 (52.6 bits)", "Ab1!Cd2?", 2},
        {"mixed 10 (65.7 bits)", "Ab1!Cd2?Ef", 3},
        {"lower and digits 12 (62 bits)", "abcdef123456", 3},
    };
    for (const ScoreCase& c : cases) {
        EXPECT_EQ(PasswordScore(c.Password), c.Score) << c.Label;
    }
}

TEST(PasswordScore, EveryByteOfANonAsciiLetterIsASymbol)
{
    // "abcdefg" and an e with acute accent: 9 bytes over a pool of 26 + 33 = 52.9 bits. Taken as
    // eight lower-case letters it would score 1.
    EXPECT_EQ(PasswordScore("abcdefg\xC3\xA9"), 2);
    // The control for the case above: the same length in letters but one class only, so the 2
    // there must come from counting two symbol bytes.
    EXPECT_EQ(PasswordScore("abcdefgh"), 1);
    // Only the two bytes of the letter, twice: four bytes, two distinct, pool 33.
    EXPECT_EQ(PasswordScore("\xC3\xA9\xC3\xA9"), 0);
}

TEST(PasswordScore, NulAndHighBytesCount)
{
    // The length has to be given, because a string built from the bare literal would end at the
    // NUL and hold only "ab".
    const std::string withNul("ab\0cd", 5);
    EXPECT_EQ(PasswordScore(withNul), 0);
    std::string allBytes;
    // The counter is an int because an 8-bit one could not reach 256 and the loop would not end.
    // Where char is signed, values from 128 up arrive as negative chars.
    for (int b = 0; b < 256; ++b) {
        allBytes.push_back(char(b));
    }
    EXPECT_EQ(PasswordScore(allBytes), 4);
}

using StrengthBar = ControlsTest;

TEST_F(StrengthBar, SegmentsLightUpInTheLevelColour)
{
    auto* bar = new TStrengthBar(&Form());
    // 290 pixels leave 200 for the bar and the rest for the gap and the label.
    bar->resize(290, bar->height());
    EXPECT_EQ(bar->height(), Scale(20));
    EXPECT_EQ(bar->Score(), -1);
    // Bar 200 wide: segments of 47 pixels, 4 apart.
    const int cy = bar->height() / 2;
    // The step is 47 + 4 = 51 and 23 is the middle of a segment, so segment 3 is sampled at 176,
    // inside its range 153 to 199.
    auto segmentColour = [&](int i) { return Rgb(PixelOf(*bar, 51 * i + 23, cy)); };

    struct Expectation {
        int Score;
        int Lit;
        TColor Colour;
    };
    // Scores 0 and 1 look the same on the bar, one segment in Danger, so only the label tells them
    // apart. Score -1 lights nothing.
    const std::vector<Expectation> table = {
        {-1, 0, Palette.Border}, {0, 1, Palette.Danger},  {1, 1, Palette.Danger},
        {2, 2, Palette.Warning}, {3, 3, Palette.Success}, {4, 4, Palette.Success},
    };
    for (const Expectation& row : table) {
        SCOPED_TRACE("score " + std::to_string(row.Score));
        bar->SetScore(row.Score);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(segmentColour(i), Rgb(i < row.Lit ? row.Colour : Palette.Border)) << "segment " << i;
        }
        // Between segments and above them lies the backdrop.
        EXPECT_PIXEL(*bar, 49, cy, Palette.Background);
        // 23 is the middle of the first segment, so this pins how thin the strip is: three pixels
        // above its centre line it has already ended.
        EXPECT_PIXEL(*bar, 23, cy - 3, Palette.Background);
        EXPECT_EQ(TStrengthBar::LevelColor(row.Score), row.Colour);
    }
}

TEST_F(StrengthBar, LabelsNameTheLevels)
{
    EXPECT_EQ(TStrengthBar::LevelLabel(-1), QString());
    EXPECT_EQ(TStrengthBar::LevelLabel(0), QStringLiteral("Very weak"));
    EXPECT_EQ(TStrengthBar::LevelLabel(1), QStringLiteral("Weak"));
    EXPECT_EQ(TStrengthBar::LevelLabel(2), QStringLiteral("Fair"));
    EXPECT_EQ(TStrengthBar::LevelLabel(3), QStringLiteral("Strong"));
    EXPECT_EQ(TStrengthBar::LevelLabel(4), QStringLiteral("Very strong"));
}

TEST_F(StrengthBar, GoingBackToNothingClearsTheLabelArea)
{
    auto* bar = new TStrengthBar(&Form());
    bar->resize(290, bar->height());
    // Starts ten pixels past the 200 pixel bar and runs to the right edge, 210 + 80 = 290, so
    // segment changes cannot affect the comparison.
    const QRect labelArea(210, 0, 80, bar->height());
    const QImage empty = bar->grab(labelArea).toImage();
    bar->SetScore(3);
    // Without this check the last comparison would also pass if no label were ever drawn.
    EXPECT_NE(bar->grab(labelArea).toImage(), empty);
    bar->SetScore(-1);
    EXPECT_EQ(bar->grab(labelArea).toImage(), empty);
}

}  // namespace
