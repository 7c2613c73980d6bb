// The main window's parts on their own, with no window and no vault: the status line, the
// clipboard guard and the auto-lock. Their clock is the test's.
#include "controls/ToastBar.h"
#include "mainwindow/AutoLock.h"
#include "mainwindow/ClipboardGuard.h"
#include "mainwindow/StatusLine.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <vector>

namespace {

// Builds the three parts around one adjustable clock, so a test can move time forward without
// waiting. The clipboard is shared by the whole application, so it is emptied before and after
// each test to keep text from leaking between them.
class StatusPartsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QGuiApplication::clipboard()->clear();
        status.SetClockForTesting([this] { return now; });
        status.Summary = [this] { return summary; };
    }
    void TearDown() override { QGuiApplication::clipboard()->clear(); }

    // Advances the clock and runs one tick of the status timer, as the window does.
    void Tick(std::uint64_t milliseconds)
    {
        // Only one part is ticked: while a countdown is pending the status line gets no tick, so a
        // message cannot expire and bring the summary back over the countdown.
        now += milliseconds;
        if (clipboard.Pending()) {
            clipboard.Tick();
        } else {
            status.Tick();
        }
    }

    std::uint64_t now = 1000000;
    QString summary = "2 items";
    // The order matters: each part is passed to the constructor of the next, and members are built
    // in the order of declaration.
    TToastBar strip;
    TStatusLine status{strip};
    TClipboardGuard clipboard{status};
};

TEST_F(StatusPartsTest, AMessageGivesWayToTheSummaryAfterItsTime)
{
    status.ShowSummary();
    EXPECT_EQ(strip.Message(), "2 items");
    EXPECT_EQ(status.RestoreAt(), 0u);

    status.ShowMessage("Changes saved", tkSuccess);
    EXPECT_EQ(strip.Message(), "Changes saved");
    EXPECT_EQ(strip.Kind(), tkSuccess);
    EXPECT_EQ(status.RestoreAt(), now + StatusMessageDuration);
    Tick(StatusMessageDuration);  // not yet: the summary returns once the time has passed
    EXPECT_EQ(strip.Message(), "Changes saved");
    Tick(1);
    EXPECT_EQ(strip.Message(), "2 items");
    EXPECT_EQ(status.RestoreAt(), 0u);

    summary.clear();  // no vault open: the strip stays as it is
    status.ShowMessage("Locked", tkNeutral);
    Tick(StatusMessageDuration + 1);
    EXPECT_EQ(strip.Message(), "Locked");
}

TEST_F(StatusPartsTest, CopyCountsDownWithAShrinkingBarThenClearsTheClipboard)
{
    clipboard.Copy("gh-secret", "Password");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "gh-secret");
    EXPECT_EQ(QGuiApplication::clipboard()->mimeData()->data("x-kde-passwordManagerHint"), QByteArray("secret"));
    EXPECT_TRUE(clipboard.Pending());
    EXPECT_EQ(clipboard.Deadline(), now + ClipboardCountdown);
    EXPECT_TRUE(clipboard.Digest() == SHA256OfString("gh-secret"));
    EXPECT_EQ(strip.Message(), QString::fromUtf8("Copied — clipboard clears in 20 s"));
    EXPECT_FLOAT_EQ(strip.Progress(), 1.0f);

    // Messages wait while the countdown holds the strip.
    status.ShowMessage("Changes saved", tkSuccess);
    // 5500 ms into the 20 000 ms countdown, 14 500 ms remain: the text shows 14.5 s as 15 s, and
    // the bar stands at 14500 / 20000 = 0.725.
    Tick(5500);
    EXPECT_EQ(strip.Message(), QString::fromUtf8("Copied — clipboard clears in 15 s"));
    EXPECT_NEAR(strip.Progress(), 0.725f, 1e-6);

    // Lands exactly on the deadline. The countdown ends at that very moment, while a status
    // message still shows at its RestoreAt and gives way only after it.
    Tick(ClipboardCountdown - 5500);
    EXPECT_FALSE(clipboard.Pending());
    EXPECT_TRUE(QGuiApplication::clipboard()->text().isEmpty());
    EXPECT_EQ(strip.Message(), "Clipboard cleared");
    EXPECT_LT(strip.Progress(), 0.0f);
    EXPECT_EQ(status.RestoreAt(), now + ClipboardClearedDuration);
    EXPECT_TRUE(clipboard.Digest() == TSHA256Digest{});
    Tick(ClipboardClearedDuration + 1);
    EXPECT_EQ(strip.Message(), "2 items");
}

TEST_F(StatusPartsTest, TextCopiedElsewhereMeanwhileStaysAndEmptyFieldsOnlyReport)
{
    clipboard.Copy("gh-secret", "Password");
    QGuiApplication::clipboard()->setText("copied by another program");
    // Clear removes only the text that Copy put there; anything copied since then belongs to the
    // user and must survive.
    clipboard.Clear();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "copied by another program");

    // An empty value starts no countdown and leaves the clipboard untouched; only the label is
    // used, for the report.
    clipboard.Copy("", "Username");
    EXPECT_FALSE(clipboard.Pending());
    EXPECT_EQ(strip.Message(), "Username is empty");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "copied by another program");
}

class AutoLockTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        autoLock.MayLockNow = [this] { return mayLock; };
        autoLock.OnLock = [this](TLockTrigger trigger) { locks.push_back(trigger); };
    }

    QObject owner;
    // 100 000 ms is far longer than a test runs, so the timer does not expire by itself and the
    // tests call Timeout directly instead.
    TAutoLock autoLock{&owner, 100000};
    bool mayLock = true;
    std::vector<TLockTrigger> locks;
};

TEST_F(AutoLockTest, ExpiryLocksOnlyWhenAllowedElseWaitsAFullPeriod)
{
    autoLock.Start();
    EXPECT_EQ(autoLock.Timer()->timerType(), Qt::PreciseTimer);
    mayLock = false;
    autoLock.Timeout();
    EXPECT_TRUE(locks.empty());
    // A refused expiry must leave the timer running, or nothing would try to lock again: input
    // does not start a stopped timer.
    EXPECT_TRUE(autoLock.Running());

    mayLock = true;
    autoLock.Timeout();
    EXPECT_EQ(locks, std::vector<TLockTrigger>{TLockTrigger::ltIdle});
    EXPECT_FALSE(autoLock.Running());
}

TEST_F(AutoLockTest, OtherTriggersLockAtOnceWhenAllowedAndAreDroppedOtherwise)
{
    mayLock = false;
    EXPECT_FALSE(autoLock.Request(TLockTrigger::ltMinimised));
    mayLock = true;
    EXPECT_TRUE(autoLock.Request(TLockTrigger::ltMinimised));
    EXPECT_EQ(locks, std::vector<TLockTrigger>{TLockTrigger::ltMinimised});
}

TEST_F(AutoLockTest, InputAnywhereRestartsTheFullPeriod)
{
    autoLock.Start();
    QTest::qWait(60);
    // Proves that time was used up first; without it the check after the key press could pass with
    // no restart at all. After 60 ms about 99 940 ms remain, and the bound of 99 960 leaves 20 ms
    // of slack.
    ASSERT_LT(autoLock.Timer()->remainingTime(), 100000 - 40);
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
    QCoreApplication::sendEvent(&owner, &key);
    EXPECT_GT(autoLock.Timer()->remainingTime(), 100000 - 40);

    autoLock.Stop();
    QCoreApplication::sendEvent(&owner, &key);
    EXPECT_FALSE(autoLock.Running());  // input never starts a stopped timer
}

}  // namespace
