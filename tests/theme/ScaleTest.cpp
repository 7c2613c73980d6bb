// Design pixels to device pixels.
#include "TestSupport.h"

namespace {

TEST_F(ThemeTest, ScaleRoundsHalvesAwayFromZero)
{
    struct TCase {
        int dpi;
        int design;
        int expected;
    };
    const TCase cases[] = {
        {96, 10, 10},    {96, 0, 0},  {120, 10, 13}, {120, 9, 11}, {120, -10, -13},
        {144, 110, 165}, {144, 1, 2}, {144, 3, 5},   {192, 7, 14},
    };
    for (const TCase& c : cases) {
        SetScaleDpiForTesting(c.dpi);
        EXPECT_EQ(ScreenDpi(), c.dpi);
        EXPECT_EQ(Scale(c.design), c.expected) << c.design << " at " << c.dpi << " dpi";
    }
}

TEST_F(ThemeTest, ScaleFollowsTheScreenWithoutOverride)
{
    SetScaleDpiForTesting(0);
    // The offscreen platform reports Qt's default of 96 dots per inch.
    EXPECT_EQ(ScreenDpi(), 96);
    EXPECT_EQ(Scale(38), 38);
}

}  // namespace
