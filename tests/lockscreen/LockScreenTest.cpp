/*
 * Drives the lock screen through its setters, buttons and key presses and checks its mode, layout,
 * messages, focus and submissions. The fixture makes a temporary folder with one vault file that
 * exists and one path that does not, because the screen chooses between unlocking and creating by
 * whether its file is there. Its submit handler only records, so the screen stays busy after a
 * submission until the test itself calls SetBusy(false) or Reset. Tests that check the keyboard
 * focus show and activate the window first; most others work on a screen that is not shown. File
 * dialogs are answered in advance, and the request the screen made is read back afterwards.
 */
#include "lockscreen/LockScreen.h"
#include "platform/FileChoice.h"

#include <QApplication>
#include <QFile>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// One recorded submission. The password is kept only as its length: tests never print secrets.
struct TSubmission {
    QString VaultFile;
    // The size of the secret string, so it counts stored bytes and not typed characters; the two
    // agree for the plain ASCII passwords submitted here.
    std::size_t PasswordBytes = 0;
    bool CreateMode = false;
    // This and the caption are read from the sender inside the handler, so they show what a real
    // handler would find at that moment, not the state after Submit has returned.
    bool BusyDuringCall = false;
    QString CaptionDuringCall;
};

class LockScreenTest : public ::testing::Test {
protected:
    // A failed ASSERT here is fatal for the fixture, so the test body does not run with half of it
    // set up.
    void SetUp() override
    {
        // Palette and scale are set before the screen is built, because the pixel measures and the
        // colour comparison in the tests hold for just this combination.
        LoadPalette(true);
        SetScaleDpiForTesting(96);
        ASSERT_TRUE(folder.isValid());
        existing = folder.filePath("existing.khw");
        QFile file(existing);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The content is not a real vault; the screen only needs the file to exist. It is flushed
        // when the QFile goes out of scope at the end of SetUp, before a test reads it back.
        file.write("KHWF");
        // Only a path: nothing creates this file, which is what puts the screen in create mode.
        missing = folder.filePath("new.khw");

        screen = std::make_unique<TLockScreen>();
        screen->resize(800, 700);
        // The handler keeps a pointer to the fixture. It deliberately leaves the busy state alone,
        // which lets the tests look at the screen in the middle of a submission.
        screen->OnSubmit = [this](TLockScreen& sender, const QString& vaultFile, const TSecretString& password,
                                  bool createMode) {
            submissions.push_back(
                {vaultFile, password.size(), createMode, sender.Busy(), sender.MainButton()->Caption()});
        };
    }

    void TearDown() override
    {
        // Members are destroyed in reverse order, so without this the screen would outlive
        // submissions, which its handler writes to. It also goes before the scale is changed under
        // it.
        screen.reset();
        SetScaleDpiForTesting(0);
    }

    // Needed before checks with hasFocus, which holds only in the active window. An ASSERT that
    // fails here leaves just this helper; the calling test still goes on.
    void ShowScreen()
    {
        screen->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(screen.get()));
        screen->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(screen.get()));
    }

    // The keys are sent straight to the edit inside the frame, so typing works whichever control
    // has the focus, and also while the window is not shown.
    static void Type(TInputFrame* box, const QString& text) { QTest::keyClicks(box->Edit(), text); }
    static void PressEnter(TInputFrame* box) { QTest::keyClick(box->Edit(), Qt::Key_Return); }

    // Removes the folder with everything in it when the fixture is destroyed.
    QTemporaryDir folder;
    QString existing;
    QString missing;
    std::unique_ptr<TLockScreen> screen;
    std::vector<TSubmission> submissions;
};

