// TThemedDialog: size, position, page colour, labels, the button row and the dialog keys.
#include "DialogTestSupport.h"

#include <QImage>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QTest>

namespace {

using ThemedDialog = DialogTest;

TEST_F(ThemedDialog, IsAFixedSizeWindowInThePageColourCentredOnItsOwner)
{
    TThemedDialog dialog(&Owner(), QStringLiteral("Caption"), 420, 190);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Caption"));
    EXPECT_EQ(dialog.size(), QSize(420, 190));
    // Equal limits keep the user from resizing the window.
    EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());
    EXPECT_FALSE(dialog.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(dialog.windowFlags() & Qt::WindowMaximizeButtonHint);

    dialog.show();
    // The frame is added by the window system, so frameGeometry() can be relied on only once the
    // window is on screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    const QPoint offset = dialog.frameGeometry().center() - Owner().frameGeometry().center();
    // The sum of both distances may be 2, which leaves room for rounding of the centres: an offset
    // of (1, 1) passes, (2, 1) does not.
    EXPECT_LE(offset.manhattanLength(), 2) << offset.x() << ", " << offset.y();

    for (bool dark : {true, false}) {
        // The same dialog is painted under both palettes, so the colour has to be looked up at
        // painting time and not kept from construction.
        LoadPalette(dark);
        const QImage image = dialog.grab().toImage();
        // The point (5, 5) lies in the margin, clear of any label or button.
        EXPECT_EQ(FromQColor(image.pixelColor(5, 5)), Palette.Background) << "dark " << dark;
    }
}

TEST_F(ThemedDialog, ScalesItsSizeAndItsContent)
{
    // 144 dpi is one and a half times the usual 96. It is set before the dialog is built, because
    // the constructor already applies the scale: 420 by 190 becomes 630 by 285.
    SetScaleDpiForTesting(144);
    TThemedDialog dialog(&Owner(), QStringLiteral("Caption"), 420, 190);
    EXPECT_EQ(dialog.size(), QSize(630, 285));
    TTextLabel* label = dialog.AddText(QStringLiteral("Text"), 24, 22, 372, 30, 13, true, prText, false);
    // AddText takes unscaled units and scales them itself: 24, 22, 372, 30 become 36, 33, 558, 45.
    // A caller that scales first would scale twice.
    EXPECT_EQ(label->geometry(), QRect(36, 33, 558, 45));
}

TEST_F(ThemedDialog, AddTextKeepsTheRoleAndStartsWrappedTextAtTheTop)
{
    TThemedDialog dialog(&Owner(), QStringLiteral("Caption"), 420, 190);
    TTextLabel* line = dialog.AddText(QStringLiteral("One line"), 24, 22, 372, 30, 13, true, prDanger, false);
    EXPECT_EQ(line->geometry(), QRect(24, 22, 372, 30));
    EXPECT_EQ(line->Caption(), QStringLiteral("One line"));
    EXPECT_EQ(line->FontSize, 13);
    EXPECT_TRUE(line->Bold);
    EXPECT_EQ(line->ColorRole, prDanger);
    EXPECT_FALSE(line->WordWrap);
    // A single line is centred in its box, while the wrapped text below starts at the top, so that
    // a short message stays close to its title.
    EXPECT_EQ(line->AlignV, avCenter);

    TTextLabel* wrapped = dialog.AddText(QStringLiteral("Many words"), 24, 58, 372, 56, 10, false, prTextMuted, true);
    EXPECT_TRUE(wrapped->WordWrap);
    EXPECT_EQ(wrapped->AlignV, avTop);
    EXPECT_FALSE(wrapped->Bold);
}

TEST_F(ThemedDialog, ButtonRowSitsInTheBottomRightCornerWithCancelToTheLeft)
{
    TThemedDialog dialog(&Owner(), QStringLiteral("Caption"), 420, 190);
    // Without a handler the primary button gets the modal result mrOk and closes the dialog by
    // itself. The last argument asks for a Cancel button.
    dialog.AddButtons(QStringLiteral("OK"), bkPrimary, nullptr, true);
    TModernButton* primary = dialog.PrimaryButton();
    TModernButton* cancel = dialog.CancelButton();
    ASSERT_NE(primary, nullptr);
    ASSERT_NE(cancel, nullptr);
    // A short caption still gets 100.
    EXPECT_EQ(primary->geometry(), QRect(420 - 24 - 100, 190 - 24 - 40, 100, 40));
    EXPECT_EQ(primary->Kind(), bkPrimary);
    EXPECT_EQ(primary->ModalResult, mrOk);
    // Cancel is placed from the primary button, with a gap of 10: 296 - 10 - 100 = 186.
    EXPECT_EQ(cancel->geometry(), QRect(primary->x() - 10 - 100, primary->y(), 100, 40));
    EXPECT_EQ(cancel->Caption(), QStringLiteral("Cancel"));
    EXPECT_EQ(cancel->Kind(), bkSecondary);
    EXPECT_EQ(cancel->ModalResult, mrCancel);

    TThemedDialog lone(&Owner(), QStringLiteral("Caption"), 440, 210);
    lone.AddButtons(QStringLiteral("OK"), bkDanger, nullptr, false);
    EXPECT_EQ(lone.CancelButton(), nullptr);
    EXPECT_EQ(lone.PrimaryButton()->Kind(), bkDanger);
}

TEST_F(ThemedDialog, LongPrimaryCaptionWidensTheButtonAndMovesCancel)
{
    const QString caption = QStringLiteral("Replace every entry of the vault");
    TThemedDialog dialog(&Owner(), QStringLiteral("Caption"), 440, 210);
    dialog.AddButtons(caption, bkPrimary, nullptr, true);
    // The width is the caption measured in bold at size 10 plus 16 on either side.
    const int fitted = 2 * 16 + TextWidthOf(caption, 10, true, false);
    // If the caption fitted into the minimum of 100, the checks below would prove nothing about
    // widening.
    ASSERT_GT(fitted, 100);
    EXPECT_EQ(dialog.PrimaryButton()->width(), fitted);
    EXPECT_EQ(dialog.PrimaryButton()->x(), 440 - 24 - fitted);
    // The right edge stays fixed and the row grows to the left. With a fitted width of 250 the
    // primary button starts at 166 and Cancel at 56.
    EXPECT_EQ(dialog.CancelButton()->x(), 440 - 24 - fitted - 10 - 100);
}

TEST_F(ThemedDialog, HandlerDecidesWhetherTheDialogCloses)
{
    TThemedDialog dialog(&Owner(), QStringLiteral("Caption"), 420, 190);
    int clicks = 0;
    dialog.AddButtons(
        QStringLiteral("Save"), bkPrimary,
        [&] {
            // The first click is ignored and the second accepts, so the dialog can be seen to stay
            // open when its handler does not close it.
            if (++clicks == 2) {
                dialog.Accept();
            }
        },
        true);
    // With a handler the button has no modal result; otherwise the first click would end the
    // dialog whatever the handler decides.
    EXPECT_EQ(dialog.PrimaryButton()->ModalResult, 0);

    OnNextDialog([&](TThemedDialog& shown) {
        ClickOn(*shown.PrimaryButton());
        EXPECT_TRUE(shown.isVisible());
        ClickOn(*shown.PrimaryButton());
    });
    EXPECT_EQ(dialog.exec(), mrOk);
    EXPECT_EQ(clicks, 2);
}

// A dialog with a line edit, a memo and the button row, to drive the dialog keys.
struct TKeyDialog {
    explicit TKeyDialog(QWidget* owner) : dialog(owner, QStringLiteral("Keys"), 440, 300)
    {
        line = new QLineEdit(&dialog);
        line->setGeometry(24, 24, 200, 30);
        memo = new QPlainTextEdit(&dialog);
        memo->setGeometry(24, 70, 200, 80);
        // The handler captures this, so the object has to stay at its address as long as the
        // dialog can be clicked.
        dialog.AddButtons(
            QStringLiteral("OK"), bkPrimary,
            [this] {
                ++primaryClicks;
                dialog.Accept();
            },
            true);
        // The focus starts in the line edit, so a test that wants another target has to move it
        // first.
        line->setFocus();
    }

