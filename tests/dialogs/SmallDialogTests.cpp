// The confirmation box, the message box, the input dialog and the About box.
#include "DialogTestSupport.h"

#include <QLineEdit>
#include <QTest>
#include <QUrl>

#include <vector>

namespace {

using SmallDialogs = DialogTest;

// The labels of the dialog, in creation order.
std::vector<TTextLabel*> Labels(const QWidget& dialog)
{
    // Taking direct children only leaves out labels nested inside other widgets. The tests pick
    // labels by index, title first and message second, so the order in which a dialog adds them
    // matters.
    const QList<TTextLabel*> labels = dialog.findChildren<TTextLabel*>(Qt::FindDirectChildrenOnly);
    return {labels.begin(), labels.end()};
}

TEST_F(SmallDialogs, ConfirmationShowsTitleMessageAndTheConfirmButton)
{
    // Both rounds expect the same layout and texts; the danger flag changes just the kind of the
    // primary button.
    for (bool danger : {false, true}) {
        OnNextDialog([danger](TThemedDialog& shown) {
            EXPECT_EQ(shown.size(), QSize(420, 190));
            EXPECT_EQ(shown.windowTitle(), QStringLiteral("Replace password?"));
            const auto labels = Labels(shown);
            ASSERT_EQ(labels.size(), 2u);
            EXPECT_EQ(labels[0]->Caption(), QStringLiteral("Replace password?"));
            // The label fills the width between two margins of 24: 24 + 372 + 24 = 420.
            EXPECT_EQ(labels[0]->geometry(), QRect(24, 22, 372, 30));
            EXPECT_EQ(labels[1]->Caption(), QStringLiteral("It goes."));
            EXPECT_EQ(labels[1]->ColorRole, prTextMuted);
            EXPECT_TRUE(labels[1]->WordWrap);
            EXPECT_EQ(shown.PrimaryButton()->Caption(), QStringLiteral("Replace"));
            EXPECT_EQ(shown.PrimaryButton()->Kind(), danger ? bkDanger : bkPrimary);
            ClickOn(*shown.PrimaryButton());
        });
        EXPECT_TRUE(ShowConfirmDialog(&Owner(), QStringLiteral("Replace password?"), QStringLiteral("It goes."),
                                      QStringLiteral("Replace"), danger));
    }
}

TEST_F(SmallDialogs, ConfirmationIsFalseAfterCancelEscapeAndTheCloseBox)
{
    // Each action closes the dialog in its own way; close() stands for the close box of the window
    // frame.
    const std::vector<TDialogAction> ways{
        [](TThemedDialog& shown) { ClickOn(*shown.CancelButton()); },
        [](TThemedDialog& shown) { PressKey(shown, Qt::Key_Escape); },
        [](TThemedDialog& shown) { shown.close(); },
    };
    // The same callback type serves all ways, so another way to cancel needs just another item in
    // the list.
    for (const TDialogAction& way : ways) {
        OnNextDialog(way);
        EXPECT_FALSE(ShowConfirmDialog(&Owner(), QStringLiteral("Delete entry?"), QStringLiteral("Gone."),
                                       QStringLiteral("Delete"), true));
    }
    // Enter with no focused button confirms.
    OnNextDialog([](TThemedDialog& shown) { PressKey(shown, Qt::Key_Return); });
    // The danger flag is set here as well: Enter confirms a dangerous action too.
    EXPECT_TRUE(ShowConfirmDialog(&Owner(), QStringLiteral("Delete entry?"), QStringLiteral("Gone."),
                                  QStringLiteral("Delete"), true));
}

TEST_F(SmallDialogs, MessageShowsAnErrorTitleInDangerAndClosesWithOkOrEscape)
{
    for (bool isError : {false, true}) {
        OnNextDialog([isError](TThemedDialog& shown) {
            EXPECT_EQ(shown.size(), QSize(440, 210));
            const auto labels = Labels(shown);
            ASSERT_EQ(labels.size(), 2u);
            EXPECT_EQ(labels[0]->ColorRole, isError ? prDanger : prText);
            // The wider box gives the message 440 - 2 * 24 = 392. Its height of 80 is the base
            // from which the next test measures growth.
            EXPECT_EQ(labels[1]->geometry(), QRect(24, 58, 392, 80));
            EXPECT_EQ(shown.PrimaryButton()->Caption(), QStringLiteral("OK"));
            // With no Cancel button there is nothing for Escape to click, yet the key must still
            // close the box.
            EXPECT_EQ(shown.CancelButton(), nullptr);
            // The plain message is closed with Enter and the error with Escape, so the two rounds
            // cover both keys.
            PressKey(shown, isError ? Qt::Key_Escape : Qt::Key_Return);
            // The test takes no result from ShowMessageDialog, so the closing itself is checked
            // here.
            EXPECT_TRUE(WaitClosed(shown));
        });
        ShowMessageDialog(&Owner(), QStringLiteral("Saving failed"), QStringLiteral("Disk full."), isError);
    }
}

TEST_F(SmallDialogs, MessageBoxGrowsSoThatALongMessageShowsWhole)
{
    // The text mixes forced line breaks, an empty line and a sentence that has to wrap, so its
    // height depends on more than its length.
    const QString message = QStringLiteral(
        "Your vault was copied and checked:\r\n/media/usb-stick/backups/Keyhollow-backup-2026-12-16.khw\r\n\r\n"
        "The backup is encrypted with your current master password. To restore it, use \"Import from backup\", "
        "or open the file with \"Open another\" on the lock screen.");
    OnNextDialog([](TThemedDialog& shown) {
        const auto labels = Labels(shown);
        ASSERT_EQ(labels.size(), 2u);
        // The growth is measured rather than fixed, because the wrapped height depends on the
        // font. A label 130 high gives 50, and the dialog must then be 260 high.
        const int grown = labels[1]->height() - 80;
        EXPECT_GT(grown, 0);
        EXPECT_EQ(shown.size(), QSize(440, 210 + grown));
        // The button row keeps its place below the message.
        EXPECT_EQ(shown.PrimaryButton()->geometry().bottom() + 1, shown.height() - 24);
        EXPECT_GE(shown.PrimaryButton()->y(), labels[1]->geometry().bottom());
        PressKey(shown, Qt::Key_Return);
        EXPECT_TRUE(WaitClosed(shown));
    });
    ShowMessageDialog(&Owner(), QStringLiteral("Backup saved"), message, false);
}

TEST_F(SmallDialogs, InputReturnsTheTrimmedValue)
{
    // The variable serves both ways: it fills the input at the start and receives the result when
    // the dialog is confirmed.
    QString value = QStringLiteral("Work");
    OnNextDialog([](TThemedDialog& shown) {
        auto* input = Child<TInputFrame>(shown, "input");
        ASSERT_NE(input, nullptr);
        EXPECT_EQ(input->geometry(), QRect(24, 98, 392, 44));
        EXPECT_EQ(input->Glyph(), glFolder);
        EXPECT_EQ(input->Edit()->placeholderText(), QStringLiteral("Category name"));
        // The incoming value is selected, so typing replaces it.
        EXPECT_TRUE(input->Edit()->hasFocus());
        EXPECT_EQ(input->Edit()->selectedText(), QStringLiteral("Work"));
        // The typed text has blanks at both ends, so the final comparison with "Private" fails if
        // the dialog returns it untrimmed.
        TypeText(shown, QStringLiteral("  Private  "));
        PressKey(shown, Qt::Key_Return);
    });
    EXPECT_TRUE(ShowInputDialog(&Owner(), QStringLiteral("Rename category"), QStringLiteral("A new name."),
                                QStringLiteral("Category name"), glFolder, value));
    EXPECT_EQ(value, QStringLiteral("Private"));
}

TEST_F(SmallDialogs, InputKeepsAValueTooLongForItsBoxWhole)
{
    // Longer than the 32767 characters a QLineEdit holds by default, so the box can show just a
    // part.
    const QString longName(40000, QLatin1Char('n'));
    QString value = longName;
    OnNextDialog([](TThemedDialog& shown) {
        auto* input = Child<TInputFrame>(shown, "input");
        ASSERT_NE(input, nullptr);
        EXPECT_TRUE(input->HoldsCutText());
        // The box is read-only while it holds cut text; otherwise an edit of the visible part
        // could be taken for the whole value.
        EXPECT_TRUE(input->Edit()->isReadOnly());
        PressKey(shown, Qt::Key_Return);
    });
    EXPECT_TRUE(ShowInputDialog(&Owner(), QStringLiteral("Rename category"), QString(), QString(), glFolder, value));
    // Confirming must return the original 40000 characters, not the part that the box holds.
    EXPECT_EQ(value, longName);
}

TEST(DialogText, TrimControlRemovesCodesUpTo32AtBothEndsOnly)
{
    // The literal is split after \x01 because a hex escape takes in all hex digits that follow,
    // and the "a" would become part of it. Tab, line feed, blank and code 1 go at the front, codes
    // 31 and 32 at the end; the blank between a and b stays.
    const QString text = QStringLiteral("\t\n \x01"
                                        "a b\x1F ");
    EXPECT_EQ(TrimControl(text), QStringLiteral("a b"));
    // A no-break space is no blank of codes 0 to 32.
    EXPECT_EQ(TrimControl(QStringLiteral("\u00A0x\u00A0")), QStringLiteral("\u00A0x\u00A0"));
    // A text of blanks alone trims to an empty one, which is how the input dialog can tell that
    // nothing was entered.
    EXPECT_EQ(TrimControl(QStringLiteral(" \t ")), QString());
    // The overload for secrets works by the same rule on bytes. The two UTF-8 bytes of é are above
    // 32 and stay, and so does code 127, along with the blank before it.
    EXPECT_EQ(TrimControl(TSecretString("\r\n caf\xC3\xA9 \x7F ")), TSecretString("caf\xC3\xA9 \x7F"));
    // The last character lies beyond U+FFFF and takes two UTF-16 units, so the QString has size 4
    // while the count must be 3.
    EXPECT_EQ(CodePointCount(QString::fromUcs4(U"a\u00E9\U0001F511")), 3);
}

TEST_F(SmallDialogs, InputRefusesABlankValueUntilTypingClearsTheMessage)
{
    QString value = QStringLiteral("Work");
    OnNextDialog([](TThemedDialog& shown) {
        auto* input = Child<TInputFrame>(shown, "input");
        ASSERT_NE(input, nullptr);
        // The incoming "Work" is selected when the dialog opens, so these blanks replace it
        // instead of being added to it.
        TypeText(shown, QStringLiteral("   "));
        PressKey(shown, Qt::Key_Return);
        EXPECT_TRUE(shown.isVisible());
        EXPECT_EQ(ErrorText(shown), QStringLiteral("This cannot be empty."));
        // The focus has to be back in the input, or the x typed next would not reach it and clear
        // the message.
        EXPECT_TRUE(input->Edit()->hasFocus());
        TypeText(shown, QStringLiteral("x"));
        EXPECT_EQ(ErrorText(shown), QString());
        PressKey(shown, Qt::Key_Escape);
    });
    EXPECT_FALSE(ShowInputDialog(&Owner(), QStringLiteral("Rename"), QString(), QString(), 0, value));
    // Cancel leaves the value as it came.
    EXPECT_EQ(value, QStringLiteral("Work"));
}

TEST_F(SmallDialogs, AboutShowsLogoTextsAndALinkThatOpensOnlyTheMakersSite)
{
    std::vector<QUrl> opened;
    // Addresses are collected instead of being opened in a browser. This has to be set before the
    // first dialog, in which the link is clicked.
    SetUrlOpenerForTesting([&](const QUrl& url) { opened.push_back(url); });
    const QUrl maker(QString::fromLatin1(MakerWebAddress));
    // The checks of the link below compare with this address, so it must first be a valid https
    // one itself.
    ASSERT_TRUE(maker.isValid());
    ASSERT_EQ(maker.scheme(), QStringLiteral("https"));

    OnNextDialog([&](TThemedDialog& shown) {
        EXPECT_EQ(shown.windowTitle(), QStringLiteral("About Keyhollow"));
        EXPECT_EQ(shown.size(), QSize(440, 440));
        auto* logo = Child<TLogoView>(shown, "logo");
        ASSERT_NE(logo, nullptr);
        // Centred by (440 - 76) / 2 = 182.
        EXPECT_EQ(logo->geometry(), QRect(182, 28, 76, 76));

        QStringList captions;
        for (TTextLabel* label : Labels(shown)) {
            // The labels span the full width between the margins, so centring their text centres
            // it in the dialog as well.
            EXPECT_EQ(label->AlignH, ahCenter);
            EXPECT_EQ(label->x(), 24);
            EXPECT_EQ(label->width(), 392);
            captions << label->Caption();
        }
        // The order of this list is the creation order of the labels. The dialog adds the words
        // "Version" and "Vault:" itself; the caller passes the bare number and path.
        EXPECT_EQ(captions, QStringList({QStringLiteral("Keyhollow"), QStringLiteral("Version 2.1.0"),
                                         QStringLiteral("A local, encrypted manager for passwords, keys and other "
                                                        "secrets."),
                                         QStringLiteral("Security line"), QStringLiteral("Created by Tolvenor"),
                                         QStringLiteral("Vault: /home/u/vault.khw")}));

        auto* link = Child<TModernButton>(shown, "link");
        ASSERT_NE(link, nullptr);
        EXPECT_EQ(link->Kind(), bkGhost);
        EXPECT_EQ(link->Glyph(), glExternal);
        // The caption leaves out the scheme but must be the literal end of the address, so the
        // button cannot show one site and open another. The tooltip gives the address in full.
        EXPECT_FALSE(link->Caption().contains(QStringLiteral("://")));
        EXPECT_TRUE(maker.toString().endsWith(link->Caption()));
        EXPECT_EQ(link->toolTip(), maker.toString());
        EXPECT_EQ(link->y(), 288);
        EXPECT_EQ(link->height(), 34);
        // The button's width follows from its caption, so the position is computed: a width of 200
        // would give 120.
        EXPECT_EQ(link->x(), (440 - link->width()) / 2);
        ClickOn(*link);
        // Following the link must not close the box.
        EXPECT_TRUE(shown.isVisible());

        TModernButton* close = shown.PrimaryButton();
        EXPECT_EQ(close->Caption(), QStringLiteral("Close"));
        EXPECT_EQ(close->x(), (440 - close->width()) / 2);
        PressKey(shown, Qt::Key_Escape);
        EXPECT_TRUE(WaitClosed(shown));
    });
    ShowAboutDialog(&Owner(), QStringLiteral("Keyhollow"), QStringLiteral("2.1.0"), QStringLiteral("Security line"),
                    QStringLiteral("/home/u/vault.khw"));
    // One click gives one opened address, and neither showing nor closing the box opens another.
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], maker);

    // Enter as the box opens closes it; the link is not followed.
    OnNextDialog([](TThemedDialog& shown) {
        // Enter clicks the focused button, so the focus must start on Close and not on the link.
        EXPECT_TRUE(shown.PrimaryButton()->hasFocus());
        PressKey(shown, Qt::Key_Return);
        EXPECT_TRUE(WaitClosed(shown));
    });
    ShowAboutDialog(&Owner(), QStringLiteral("Keyhollow"), QStringLiteral("2.1.0"), QString(), QString());
    // Still the one address from the first box.
    EXPECT_EQ(opened.size(), 1u);
}

}  // namespace
