// TOtpCard and THistoryCard on their own: a link that does not read, the ring and the next code
// around the boundary, the wiping on Clear; the history card's header, sizes, rows and folding.
#include "ControlsTestSupport.h"

#include "controls/HistoryCard.h"
#include "controls/OtpCard.h"

#include <QTimer>

namespace {

using CodeAndHistoryCards = ControlsTest;

const char* const Link = "otpauth://totp/RFC?secret=GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ&digits=8";

// The length is passed along explicitly. The result is an ordinary QString, which makes comparing
// and printing easy.
QString Text(const TSecretString& text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

}  // namespace

TEST_F(CodeAndHistoryCards, ALinkThatDoesNotReadShowsTheDashAndDoesNotTick)
{
    auto* card = new TOtpCard(&Form());
    // Three ways to fail: no link at all, the counter-based hotp kind in place of totp, and a
    // secret with the digit 1, which Base32 does not use.
    for (const char* link : {"", "otpauth://hotp/X?secret=JBFHX9CSUMMI2IFV", "otpauth://totp/X?secret=1"}) {
        card->SetLink(link);
        EXPECT_FALSE(card->HasCode()) << link;
        EXPECT_TRUE(card->Value().empty()) << link;
        EXPECT_TRUE(card->CurrentCode().empty()) << link;
        EXPECT_EQ(card->SecondsLeft(), 0) << link;
        EXPECT_FALSE(card->Timer()->isActive()) << link;
    }
    EXPECT_EQ(card->LabelText, QStringLiteral("ONE-TIME CODE"));
    EXPECT_TRUE(card->Mono);
}

TEST_F(CodeAndHistoryCards, TheNextCodeShowsInTheLastFiveSecondsOnly)
{
    auto* card = new TOtpCard(&Form());
    std::int64_t now = 0;
    // The card reads the time in milliseconds through this reference, so assigning to now moves
    // its clock. Tick is then called by hand and no test has to wait.
    card->SetClockForTesting([&now] { return now; });
    const struct {
        std::int64_t Ms;
        int SecondsLeft;
        bool Next;
    } steps[] = {
        {1111111080000, 30, false}, {1111111104999, 6, false},  {1111111105000, 5, true},
        {1111111109999, 1, true},   {1111111110000, 30, false},
    };
    card->SetLink(Link);
    for (const auto& step : steps) {
        now = step.Ms;
        card->Tick();
        EXPECT_EQ(card->SecondsLeft(), step.SecondsLeft) << step.Ms;
        EXPECT_EQ(!card->NextCode().empty(), step.Next) << step.Ms;
        EXPECT_GT(card->RingFraction(), 0.0f);
        EXPECT_LE(card->RingFraction(), 1.0f);
    }
    // Back into the last second of the earlier period, where both codes are present. Eight digits
    // are shown as two groups of four.
    now = 1111111109000;
    card->Tick();
    EXPECT_EQ(Text(card->Value()), QStringLiteral("0708 1804"));
    EXPECT_EQ(Text(card->NextCode()), QStringLiteral("1405 0471"));

    card->Clear();
    EXPECT_FALSE(card->HasCode());
    EXPECT_TRUE(card->Value().empty());
    EXPECT_TRUE(card->NextCode().empty());
    EXPECT_FALSE(card->Timer()->isActive());
}

TEST_F(CodeAndHistoryCards, TheHistoryCardCountsFoldsAndGrowsWithItsRows)
{
    auto* card = new THistoryCard(&Form());
    card->resize(480, card->height());
    EXPECT_EQ(card->HeaderText(), QStringLiteral("Password history (0)"));
    card->SetLines({{QStringLiteral("1 Mar 2026, 09:00"), "newer"}, {QStringLiteral("2 Feb 2026, 10:30"), "older"}});
    EXPECT_EQ(card->HeaderText(), QStringLiteral("Password history (2)"));
    EXPECT_FALSE(card->IsOpen());
    // A folded card is just its header, however many lines it holds.
    EXPECT_EQ(card->height(), 56);

    int changes = 0;
    card->OnOpenChanged = [&changes] { ++changes; };
    card->Toggle();
    EXPECT_TRUE(card->IsOpen());
    EXPECT_EQ(changes, 1);
    // Header 56, gap 4, two rows of 44 and 8 below make 156. The minimum counts a single row and
    // comes to 112.
    EXPECT_EQ(card->OpenHeight(), 56 + 4 + 2 * 44 + 8);
    EXPECT_EQ(card->OpenMinimumHeight(), 56 + 4 + 44 + 8);
    EXPECT_EQ(card->sizeHint().height(), card->OpenHeight());
    ASSERT_EQ(card->Count(), 2);
    EXPECT_EQ(card->Rows()[1]->Date(), QStringLiteral("2 Feb 2026, 10:30"));
    EXPECT_TRUE(card->Rows()[1]->Password() == "older");

    int copied = -1;
    card->OnCopy = [&copied](int row) { copied = row; };
    // The handler gets the index of the row whose button was clicked, here the older password.
    card->Rows()[1]->CopyButton()->Click();
    EXPECT_EQ(copied, 1);

    // New lines fold the card and start masked.
    card->Rows()[0]->ToggleReveal();
    card->SetLines({{QStringLiteral("3 Mar 2026, 08:00"), "x"}});
    EXPECT_FALSE(card->IsOpen());
    EXPECT_EQ(card->HeaderText(), QStringLiteral("Password history (1)"));
    EXPECT_FALSE(card->Rows()[0]->Revealed());
    card->Clear();
    EXPECT_EQ(card->Count(), 0);
}
