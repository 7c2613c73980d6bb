// Copying to the clipboard through the real main window: the countdown in the status strip, the
// clearing only while the clipboard still holds the copy, a second copy, empty fields, and the
// clean-up when the window closes. The window's clock is moved by the test; nothing sleeps.
#include "MainWindowHarness.h"

#include "controls/FieldCard.h"
#include "controls/ModernControls.h"
#include "controls/ToastBar.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>

#include <cmath>

namespace {

// GitHub has no website, which the test of empty fields needs; Mail has one, for the second copy.
const std::vector<TEntrySpec> Entries = {
    {"GitHub", "octo", "gh-secret", "", "Work"},
    {"Mail", "me@example.org", "mail-secret", "https://mail.example", ""},
};

QString ClipboardText()
{
    return QGuiApplication::clipboard()->text();
}

QString Countdown(int seconds)
{
    return QString::fromUtf8("Copied — clipboard clears in %1 s").arg(seconds);
}

// The strip returns to this line when no message is left to show. The 2 is the size of Entries, so
// a change there changes this text too.
const QString Summary =
    QString::fromUtf8("2 items  ·  not backed up yet (Vault settings > Back up vault)  ·  auto-lock after 5 min");

}  // namespace

class ClipboardTest : public MainWindowHarness {
protected:
    // Digests are compared as hex text, so that a failing check prints something readable.
    static std::string Hex(const TSHA256Digest& digest) { return BytesToHex(digest); }
};

TEST_F(ClipboardTest, CopiedPasswordCountsDownWithAShrinkingBarAndIsCleared)
{
    OpenVaultWith(Entries);
    SelectTitle("GitHub");
    PressKey(Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);

    EXPECT_EQ(ClipboardText(), "gh-secret");
    // The clipboard owns this object, so it is read at once, before anything else is copied. The
    // hint is what KDE's clipboard history looks for to leave a password out.
    const QMimeData* copy = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->data("x-kde-passwordManagerHint"), QByteArray("secret"));
    EXPECT_TRUE(copy->hasText());
    // Only the digest of the copy is kept.
    EXPECT_TRUE(form->Clipboard().Pending());
    EXPECT_EQ(Hex(form->Clipboard().Digest()), Hex(SHA256OfString("gh-secret")));
    // The clock counts in milliseconds, so the copy lives for 20 s from the moment of copying.
    EXPECT_EQ(form->Clipboard().Deadline(), now + 20000);
    EXPECT_EQ(form->View()->StatusStrip()->Message(), Countdown(20));
    EXPECT_EQ(form->View()->StatusStrip()->Kind(), tkSuccess);
    EXPECT_FLOAT_EQ(form->View()->StatusStrip()->Progress(), 1.0f);

    // Whole seconds rounded up, the bar the remaining fraction; other messages wait.
    const struct {
        // Step is added to the clock, not counted from the copy. The steps add up to 200, 1000,
        // 1001, 10001, 18999, 19000 and 19999 ms. At 10001 ms there are 9999 ms left: that shows
        // as 10 s, and the bar stands at 9999 / 20000 = 0.49995.
        std::uint64_t Step;
        int Seconds;
        float Progress;
    } steps[] = {{200, 20, 0.99f},    {800, 19, 0.95f}, {1, 19, 0.94995f}, {9000, 10, 0.49995f},
                 {8998, 2, 0.05005f}, {1, 1, 0.05f},    {999, 1, 0.00005f}};
    for (const auto& step : steps) {
        Tick(step.Step);
        EXPECT_EQ(form->View()->StatusStrip()->Message(), Countdown(step.Seconds));
        EXPECT_NEAR(form->View()->StatusStrip()->Progress(), step.Progress, 1e-6);
        // Tries to push the countdown aside after each check. If it got through, the check after
        // the loop, which runs without another tick, would find this text.
        form->ShowStatus("interrupting", tkNeutral);
    }
    EXPECT_EQ(form->View()->StatusStrip()->Message(), Countdown(1));
    EXPECT_EQ(ClipboardText(), "gh-secret");

    Tick(1);  // 20000 ms after the copy
    EXPECT_TRUE(ClipboardText().isEmpty());
    EXPECT_FALSE(form->Clipboard().Pending());
    // The digest is wiped along with the copy: 32 zero bytes give 64 zeros in hex.
    EXPECT_EQ(Hex(form->Clipboard().Digest()), std::string(64, '0'));
    EXPECT_EQ(form->View()->StatusStrip()->Message(), "Clipboard cleared");
    EXPECT_EQ(form->View()->StatusStrip()->Kind(), tkNeutral);
    // A negative progress means that no bar is drawn, unlike 0, which is an empty one.
    EXPECT_LT(form->View()->StatusStrip()->Progress(), 0.0f);
    EXPECT_EQ(form->StatusRestoreAt(), now + 2500);

    // At exactly 2500 ms the message still stands; the summary comes back with a later tick.
    Tick(2500);
    EXPECT_EQ(form->View()->StatusStrip()->Message(), "Clipboard cleared");
    Tick(200);
    EXPECT_EQ(form->View()->StatusStrip()->Message(), Summary);
}