TEST_F(LockScreenTest, ModeFollowsTheFileAndLaysOutTheCard)
{
    struct TCase {
        bool exists;
        const char* title;
        const char* subtitle;
        const char* caption;
        int glyph;
        int cardHeight;
    };
    // Both cases run on the same screen, so the second also checks the change from unlocking to
    // creating. The create card is 474 - 398 = 76 taller, which makes room for the confirmation
    // and the strength bar.
    const TCase cases[] = {
        {true, "Welcome back", "Enter your master password to unlock.", "Unlock", glUnlock, 398},
        {false, "Create your vault", "Choose a strong master password (min. 10 characters).", "Create vault", glShield,
         474},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.title);
        const QString file = c.exists ? existing : missing;
        screen->SetVaultFile(file);
        EXPECT_EQ(screen->CreateMode(), !c.exists);
        EXPECT_EQ(screen->Hero()->Title(), c.title);
        EXPECT_EQ(screen->Hero()->Subtitle(), c.subtitle);
        EXPECT_EQ(screen->Hero()->Path(), file);
        EXPECT_EQ(screen->MainButton()->Caption(), c.caption);
        EXPECT_EQ(screen->MainButton()->Glyph(), c.glyph);
        // isVisibleTo tells whether the box would show if the screen did. The screen is not shown
        // in this test, so isVisible would be false in both modes.
        EXPECT_EQ(screen->ConfirmBox()->isVisibleTo(screen.get()), !c.exists);
        EXPECT_EQ(screen->StrengthBar()->isVisibleTo(screen.get()), !c.exists);
        // A subtitle too wide for one line wraps, and the hero grows by the lines it adds.
        const int extra = screen->Hero()->ExtraHeight();
        EXPECT_EQ(screen->Hero()->height(), 160 + extra);
        // Centred horizontally, raised 10 above the vertical centre.
        const int cardHeight = c.cardHeight + extra;
        // With no extra line the unlock card stands at (700 - 398) / 2 - 10 = 141 and the create
        // card at (700 - 474) / 2 - 10 = 103; both are at x = (800 - 400) / 2 = 200.
        EXPECT_EQ(screen->Card()->geometry(), QRect(200, (700 - cardHeight) / 2 - 10, 400, cardHeight));
        EXPECT_EQ(screen->PasswordBox()->geometry(), QRect(32, 200 + extra, 336, 44));
        // The two buttons and their gap fill the width of the password box: 164 + 8 + 164 = 336,
        // with 32 left free on each side of the 400 wide card.
        EXPECT_EQ(screen->OpenButton()->geometry().size(), QSize(164, 34));
        EXPECT_EQ(screen->NewButton()->x(), 32 + 164 + 8);
    }
    const int extra = screen->Hero()->ExtraHeight();
    // The loop ended with the create case, so these are the create mode's positions.
    EXPECT_EQ(screen->StrengthBar()->geometry(), QRect(34, 306 + extra, 334, 20));
    EXPECT_EQ(screen->MainButton()->geometry(), QRect(32, 358 + extra, 336, 46));
}

// The create mode's rule is shown whole: when it is wider than the card it wraps.
TEST_F(LockScreenTest, CreateModeSubtitleIsNeverCutShort)
{
    screen->SetVaultFile(missing);
    TLockHero* hero = screen->Hero();
    const QString subtitle = hero->Subtitle();
    const int extra = hero->ExtraHeight();
    const QFontMetrics metrics(ThemeFont(10, false, false));
    // Whether the text wraps depends on the font of the machine, so both outcomes are accepted: a
    // subtitle that fits must add no height, a wider one is measured below.
    if (TextWidthOf(subtitle, 10, false, false) <= hero->width()) {
        EXPECT_EQ(extra, 0);
        return;
    }
    EXPECT_GT(extra, 0);
    // The height of 1000 is only generous room, so that the width alone decides where the lines
    // break.
    const QRect needed = metrics.boundingRect(QRect(0, 0, hero->width(), 1000), Qt::TextWordWrap, subtitle);
    EXPECT_LE(needed.height(), 22 + extra);  // the subtitle's band, 116 to 138, grown by the extra
    EXPECT_LE(needed.width(), hero->width());

    // The unlock mode's one-line subtitle keeps the design layout.
    screen->SetVaultFile(existing);
    EXPECT_EQ(screen->Hero()->ExtraHeight(), 0);
    EXPECT_EQ(screen->PasswordBox()->y(), 200);
}