    // Owns the line edit and the memo as child widgets; the pointers below must not be deleted by
    // hand and are valid as long as this member.
    TThemedDialog dialog;
    QLineEdit* line = nullptr;
    QPlainTextEdit* memo = nullptr;
    int primaryClicks = 0;
};

TEST_F(ThemedDialog, EnterInALineEditClicksThePrimaryButton)
{
    TKeyDialog keys(&Owner());
    OnNextDialog([](TThemedDialog& shown) { PressKey(shown, Qt::Key_Return); });
    EXPECT_EQ(keys.dialog.exec(), mrOk);
    EXPECT_EQ(keys.primaryClicks, 1);
}

TEST_F(ThemedDialog, EnterInAMemoBreaksTheLine)
{
    TKeyDialog keys(&Owner());
    OnNextDialog([&](TThemedDialog& shown) {
        FocusOn(*keys.memo);
        TypeText(shown, QStringLiteral("a"));
        PressKey(shown, Qt::Key_Return);
        TypeText(shown, QStringLiteral("b"));
        EXPECT_TRUE(shown.isVisible());
        // The memo takes Enter for itself, so the key must not travel on to the primary button.
        EXPECT_EQ(keys.memo->toPlainText(), QStringLiteral("a\nb"));
        PressKey(shown, Qt::Key_Escape);
    });
    EXPECT_EQ(keys.dialog.exec(), mrCancel);
    EXPECT_EQ(keys.primaryClicks, 0);
}

TEST_F(ThemedDialog, EnterOnAFocusedButtonClicksThatButton)
{
    TKeyDialog keys(&Owner());
    OnNextDialog([](TThemedDialog& shown) {
        FocusOn(*shown.CancelButton());
        PressKey(shown, Qt::Key_Return);
    });
    EXPECT_EQ(keys.dialog.exec(), mrCancel);
    // Cancel has the focus, and its click must win over the default action of the dialog.
    EXPECT_EQ(keys.primaryClicks, 0);
}

TEST_F(ThemedDialog, EnterDoesNothingWhileThePrimaryButtonIsDisabled)
{
    TKeyDialog keys(&Owner());
    keys.dialog.PrimaryButton()->setEnabled(false);
    OnNextDialog([&](TThemedDialog& shown) {
        PressKey(shown, Qt::Key_Return);
        // Lets pending events run, so that a close that was merely queued would show before the
        // checks.
        QTest::qWait(0);
        EXPECT_TRUE(shown.isVisible());
        EXPECT_EQ(keys.primaryClicks, 0);
        PressKey(shown, Qt::Key_Escape);
    });
    EXPECT_EQ(keys.dialog.exec(), mrCancel);
}

TEST_F(ThemedDialog, EscapeAndTheCloseBoxCancel)
{
    {
        // Each way gets its own dialog in its own scope, so the second starts fresh after the
        // first is destroyed.
        TKeyDialog keys(&Owner());
        OnNextDialog([](TThemedDialog& shown) { PressKey(shown, Qt::Key_Escape); });
        EXPECT_EQ(keys.dialog.exec(), mrCancel);
    }
    {
        TKeyDialog keys(&Owner());
        OnNextDialog([](TThemedDialog& shown) { shown.close(); });
        EXPECT_EQ(keys.dialog.exec(), mrCancel);
    }
}

}  // namespace
