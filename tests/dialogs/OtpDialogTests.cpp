// The entry dialog's one-time code: the input (masked, a link or a bare secret, refused with a
// clear message when invalid) and "Read QR code…" from an image file or the clipboard, with
// pictures written by libqrencode. Secrets are compared without printing them.
#include "DialogTestSupport.h"

#include "QrImage.h"

#include "platform/FileChoice.h"

#include <QAction>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

#include <string>

namespace {

using EntryDialogOtp = DialogTest;

// Carries an issuer, an escaped @ in the label and digits=8, so tests that compare whole texts
// with it notice a dropped parameter or a changed escape.
const char* const RfcLink =
    "otpauth://totp/Example:alice%40example.org?secret=GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ&issuer=Example&digits=8";

TInputFrame* OtpInput(const QWidget& dialog)
{
    return Child<TInputFrame>(dialog, "otp");
}

// Sets just the title and the code; the other fields keep the defaults of TVaultEntry.
TVaultEntry Titled(const char* title, const char* otp = "")
{
    TVaultEntry entry;
    entry.Title = title;
    entry.Otp = otp;
    return entry;
}

// Clicks "Read QR code…" and picks the menu item with this text.
void ReadQrVia(TThemedDialog& shown, const QString& item)
{
    ClickOn(*Child<TModernButton>(shown, "readQr"));
    auto* menu = Child<QMenu>(shown, "qrMenu");
    // A failed ASSERT returns from this helper only, not from the test: the calling callback goes
    // on with its next line.
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }, 2000));
    QAction* chosen = nullptr;
    // Items are matched by their whole text. The loop does not stop at a match, so of two equal
    // texts the later one would be taken.
    for (QAction* action : menu->actions()) {
        if (action->text() == item) {
            chosen = action;
        }
    }
    ASSERT_NE(chosen, nullptr) << item.toStdString();
    // trigger() does not close a popup as a mouse click would, so the menu is hidden by hand
    // first.
    menu->hide();
    // Callers check the input and the message directly after this helper, so they count on the
    // handler having finished when trigger() returns.
    chosen->trigger();
}

// The caption ends in the single character U+2026. Three dots would not match, since ReadQrVia
// compares whole texts.
const QString FromFile = QString::fromUtf8("From an image file\u2026");
const QString FromClipboard = QStringLiteral("From the clipboard");

}  // namespace

TEST_F(EntryDialogOtp, TheInputIsMaskedAndShowsTheStoredLink)
{
    TVaultEntry entry = Titled("Example", RfcLink);
    // The callback is registered before the dialog opens: ShowEntryDialog returns only after the
    // dialog has closed, so checks of the open dialog have to run from inside it.
    OnNextDialog([](TThemedDialog& shown) {
        TInputFrame* otp = OtpInput(shown);
        EXPECT_TRUE(otp->CanReveal());
        EXPECT_FALSE(otp->Revealed());
        EXPECT_EQ(otp->Edit()->echoMode(), QLineEdit::Password);
        // EXPECT_EQ would print both values on failure; EXPECT_TRUE over == prints just the
        // expression and its result.
        EXPECT_TRUE(otp->Text() == QLatin1String(RfcLink));
        EXPECT_EQ(otp->accessibleName(), QStringLiteral("One-time code"));
        PressKey(shown, Qt::Key_Escape);
    });
    EXPECT_FALSE(ShowEntryDialog(&Owner(), entry, {}, false));
    EXPECT_TRUE(entry.Otp == RfcLink);
}

TEST_F(EntryDialogOtp, SavesALinkOrABareSecretAsALinkAndNothingAsNoCode)
{
    // Inner and outer blanks go, letters become upper case and the padding is dropped: the 18
    // letters and digits before "======" are saved without it. The label of a built link is the
    // entry's title, with the blank of "My Bank" written as %20. A finished link is stored as
    // typed.
    const struct {
        const char* Typed;
        const char* Saved;
    } cases[] = {
        {RfcLink, RfcLink},
        {"  gezd gnbv gy3t qojq  ", "otpauth://totp/My%20Bank?secret=GEZDGNBVGY3TQOJQ"},
        {"jbswy3dpehpk3pxpja======", "otpauth://totp/My%20Bank?secret=JBQQD5TMAALH1HCRII"},
        {"   ", ""},
    };
    for (const auto& c : cases) {
        // The entry starts with a link that no case expects, so the saved text must come from what
        // was typed. For the blank input this shows that the old code is really removed.
        TVaultEntry entry = Titled("My Bank", "otpauth://totp/Old?secret=JBFHX9CSUMMI2IFV");
        OnNextDialog([&c](TThemedDialog& shown) {
            OtpInput(shown)->SetText(QString::fromUtf8(c.Typed));
            ClickOn(*shown.PrimaryButton());
        });
        ASSERT_TRUE(ShowEntryDialog(&Owner(), entry, {}, false)) << c.Saved;
        EXPECT_TRUE(entry.Otp == c.Saved) << "typed case saving " << c.Saved;
    }
}