// When the vault file cannot be opened and its backup copy exists, the card offers that copy;
// choosing it makes the copy the file of the card, and no file is changed.
TEST_F(LockScreenTest, FailedOpenOffersTheBackupCopy)
{
    QFile backup(existing + ".bak");
    ASSERT_TRUE(backup.open(QIODevice::WriteOnly));
    backup.write("KHWF backup");
    // Closed here so that the content is on disk and the same object can be opened for reading at
    // the end.
    backup.close();
    QString reported = "This file is not a Keyhollow file.";
    // Replaces the recording handler with one that acts like a failed open: it ends the busy state
    // and reports an error.
    screen->OnSubmit = [&](TLockScreen& sender, const QString&, const TSecretString&, bool) {
        sender.SetBusy(false);
        sender.ShowError(reported);
    };
    screen->SetVaultFile(existing);
    ShowScreen();
    const int mainButtonTop = screen->MainButton()->y();

    // A validation message is no failed open: nothing is offered.
    screen->Submit();
    // isHidden tells whether the button itself was hidden, apart from the state of its parents.
    EXPECT_TRUE(screen->BackupButton()->isHidden());

    // Eight characters are enough here, as the minimum of ten applies only when a vault is
    // created.
    Type(screen->PasswordBox(), "password");
    screen->Submit();
    EXPECT_EQ(screen->ErrorLine()->Caption(), reported);
    ASSERT_FALSE(screen->BackupButton()->isHidden());
    EXPECT_EQ(screen->BackupButton()->Caption(), "Open the backup copy");
    // QRect::bottom() is the last row inside the rectangle, so one more is the first row below the
    // error line.
    EXPECT_EQ(screen->BackupButton()->y(), screen->ErrorLine()->geometry().bottom() + 1);
    // The offer pushes the controls below it down by 40, and the check after the click shows that
    // they move back once it is gone.
    EXPECT_EQ(screen->MainButton()->y(), mainButtonTop + 40);

    QTest::mouseClick(screen->BackupButton(), Qt::LeftButton);
    EXPECT_EQ(screen->VaultFile(), existing + ".bak");
    EXPECT_FALSE(screen->CreateMode());
    EXPECT_TRUE(screen->BackupButton()->isHidden());
    EXPECT_EQ(screen->MainButton()->y(), mainButtonTop);
    EXPECT_TRUE(screen->PasswordBox()->Edit()->hasFocus());
    // Both files are read back to show that taking the offer only changes the path and copies
    // nothing over the original.
    QFile original(existing);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    EXPECT_EQ(original.readAll(), QByteArray("KHWF"));
    ASSERT_TRUE(backup.open(QIODevice::ReadOnly));
    EXPECT_EQ(backup.readAll(), QByteArray("KHWF backup"));
    backup.close();

    // The copy has no copy of its own: a failure there offers nothing.
    Type(screen->PasswordBox(), "password");
    screen->Submit();
    EXPECT_TRUE(screen->BackupButton()->isHidden());
}

TEST_F(LockScreenTest, NoBackupCopyNoOffer)
{
    screen->OnSubmit = [](TLockScreen& sender, const QString&, const TSecretString&, bool) {
        sender.SetBusy(false);
        sender.ShowError("Wrong password.");
    };
    screen->SetVaultFile(existing);
    Type(screen->PasswordBox(), "password");
    screen->Submit();
    EXPECT_TRUE(screen->BackupButton()->isHidden());
}

TEST_F(LockScreenTest, SmallScreenKeepsTheCardSixteenFromTopAndLeft)
{
    screen->SetVaultFile(existing);
    screen->show();
    // The window is narrower than the 400 wide card. Centring would put it at (300 - 400) / 2 =
    // -50 and (300 - 398) / 2 - 10 = -59, so the lower limit of 16 must apply in both directions.
    screen->resize(300, 300);
    QCoreApplication::processEvents();
    EXPECT_EQ(screen->Card()->geometry(), QRect(16, 16, 400, 398));
}

TEST_F(LockScreenTest, LayoutScalesEachMeasureOnItsOwnAt144Dpi)
{
    // The scale is 144 / 96 = 1.5. A second screen is built after the change, so that its measures
    // are taken at the new scale from the start.
    SetScaleDpiForTesting(144);
    TLockScreen scaled;
    scaled.resize(1200, 1000);
    scaled.SetVaultFile(existing);
    // 45 + 255 + 81 = 381 for the error line, + 42 + 87 for the buttons, + 48 + 51 - 12.
    EXPECT_EQ(scaled.Card()->size(), QSize(600, 597));
    // The top is 381 + 42 + 87 = 510; the others are 32, 164 and 34 times 1.5, which gives 48, 246
    // and 51.
    EXPECT_EQ(scaled.OpenButton()->geometry(), QRect(48, 510, 246, 51));
}

