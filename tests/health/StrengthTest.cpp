// The strength estimate's levels as the health unit names them. The scores themselves are
// checked with the strength bar that shows them (tests/controls/StrengthTests.cpp).
#include "HealthTestSupport.h"

namespace {

TEST(StrengthLabel, NamesTheFiveLevelsAndNothingElse)
{
    const std::vector<std::pair<int, std::string_view>> table = {
        {-2, ""}, {-1, ""}, {0, "Very weak"}, {1, "Weak"}, {2, "Fair"}, {3, "Strong"}, {4, "Very strong"}, {5, ""},
    };
    for (const auto& [score, label] : table) {
        EXPECT_EQ(StrengthLabel(score), label) << "score " << score;
    }
    EXPECT_EQ(StrengthLabel(FairScore), "Fair");
}

TEST(StrengthLabel, WeakEndsJustBelowFair)
{
    // Test data, not secrets: 42.3 bits (score 1) and 52.6 bits (score 2).
    EXPECT_LT(PasswordScore("abcdefghi"), FairScore);
    EXPECT_EQ(PasswordScore("Ab1!Cd2?"), FairScore);
}

}  // namespace