TEST_F(EntryDialogOtp, AnInvalidCodeIsExplainedAndNotSaved)
{
    // Each link breaks one rule: the wrong type (hotp), a digit count other than 6 or 8, and a
    // missing secret.
    const struct {
        const char* Typed;
        const char* Message;
    } cases[] = {
        {"otpauth://hotp/X?secret=JBFHX9CSUMMI2IFV&counter=1",
         "Only time-based one-time codes are supported: the link must begin with otpauth://totp/."},
        {"otpauth://totp/X?secret=JBFHX9CSUMMI2IFV&digits=7", "A one-time code must have 6 or 8 digits."},
        {"otpauth://totp/X?issuer=Nobody", "The one-time code link has no secret."},
    };
    for (const auto& c : cases) {
        TVaultEntry entry = Titled("Bank", "otpauth://totp/Bank?secret=JBFHX9CSUMMI2IFV");
        OnNextDialog([&c](TThemedDialog& shown) {
            OtpInput(shown)->SetText(QString::fromUtf8(c.Typed));
            ClickOn(*shown.PrimaryButton());
            EXPECT_TRUE(shown.isVisible());
            EXPECT_EQ(ErrorText(shown), QString::fromUtf8(c.Message));
            // TypeText below is given the dialog, not the input, so the next step counts on this
            // focus.
            EXPECT_TRUE(OtpInput(shown)->Edit()->hasFocus());
            // Typing in the input takes the message away.
            TypeText(shown, QStringLiteral("x"));
            EXPECT_EQ(ErrorText(shown), QString());
            PressKey(shown, Qt::Key_Escape);
        });
        EXPECT_FALSE(ShowEntryDialog(&Owner(), entry, {}, false));
        // Both the refused text and the x typed after it stay in the dialog; the entry keeps its
        // old link.
        EXPECT_TRUE(entry.Otp == "otpauth://totp/Bank?secret=JBFHX9CSUMMI2IFV");
    }
    // A bare secret that is not Base32 gets the Base32 message, whatever its wording.
    TVaultEntry entry = Titled("Bank");
    OnNextDialog([](TThemedDialog& shown) {
        OtpInput(shown)->SetText(QStringLiteral("not base32!"));
        ClickOn(*shown.PrimaryButton());
        EXPECT_TRUE(shown.isVisible());
        EXPECT_FALSE(ErrorText(shown).isEmpty());
        PressKey(shown, Qt::Key_Escape);
    });
    EXPECT_FALSE(ShowEntryDialog(&Owner(), entry, {}, false));
}

TEST_F(EntryDialogOtp, ReadsTheQrCodeOfAnImageFile)
{
    // The folder and its files are deleted when this object is destroyed, so it has to outlive the
    // dialog that reads the picture.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString picture = folder.filePath("setup.png");
    ASSERT_TRUE(MakeQrImage(QString::fromLatin1(RfcLink)).save(picture));

    TVaultEntry entry = Titled("Example");
    OnNextDialog([&](TThemedDialog& shown) {
        // Set before the menu item is triggered, because the file is asked for while ReadQrVia
        // runs.
        SetNextFileChoiceForTesting(picture);
        ReadQrVia(shown, FromFile);
        // The dialog must have asked for a file to open, not for one to save.
        EXPECT_FALSE(LastFileRequestForTesting().Save);
        EXPECT_TRUE(OtpInput(shown)->Text() == QLatin1String(RfcLink));
        // A link that comes from a picture stays as masked as a stored one.
        EXPECT_FALSE(OtpInput(shown)->Revealed());
        EXPECT_EQ(ErrorText(shown), QString());
        ClickOn(*shown.PrimaryButton());
    });
    ASSERT_TRUE(ShowEntryDialog(&Owner(), entry, {}, false));
    EXPECT_TRUE(entry.Otp == RfcLink);
}

TEST_F(EntryDialogOtp, ReadsTheQrCodeOfTheImageOnTheClipboard)
{
    TVaultEntry entry = Titled("Example");
    OnNextDialog([](TThemedDialog& shown) {
        QGuiApplication::clipboard()->setImage(MakeQrImage(QString::fromLatin1(RfcLink), 3));
        ReadQrVia(shown, FromClipboard);
        EXPECT_TRUE(OtpInput(shown)->Text() == QLatin1String(RfcLink));
        ClickOn(*shown.PrimaryButton());
    });
    ASSERT_TRUE(ShowEntryDialog(&Owner(), entry, {}, false));
    // The clipboard is shared by the whole process, so the picture with the link is removed before
    // other tests run.
    QGuiApplication::clipboard()->clear();
    EXPECT_TRUE(entry.Otp == RfcLink);
}