TEST_F(LockScreenTest, ValidationMessagesStopTheSubmission)
{
    ShowScreen();
    screen->SetVaultFile(existing);
    screen->MainButton()->Click();
    EXPECT_EQ(screen->ErrorLine()->Caption(), "Please enter your master password.");
    EXPECT_TRUE(screen->PasswordBox()->Edit()->hasFocus());

    screen->SetVaultFile(missing);
    // Nine characters are one below the limit. The confirmation is the same, so only the length
    // rule can be the one that stops this submission.
    Type(screen->PasswordBox(), "123456789");
    Type(screen->ConfirmBox(), "123456789");
    screen->MainButton()->Click();
    EXPECT_EQ(screen->ErrorLine()->Caption(), "Use at least 10 characters.");
    // The rejected password is selected as a whole, so the next typing replaces it.
    EXPECT_EQ(screen->PasswordBox()->Edit()->selectedText(), "123456789");
    EXPECT_TRUE(screen->PasswordBox()->Edit()->hasFocus());

    // Ten code points made of multi-byte characters are long enough.
    screen->PasswordBox()->Clear();
    // Each of these letters takes two bytes in UTF-8, so the text is 10 code points but 20 bytes.
    // It passes the length rule and differs from the nine digits of the confirmation, which brings
    // up the next message.
    screen->PasswordBox()->Edit()->insert(QString::fromUtf8("ääääääääää"));
    screen->MainButton()->Click();
    EXPECT_EQ(screen->ErrorLine()->Caption(), "The passwords do not match.");
    EXPECT_TRUE(screen->ConfirmBox()->Edit()->hasFocus());
    EXPECT_EQ(screen->PasswordBox()->Text(), QString::fromUtf8("ääääääääää"));
    // None of the rejected attempts may reach the handler.
    EXPECT_TRUE(submissions.empty());
}

TEST_F(LockScreenTest, TypingInThePasswordBoxClearsTheErrorButTheConfirmationDoesNot)
{
    screen->SetVaultFile(missing);
    Type(screen->PasswordBox(), "short");
    screen->MainButton()->Click();
    ASSERT_FALSE(screen->ErrorLine()->Caption().isEmpty());
    Type(screen->ConfirmBox(), "x");
    EXPECT_FALSE(screen->ErrorLine()->Caption().isEmpty());
    Type(screen->PasswordBox(), "y");
    EXPECT_TRUE(screen->ErrorLine()->Caption().isEmpty());
    EXPECT_GE(screen->StrengthBar()->Score(), 0);

    // In unlock mode the strength bar is left alone.
    screen->SetVaultFile(existing);
    Type(screen->PasswordBox(), "Correct-Horse-42");
    // A score of -1 means that nothing was rated, while the check in create mode above expects at
    // least 0.
    EXPECT_EQ(screen->StrengthBar()->Score(), -1);
}

TEST_F(LockScreenTest, EnterMovesToTheConfirmationThenSubmitsBusy)
{
    ShowScreen();
    screen->SetVaultFile(missing);
    Type(screen->PasswordBox(), "long enough pw");
    // The first Enter only moves on, even though the password is already long enough.
    PressEnter(screen->PasswordBox());
    EXPECT_TRUE(submissions.empty());
    EXPECT_TRUE(screen->ConfirmBox()->Edit()->hasFocus());

    Type(screen->ConfirmBox(), "long enough pw");
    PressEnter(screen->ConfirmBox());
    ASSERT_EQ(submissions.size(), 1u);
    EXPECT_EQ(submissions[0].VaultFile, missing);
    // 4 + 1 + 6 + 1 + 2 = 14 characters, all ASCII and so one byte each.
    EXPECT_EQ(submissions[0].PasswordBytes, 14u);
    EXPECT_TRUE(submissions[0].CreateMode);
    // The screen turns busy and changes its caption before it calls the handler, so a handler that
    // takes long finds it already locked against input.
    EXPECT_TRUE(submissions[0].BusyDuringCall);
    EXPECT_EQ(submissions[0].CaptionDuringCall, "Creating...");

    // Still busy: a second Enter and the buttons do nothing.
    EXPECT_FALSE(screen->MainButton()->isEnabled());
    EXPECT_FALSE(screen->OpenButton()->isEnabled());
    EXPECT_FALSE(screen->NewButton()->isEnabled());
    // Sent directly to the box, so this checks that a busy screen ignores Enter and not merely
    // that its buttons are disabled.
    PressEnter(screen->PasswordBox());
    EXPECT_EQ(submissions.size(), 1u);

    screen->SetBusy(false);
    EXPECT_EQ(screen->MainButton()->Caption(), "Create vault");
    EXPECT_TRUE(screen->MainButton()->isEnabled());
}

TEST_F(LockScreenTest, UnlockModeSubmitsOnEnterAndResetClearsEverything)
{
    screen->SetVaultFile(existing);
    screen->PasswordBox()->SetRevealed(true);
    Type(screen->PasswordBox(), "anything");
    PressEnter(screen->PasswordBox());
    ASSERT_EQ(submissions.size(), 1u);
    EXPECT_FALSE(submissions[0].CreateMode);
    EXPECT_EQ(submissions[0].CaptionDuringCall, "Unlocking...");

    // The recording handler left the screen busy. With the error, the typed text and the revealed
    // password there are now four things for Reset to undo.
    screen->ShowError("Wrong password — or the file was modified.");
    screen->Reset();
    EXPECT_TRUE(screen->PasswordBox()->Text().isEmpty());
    EXPECT_FALSE(screen->PasswordBox()->Revealed());
    EXPECT_TRUE(screen->ErrorLine()->Caption().isEmpty());
    EXPECT_FALSE(screen->Busy());
    EXPECT_EQ(screen->MainButton()->Caption(), "Unlock");
}