TEST_F(ClipboardTest, TextCopiedElsewhereMeanwhileIsLeftOnTheClipboard)
{
    OpenVaultWith(Entries);
    SelectTitle("Mail");
    form->View()->Details()->PasswordCard()->Actions().front()->Click();
    ASSERT_EQ(ClipboardText(), "mail-secret");

    Tick(5000);
    QGuiApplication::clipboard()->setText("copied in another program");
    // 5000 + 15000 ms reach the deadline of the first copy. The pending state ends and the usual
    // message comes, though the other program's text stays where it is.
    Tick(15000);

    EXPECT_EQ(ClipboardText(), "copied in another program");
    EXPECT_FALSE(form->Clipboard().Pending());
    EXPECT_EQ(form->View()->StatusStrip()->Message(), "Clipboard cleared");
}

TEST_F(ClipboardTest, SecondCopyReplacesTheDigestAndRestartsTheCountdown)
{
    OpenVaultWith(Entries);
    SelectTitle("Mail");
    PressKey(Qt::Key_B, Qt::ControlModifier);
    ASSERT_EQ(ClipboardText(), "me@example.org");

    Tick(10000);
    EXPECT_EQ(form->View()->StatusStrip()->Message(), Countdown(10));
    // The second copy comes at 10 s, so the deadline moves from 20 s to 30 s after the first one.
    form->View()->Details()->WebsiteCard()->Actions().front()->Click();
    EXPECT_EQ(ClipboardText(), "https://mail.example");
    EXPECT_EQ(Hex(form->Clipboard().Digest()), Hex(SHA256OfString("https://mail.example")));
    EXPECT_EQ(form->View()->StatusStrip()->Message(), Countdown(20));

    // The first deadline passes here and must do nothing; had it stayed in force, the website
    // address would be gone.
    Tick(10000);  // 20 s after the first copy
    EXPECT_EQ(ClipboardText(), "https://mail.example");
    EXPECT_EQ(form->View()->StatusStrip()->Message(), Countdown(10));
    Tick(10000);
    EXPECT_TRUE(ClipboardText().isEmpty());
    EXPECT_EQ(form->View()->StatusStrip()->Message(), "Clipboard cleared");
}

TEST_F(ClipboardTest, EmptyFieldIsReportedOnlyWhileNoCountdownRuns)
{
    OpenVaultWith(Entries);
    SelectTitle("GitHub");
    QGuiApplication::clipboard()->setText("kept");

    // The website of GitHub is empty. Copying it must not replace "kept" with an empty text, nor
    // start a countdown.
    form->View()->Details()->WebsiteCard()->Actions().front()->Click();
    EXPECT_EQ(form->View()->StatusStrip()->Message(), "Website is empty");
    EXPECT_EQ(form->View()->StatusStrip()->Kind(), tkNeutral);
    EXPECT_EQ(ClipboardText(), "kept");
    EXPECT_FALSE(form->Clipboard().Pending());

    form->View()->Details()->UsernameCard()->Actions().front()->Click();
    Tick(4000);
    const std::uint64_t deadline = form->Clipboard().Deadline();
    // 4 s of the 20 have passed. The empty field now neither shows its message nor moves the
    // deadline, so the strip goes on with 16 s and the user name stays copied.
    form->View()->Details()->WebsiteCard()->Actions().front()->Click();
    EXPECT_EQ(form->View()->StatusStrip()->Message(), Countdown(16));
    EXPECT_EQ(form->Clipboard().Deadline(), deadline);
    EXPECT_EQ(ClipboardText(), "octo");
}