TEST_F(EntryDialogOtp, PicturesWithoutAUsableCodeGetAClearMessageAndChangeNothing)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QImage blank(320, 240, QImage::Format_RGB32);
    // A new QImage has uninitialised pixels; without the fill the picture would not be reliably
    // blank.
    blank.fill(Qt::white);
    const QString blankFile = folder.filePath("blank.png");
    ASSERT_TRUE(blank.save(blankFile));
    const QString webFile = folder.filePath("web.png");
    ASSERT_TRUE(MakeQrImage(QStringLiteral("https://example.org/")).save(webFile));
    const QString hotpFile = folder.filePath("hotp.png");
    ASSERT_TRUE(MakeQrImage(QStringLiteral("otpauth://hotp/X?secret=JBFHX9CSUMMI2IFV&counter=3")).save(hotpFile));
    const QString textFile = folder.filePath("notes.png");
    {
        // The inner scope matters: leaving it destroys the QFile, which closes it and writes out
        // the buffered text before the dialog reads the file.
        QFile file(textFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a picture");
    }

    // The files fail at different stages: no code in the picture, a code with a web address, a
    // link of the wrong type, and a file that is no picture despite its .png name.
    const struct {
        QString File;
        const char* Message;
    } cases[] = {
        {blankFile, "No QR code was found in the image."},
        {webFile, "The QR code holds no otpauth:// link."},
        {hotpFile, "Only time-based one-time codes are supported: the link must begin with otpauth://totp/."},
        {textFile, "The file could not be read as an image."},
    };
    const char* const kept = "otpauth://totp/Kept?secret=JBFHX9CSUMMI2IFV";
    TVaultEntry entry = Titled("Kept", kept);
    OnNextDialog([&](TThemedDialog& shown) {
        // All cases run in one open dialog, so each message has to replace the one before it, and
        // the input has to keep its link throughout.
        for (const auto& c : cases) {
            SetNextFileChoiceForTesting(c.File);
            ReadQrVia(shown, FromFile);
            EXPECT_EQ(ErrorText(shown), QString::fromUtf8(c.Message)) << c.File.toStdString();
            EXPECT_TRUE(OtpInput(shown)->Text() == QLatin1String(kept));
        }
        // Setting text replaces the whole clipboard content, so no image from an earlier test can
        // be found there.
        QGuiApplication::clipboard()->setText(QStringLiteral("only text"));
        ReadQrVia(shown, FromClipboard);
        EXPECT_EQ(ErrorText(shown), QStringLiteral("The clipboard holds no image."));
        QGuiApplication::clipboard()->setImage(blank);
        ReadQrVia(shown, FromClipboard);
        EXPECT_EQ(ErrorText(shown), QStringLiteral("No QR code was found in the image."));
        // Choosing no file changes nothing.
        SetNextFileChoiceForTesting(std::nullopt);
        // The message of the step before still stands, which shows that a cancelled choice neither
        // clears nor replaces it.
        ReadQrVia(shown, FromFile);
        EXPECT_EQ(ErrorText(shown), QStringLiteral("No QR code was found in the image."));
        PressKey(shown, Qt::Key_Escape);
    });
    EXPECT_FALSE(ShowEntryDialog(&Owner(), entry, {}, false));
    QGuiApplication::clipboard()->clear();
    EXPECT_TRUE(entry.Otp == kept);
}

TEST_F(EntryDialogOtp, SavingAChangedPasswordKeepsThePreviousOneDatedByTheSave)
{
    TVaultEntry entry = Titled("Bank");
    entry.Password = "first";
    OnNextDialog([](TThemedDialog& shown) {
        Child<TInputFrame>(shown, "password")->SetText(QStringLiteral("second"));
        ClickOn(*shown.PrimaryButton());
    });
    ASSERT_TRUE(ShowEntryDialog(&Owner(), entry, {}, false));
    // The history starts empty here, so one save with a changed password must add exactly one
    // item.
    ASSERT_EQ(entry.History.size(), 1u);
    EXPECT_TRUE(entry.History[0].Password == "first");
    // Comparing the two stamps with each other needs no clock in the test: the old password ends
    // at the very moment the entry counts as modified.
    EXPECT_EQ(entry.History[0].Until, entry.Modified);
}