TEST_F(LockScreenTest, OpenAnotherAndNewVaultFollowTheChosenFile)
{
    // Sets the answer to the next file dialog, so none opens. The request that the screen made is
    // kept and can be examined afterwards.
    SetNextFileChoiceForTesting(existing);
    screen->OpenAnother();
    EXPECT_EQ(screen->VaultFile(), existing);
    EXPECT_FALSE(screen->CreateMode());
    EXPECT_EQ(LastFileRequestForTesting().Title, "Open vault");
    EXPECT_EQ(LastFileRequestForTesting().Filter, "Keyhollow vault (*.khw);;All files (*)");
    EXPECT_TRUE(LastFileRequestForTesting().MustExist);

    SetNextFileChoiceForTesting(missing);
    screen->NewVault();
    EXPECT_EQ(screen->VaultFile(), missing);
    EXPECT_TRUE(screen->CreateMode());
    EXPECT_TRUE(screen->ErrorLine()->Caption().isEmpty());
    const TFileRequest& request = LastFileRequestForTesting();
    EXPECT_EQ(request.Title, "Create a new vault");
    EXPECT_EQ(request.Filter, "Keyhollow vault (*.khw)");
    EXPECT_EQ(request.DefaultSuffix, "khw");
    EXPECT_EQ(request.ProposedName, "vault.khw");
    // The dialog need not ask about overwriting, because the screen itself turns an existing file
    // into one to unlock, as the next step shows.
    EXPECT_FALSE(request.AskOverwrite);

    // An existing file chosen as a new vault is offered for unlocking instead.
    SetNextFileChoiceForTesting(existing);
    screen->NewVault();
    EXPECT_FALSE(screen->CreateMode());
    EXPECT_EQ(screen->ErrorLine()->Caption(), "That file already exists - unlock it instead.");

    // Cancelling changes nothing.
    Type(screen->PasswordBox(), "typed");
    // An empty choice stands for a cancelled dialog.
    SetNextFileChoiceForTesting(std::nullopt);
    screen->NewVault();
    EXPECT_EQ(screen->VaultFile(), existing);
    EXPECT_EQ(screen->PasswordBox()->Text(), "typed");
}

TEST_F(LockScreenTest, HeroEndsAVeryLongPathInAnEllipsis)
{
    // The path has 11 + 20 * 22 + 9 = 460 characters. No such file exists, so the screen is in
    // create mode and its subtitle may wrap.
    const QString longPath = "/home/user/" + QString("very-long-folder-name/").repeated(20) + "vault.khw";
    screen->SetVaultFile(longPath);
    const QFontMetrics metrics(ThemeFont(8, false, false));
    // An inset of 8 on the left and on the right.
    const int available = screen->Hero()->width() - 16;
    // If the path fitted there would be no ellipsis to look for, and the pixel checks below would
    // prove nothing.
    ASSERT_GT(metrics.horizontalAdvance(longPath), available);

    // The third line is drawn within the hero, and its right end is not bare background: the
    // ellipsis sits just inside the inset.
    const QImage image = screen->Hero()->grab().toImage();
    const TColor surface = Palette.Surface;
    bool inkNearRight = false;
    bool inkOutside = false;
    const int extra = screen->Hero()->ExtraHeight();  // a wrapped subtitle moves the path down
    // The 20 rows of the path line. Each pixel that differs from the plain surface colour counts
    // as ink, the softened edges of letters included.
    for (int y = 138 + extra; y < 158 + extra; ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const bool ink = FromQColor(image.pixelColor(x, y)) != surface;
            if (ink && (x < 8 || x >= image.width() - 8)) {
                inkOutside = true;
            }
            // The last 32 columns inside the inset. A path cut off much earlier would leave them
            // bare, and one drawn too far would put ink in the outer 8.
            if (ink && x >= image.width() - 40 && x < image.width() - 8) {
                inkNearRight = true;
            }
        }
    }
    EXPECT_TRUE(inkNearRight);
    EXPECT_FALSE(inkOutside);
    // Confirms with the same font and width that the right elision of Qt does end in the ellipsis
    // character, U+2026.
    const QString elided = metrics.elidedText(longPath, Qt::ElideRight, available);
    EXPECT_TRUE(elided.endsWith(QChar(0x2026)));
}

}  // namespace