TEST_F(ClipboardTest, LockingClosingOrDestroyingTheWindowClearsAPendingCopy)
{
    OpenVaultWith(Entries);
    SelectTitle("GitHub");
    PressKey(Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    // Locking must clear the copy at once, without waiting for the deadline: the clock does not
    // move in this test.
    PressKey(Qt::Key_L, Qt::ControlModifier);
    EXPECT_FALSE(form->Vault().IsOpen());
    EXPECT_TRUE(ClipboardText().isEmpty());
    EXPECT_FALSE(form->Clipboard().Pending());
    // Drops the locked window, so that the next part starts with a new one.
    form.reset();

    OpenVaultWith(Entries);
    SelectTitle("GitHub");
    PressKey(Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_EQ(ClipboardText(), "gh-secret");
    form->close();
    EXPECT_TRUE(ClipboardText().isEmpty());
    EXPECT_FALSE(form->Clipboard().Pending());
    EXPECT_FALSE(form->Vault().IsOpen());
    form.reset();

    OpenVaultWith(Entries);
    SelectTitle("GitHub");
    PressKey(Qt::Key_B, Qt::ControlModifier);
    ASSERT_EQ(ClipboardText(), "octo");
    // Destroyed without being closed or locked first, so the clean-up cannot rest on the close
    // event alone.
    form.reset();
    EXPECT_TRUE(ClipboardText().isEmpty());

    // Nothing pending: the clipboard is not touched.
    OpenVaultWith(Entries);
    QGuiApplication::clipboard()->setText("unrelated");
    form->close();
    EXPECT_EQ(ClipboardText(), "unrelated");
}

TEST_F(ClipboardTest, ShortcutsNeedExactModifiersAndAnOpenVault)
{
    OpenVaultWith(Entries);
    SelectTitle("GitHub");

    // Ctrl+C without Shift is the search box's own copy.
    form->View()->SearchBox()->SetText("plain text");
    form->View()->SearchBox()->FocusEditor();
    // The text has to be selected, or the editor's own Ctrl+C would have nothing to copy.
    form->View()->SearchBox()->Edit()->selectAll();
    PressKey(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(ClipboardText(), "plain text");
    EXPECT_FALSE(form->Clipboard().Pending());

    // Extra modifiers make no shortcut.
    form->View()->SearchBox()->Clear();
    PressKey(Qt::Key_N, Qt::ControlModifier | Qt::AltModifier);
    // Ctrl+B alone copies the user name and Ctrl+Shift+C the password. Were the extra modifiers
    // ignored, one of these lines would leave a copy pending.
    PressKey(Qt::Key_B, Qt::ControlModifier | Qt::ShiftModifier);
    PressKey(Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    EXPECT_TRUE(AllDialogsCame());
    EXPECT_FALSE(form->Clipboard().Pending());

    // Ctrl+F focuses and selects the search box.
    form->View()->SearchBox()->SetText("git");
    // Moves the focus away from the search box first, so that the check below proves that Ctrl+F
    // brought it back.
    form->View()->EntryList()->setFocus();
    PressKey(Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(form->View()->SearchBox()->Edit()->hasFocus());
    EXPECT_EQ(form->View()->SearchBox()->Edit()->selectedText(), "git");

    // On the lock screen nothing works, not even Ctrl+Q.
    PressKey(Qt::Key_L, Qt::ControlModifier);
    ASSERT_FALSE(form->Vault().IsOpen());
    // Ctrl+Q is in the list because it does close the window while the vault is open; here the
    // window must stay visible.
    for (const Qt::Key key : {Qt::Key_N, Qt::Key_E, Qt::Key_B, Qt::Key_U, Qt::Key_Q}) {
        PressKey(key, Qt::ControlModifier);
    }
    PressKey(Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(AllDialogsCame());
    EXPECT_FALSE(form->Clipboard().Pending());
}

TEST_F(ClipboardTest, CtrlQClosesTheWindow)
{
    OpenVaultWith(Entries);
    PressKey(Qt::Key_Q, Qt::ControlModifier);
    EXPECT_FALSE(form->isVisible());
    // Leaving by the shortcut closes the vault too, as closing the window does.
    EXPECT_FALSE(form->Vault().IsOpen());
}
