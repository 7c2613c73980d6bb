// TModernButton: looks of the kinds and states, FitWidth, mouse and keys, the modal result.
#include "ControlsTestSupport.h"

#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QImage>
#include <QPixmap>
#include <QTest>
#include <QTimer>
#include <QToolTip>

#include <algorithm>
#include <vector>

namespace {

using ModernButton = ControlsTest;

// One row of the table: Kind and State go into ButtonLook, the other fields are what has to come
// out. Colours are given as palette roles instead of values, so the same row serves both themes.
struct LookCase {
    const char* Name;
    TButtonKind Kind;
    TButtonState State;
    // A ghost at rest still reports a fill colour; this flag says whether that colour is painted
    // at all.
    bool FillDrawn;
    int FillRole;  // -1: not checked here
    int TextRole;
    bool Bold;
    bool Outline;
};

TEST_F(ModernButton, EveryKindAndStateHasItsRowOfColours)
{
    // In a written-out state the first value is hover, the third checked and the fourth enabled.
    // An empty {} means an enabled button at rest. The last row has a number outside the kinds,
    // hovered and checked at once: it still gets the resting colours of a secondary button, but no
    // outline.
    const std::vector<LookCase> cases = {
        {"primary", bkPrimary, {}, true, prAccent, prOnAccent, true, false},
        {"primary hovered", bkPrimary, {true, false, false, true}, true, prAccentHover, prOnAccent, true, false},
        {"secondary", bkSecondary, {}, true, prSurface, prText, false, true},
        {"secondary hovered", bkSecondary, {true, false, false, true}, true, prSurfaceAlt, prText, false, true},
        {"ghost", bkGhost, {}, false, prSurfaceAlt, prTextMuted, false, false},
        {"ghost hovered", bkGhost, {true, false, false, true}, true, prSurfaceAlt, prText, false, false},
        {"danger ghost", bkDangerGhost, {}, false, prDangerSoft, prDanger, false, false},
        {"danger ghost hovered", bkDangerGhost, {true, false, false, true}, true, prDangerSoft, prDanger, false, false},
        {"chip", bkChip, {}, true, prSurfaceAlt, prText, false, false},
        {"chip hovered", bkChip, {true, false, false, true}, true, prAccentSoft, prText, false, false},
        {"segment", bkSegment, {}, false, prSurfaceAlt, prTextMuted, false, false},
        {"segment hovered", bkSegment, {true, false, false, true}, true, prSurfaceAlt, prText, false, false},
        {"segment checked", bkSegment, {false, false, true, true}, true, prAccentSoft, prText, false, false},
        {"unknown kind", TButtonKind(9), {true, false, true, true}, true, prSurface, prText, false, false},
    };
    for (const bool dark : {true, false}) {
        LoadPalette(dark);
        for (const LookCase& c : cases) {
            SCOPED_TRACE(std::string(c.Name) + (dark ? " (dark)" : " (light)"));
            // No row is pressed or disabled, so the backdrop passed here must not be mixed into
            // the colours.
            const TButtonLook look = ButtonLook(c.Kind, c.State, Palette.Background, 38);
            EXPECT_EQ(look.FillDrawn, c.FillDrawn);
            EXPECT_EQ(Rgb(look.Fill), Rgb(Palette[c.FillRole]));
            EXPECT_EQ(Rgb(look.TextColor), Rgb(Palette[c.TextRole]));
            EXPECT_EQ(look.Bold, c.Bold);
            EXPECT_EQ(look.Outline, c.Outline);
        }
    }
}

TEST_F(ModernButton, DangerIsWhiteOnRedAndLightensWhenHovered)
{
    const TButtonLook idle = ButtonLook(bkDanger, {}, Palette.Background, 38);
    EXPECT_EQ(Rgb(idle.Fill), Rgb(Palette.Danger));
    EXPECT_EQ(Rgb(idle.TextColor), Rgb(White));
    EXPECT_TRUE(idle.Bold);
    EXPECT_EQ(Rgb(ButtonLook(bkDanger, {true, false, false, true}, Palette.Background, 38).Fill),
              Rgb(RgbColor(249, 115, 115)));
    // ButtonLook reads the palette at each call, so after this line the same arguments have to
    // give another red.
    LoadPalette(false);
    EXPECT_EQ(Rgb(ButtonLook(bkDanger, {true, false, false, true}, Palette.Background, 38).Fill),
              Rgb(RgbColor(224, 64, 64)));
}

TEST_F(ModernButton, ChipIsAPillAndOthersUseTheCornerRadius)
{
    // A pill's radius is half its height: 30 / 2 is 15.
    EXPECT_FLOAT_EQ(ButtonLook(bkChip, {}, Palette.Background, 30).Radius, 15.0f);
    EXPECT_FLOAT_EQ(ButtonLook(bkPrimary, {}, Palette.Background, 30).Radius, 9.0f);
    // 144 dots per inch is 1.5 times the usual 96, so the corner radius of 9 becomes 13.5 and is
    // rounded to 14.
    SetScaleDpiForTesting(144);
    EXPECT_FLOAT_EQ(ButtonLook(bkGhost, {}, Palette.Background, 30).Radius, 14.0f);
}

TEST_F(ModernButton, DisabledPrimaryFadesIntoTheBackdropAndIgnoresInput)
{
    auto* button = new TModernButton(&Form());
    button->SetKind(bkPrimary);
    int clicks = 0;
    button->OnClick = [&] { ++clicks; };
    button->setEnabled(false);

    // The fourth value, enabled, is false here; that alone sets this state apart from the resting
    // {}.
    const TButtonLook look = ButtonLook(bkPrimary, {false, false, false, false}, Palette.Background, 38);
    EXPECT_EQ(Rgb(look.Fill), Rgb(MixColor(Palette.Accent, Palette.Background, 0.5f)));
    // The text is mixed with a factor of 0.55 and the fill with 0.5, so the two have to be checked
    // separately.
    EXPECT_EQ(Rgb(look.TextColor), Rgb(MixColor(Palette.OnAccent, Palette.Background, 0.55f)));
    EXPECT_PIXEL(*button, 4, button->height() / 2, MixColor(Palette.Accent, Palette.Background, 0.5f));

    ShowForm();
    QTest::mouseClick(button, Qt::LeftButton);
    QTest::keyClick(button, Qt::Key_Return);
    QTest::keyClick(button, Qt::Key_Space);
    // Qt itself keeps mouse and key events away from a disabled widget, but Click() is a direct
    // call, which the button has to refuse on its own.
    button->Click();
    EXPECT_EQ(clicks, 0);
}

TEST_F(ModernButton, PressedGhostOnACardMixesTowardsTheCard)
{
    auto* card = new TSurface(&Form());
    // The card is what lies behind the button, so the mix expected below uses Surface and not the
    // form's Background.
    card->FillRole = prSurface;
    card->setGeometry(0, 0, 300, 200);
    auto* button = new TModernButton(card);
    button->SetKind(bkGhost);
    button->move(20, 20);

    // No enter event comes first: the press alone has to make the ghost's fill appear.
    SendMouse(*button, QEvent::MouseButtonPress, QPoint(10, 10), Qt::LeftButton, Qt::LeftButton);
    EXPECT_TRUE(button->Pressed());
    EXPECT_PIXEL(*button, 4, button->height() / 2, MixColor(Palette.SurfaceAlt, Palette.Surface, 0.2f));
    SendMouse(*button, QEvent::MouseButtonRelease, QPoint(10, 10), Qt::LeftButton, Qt::NoButton);
    EXPECT_FALSE(button->Pressed());
    // An idle ghost shows no fill at all.
    EXPECT_PIXEL(*button, 4, button->height() / 2, Palette.Surface);
}

TEST_F(ModernButton, SegmentShowsItsFillWhileCheckedAndDangerGhostOnlyWhenHovered)
{
    auto* segment = new TModernButton(&Form());
    segment->SetKind(bkSegment);
    // The mouse is not involved here, so the fill can only come from the checked state.
    segment->SetChecked(true);
    EXPECT_PIXEL(*segment, 4, segment->height() / 2, Palette.AccentSoft);

    auto* ghost = new TModernButton(&Form());
    ghost->SetKind(bkDangerGhost);
    // At rest the form's background shows through, which proves that the fill seen after the enter
    // event comes from hovering.
    EXPECT_PIXEL(*ghost, 4, ghost->height() / 2, Palette.Background);
    SendEnter(*ghost);
    EXPECT_TRUE(ghost->Hovered());
    EXPECT_PIXEL(*ghost, 4, ghost->height() / 2, Palette.DangerSoft);
    SendLeave(*ghost);
    EXPECT_FALSE(ghost->Hovered());
}

TEST_F(ModernButton, ClickNeedsPressAndReleaseOverTheButton)
{
    auto* button = new TModernButton(&Form());
    int clicks = 0;
    button->OnClick = [&] { ++clicks; };
    const QPoint inside(10, 10);
    const QPoint outside(button->width() + 30, 10);

    SendEnter(*button);
    // The last two arguments are the button that caused the event and the buttons held after it. A
    // press names left twice, a release left and then none, a drag none and then left.
    SendMouse(*button, QEvent::MouseButtonPress, inside, Qt::LeftButton, Qt::LeftButton);
    SendMouse(*button, QEvent::MouseButtonRelease, inside, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(clicks, 1);

    // Press, drag away (Qt keeps sending moves while the button is held), release elsewhere.
    SendMouse(*button, QEvent::MouseButtonPress, inside, Qt::LeftButton, Qt::LeftButton);
    EXPECT_TRUE(button->Pressed());
    SendMouse(*button, QEvent::MouseMove, outside, Qt::NoButton, Qt::LeftButton);
    // Pressed and hovered are dropped as soon as the pointer is outside, so the release that
    // follows finds nothing pressed and cannot click.
    EXPECT_FALSE(button->Pressed());
    EXPECT_FALSE(button->Hovered());
    SendMouse(*button, QEvent::MouseButtonRelease, outside, Qt::LeftButton, Qt::NoButton);
    EXPECT_FALSE(button->Pressed());
    EXPECT_EQ(clicks, 1);

    // The right button neither presses nor clicks.
    SendMouse(*button, QEvent::MouseButtonPress, inside, Qt::RightButton, Qt::RightButton);
    EXPECT_FALSE(button->Pressed());
    SendMouse(*button, QEvent::MouseButtonRelease, inside, Qt::RightButton, Qt::NoButton);
    EXPECT_EQ(clicks, 1);
}

TEST_F(ModernButton, LeavingClearsPressed)
{
    auto* button = new TModernButton(&Form());
    SendEnter(*button);
    SendMouse(*button, QEvent::MouseButtonPress, QPoint(5, 5), Qt::LeftButton, Qt::LeftButton);
    // The mouse button is still down and no release is sent, so the leave event alone has to clear
    // both states.
    SendLeave(*button);
    EXPECT_FALSE(button->Pressed());
    EXPECT_FALSE(button->Hovered());
}

TEST_F(ModernButton, EnterAndSpaceClickOtherKeysPassOn)
{
    auto* button = new TModernButton(&Form());
    int clicks = 0;
    button->OnClick = [&] { ++clicks; };
    // Return and the Enter of the keypad are separate key codes in Qt, so each needs its own
    // check.
    QTest::keyClick(button, Qt::Key_Return);
    QTest::keyClick(button, Qt::Key_Enter);
    QTest::keyClick(button, Qt::Key_Space);
    EXPECT_EQ(clicks, 3);

    // sendEvent delivers at once and does not take ownership, so the event can live on the stack
    // and be asked afterwards. An event left unaccepted is one that Qt offers to the parent, which
    // lets a dialog receive its other keys.
    QKeyEvent letter(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QApplication::sendEvent(button, &letter);
    EXPECT_FALSE(letter.isAccepted());
    EXPECT_EQ(clicks, 3);
}

TEST_F(ModernButton, ModalResultClosesTheDialogAfterOnClick)
{
    QDialog dialog;
    auto* button = new TModernButton(&dialog);
    button->ModalResult = 1;
    std::vector<std::string> order;
    // Noting whether the dialog is still visible tells the two orders apart: closing first would
    // record the other text.
    button->OnClick = [&] { order.push_back(dialog.isVisible() ? "click while open" : "click after close"); };
    QObject::connect(&dialog, &QDialog::finished,
                     [&](int result) { order.push_back("finished " + std::to_string(result)); });
    // exec() blocks until the dialog closes, so the click is queued beforehand and runs inside the
    // dialog's own event loop.
    QTimer::singleShot(0, button, [button] { QTest::mouseClick(button, Qt::LeftButton); });

    EXPECT_EQ(dialog.exec(), 1);
    EXPECT_EQ(order, (std::vector<std::string>{"click while open", "finished 1"}));
}

// A button that opened a dialog was hovered when the dialog took the mouse; when the window gets
// the mouse back (it becomes active again), Qt sends the button no leave, so the button itself
// compares its hover with where the pointer is now.
TEST_F(ModernButton, HoverFollowsThePointerWhenTheWindowIsActiveAgain)
{
    auto* button = new TModernButton(&Form());
    button->move(20, 20);
    ShowForm();
    // The real pointer is moved in this test, and QCursor works in screen coordinates.
    const QPoint over = button->mapToGlobal(QPoint(10, 10));
    const QPoint away = Form().mapToGlobal(QPoint(400, 280));
    // Both rounds are needed: a button that never looks at the pointer fails the first one, and a
    // button that simply drops its hover on activation fails the second.
    for (const bool pointerOver : {false, true}) {
        QCursor::setPos(pointerOver ? over : away);
        SendEnter(*button);  // the hover the button kept from before the dialog
        ASSERT_TRUE(button->Hovered());
        QEvent activate(QEvent::WindowActivate);
        // The event is sent to the window, and QWidget hands it on to its visible children. This
        // is why the form has to be shown first.
        QApplication::sendEvent(&Form(), &activate);
        EXPECT_EQ(button->Hovered(), pointerOver) << "pointer over the button: " << pointerOver;
    }
}

TEST_F(ModernButton, ZeroModalResultLeavesTheDialogOpen)
{
    QDialog dialog;
    auto* stay = new TModernButton(&dialog);
    auto* close = new TModernButton(&dialog);
    close->ModalResult = 2;
    int stayClicks = 0;
    stay->OnClick = [&] { ++stayClicks; };
    // Both clicks and the check between them have to run while exec() blocks, so they are queued
    // together.
    QTimer::singleShot(0, stay, [&] {
        stay->Click();
        EXPECT_TRUE(dialog.isVisible());
        // This click ends exec(); with the zero result alone the test would never return.
        close->Click();
    });
    EXPECT_EQ(dialog.exec(), 2);
    EXPECT_EQ(stayClicks, 1);
}

TEST_F(ModernButton, FitWidthWrapsTheContent)
{
    auto* button = new TModernButton(&Form());
    button->FitWidth();
    // With no glyph and no caption only the two insets of 16 remain.
    EXPECT_EQ(button->width(), 2 * Scale(16));

    button->SetGlyph(glPlus);
    button->FitWidth();
    // A button with a glyph alone becomes a square.
    EXPECT_EQ(button->width(), button->height());

    button->SetCaption(QStringLiteral("Save"));
    button->FitWidth();
    // The insets take 32, the glyph 16 and the gap before the caption 8; the measured text comes
    // on top.
    EXPECT_EQ(button->width(), 32 + 16 + 8 + TextWidthOf(QStringLiteral("Save"), 10, false, false));

    button->SetKind(bkPrimary);
    button->SetGlyph(0);
    button->FitWidth();
    // A primary caption is bold and has to be measured in bold, or it would be cut. Without the
    // glyph its 16 and the gap of 8 fall away together.
    EXPECT_EQ(button->width(), 32 + TextWidthOf(QStringLiteral("Save"), 10, true, false));
}

TEST_F(ModernButton, CaptionTooLongForTheButtonKeepsItsBeginning)
{
    auto* button = new TModernButton(&Form());
    button->SetKind(bkPrimary);
    button->SetCaption(QStringLiteral("A caption far too long for this button"));
    button->resize(90, 38);
    const QImage image = button->grab().toImage();
    const QColor fill = ToQColor(Palette.Accent);
    // Starts at the image width, which stands for no caption found, so a button that draws no text
    // fails the upper bound below.
    int firstInk = image.width();
    // The corners with their radius of 9 end within the first ten rows. In rows 10 to 27 the left
    // edge is plain fill, so the first pixel of another colour belongs to the caption.
    for (int y = 10; y < image.height() - 10; ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixelColor(x, y) != fill) {
                firstInk = std::min(firstInk, x);
                break;
            }
        }
    }
    // Centred, the caption would start left of the button; it starts at the left inset instead.
    EXPECT_GE(firstInk, 11);
    // A range is used instead of one exact column, because where the ink of the first letter
    // begins depends on the font.
    EXPECT_LT(firstInk, 20);
}

TEST_F(ModernButton, SizesScaleWithTheDotsPerInch)
{
    SetScaleDpiForTesting(144);
    // Created after the scale is set, because the default size is worked out during construction:
    // 110 by 38 times 1.5 gives 165 by 57. The two insets grow likewise from 32 to 48.
    TModernButton button;
    EXPECT_EQ(button.width(), 165);
    EXPECT_EQ(button.height(), 57);
    button.FitWidth();
    EXPECT_EQ(button.width(), 48);
}

TEST_F(ModernButton, DefaultsAreATabStopWithAHandCursor)
{
    TModernButton button;
    EXPECT_EQ(button.Kind(), bkSecondary);
    EXPECT_EQ(button.Alignment, 2);
    EXPECT_EQ(button.FontSize, 10);
    EXPECT_EQ(button.cursor().shape(), Qt::PointingHandCursor);
    // Only the tab bit is tested, so a policy that also takes the focus on a click passes.
    EXPECT_TRUE(button.focusPolicy() & Qt::TabFocus);
}

TEST_F(ModernButton, FocusedButtonShowsTheAccentRing)
{
    auto* first = new TModernButton(&Form());
    auto* second = new TModernButton(&Form());
    second->move(0, 60);
    ShowForm();
    first->setFocus();
    // Without the actual focus, for instance in a window that is not active, the pixel checks
    // below would say nothing about the ring.
    ASSERT_TRUE(first->hasFocus());
    EXPECT_PIXEL(*first, first->width() / 2, 0, Palette.Accent);
    // A secondary button at rest has an outline in the border colour, so the top row tells ring
    // and outline apart by colour.
    EXPECT_PIXEL(*second, second->width() / 2, 0, Palette.Border);
}

// On an accent or danger fill an accent ring cannot be seen: the ring is drawn in the text colour
// around the fill, with a gap of the backdrop between them.
TEST_F(ModernButton, FocusedStrongButtonsRingTheirFillInTheTextColour)
{
    auto* primary = new TModernButton(&Form());
    primary->SetKind(bkPrimary);
    auto* danger = new TModernButton(&Form());
    danger->SetKind(bkDanger);
    danger->move(0, 60);
    ShowForm();
    for (const bool dark : {true, false}) {
        LoadPalette(dark);
        for (TModernButton* button : {primary, danger}) {
            // The real pointer may happen to be over the button; clearing the hover makes sure
            // that the fill is the plain role and not its hover colour.
            SendLeave(*button);
            SCOPED_TRACE(std::string(dark ? "dark " : "light ") + (button == primary ? "primary" : "danger"));
            button->setFocus();
            ASSERT_TRUE(button->hasFocus());
            const TColor fill = button == primary ? Palette.Accent : Palette.Danger;
            const int middle = button->width() / 2;
            EXPECT_PIXEL(*button, middle, 0, Palette.Text);
            EXPECT_PIXEL(*button, 0, button->height() / 2, Palette.Text);
            // Going down the middle column, row 0 is ring, row 2 is gap and row 3 is already fill.
            EXPECT_PIXEL(*button, middle, 2, Palette.Background);
            EXPECT_PIXEL(*button, middle, 3, fill);
            EXPECT_PIXEL(*button, middle, button->height() - 1, Palette.Text);
            button->clearFocus();
            // Without the focus the fill reaches the top row again, so ring and gap take up room
            // only while focused.
            EXPECT_PIXEL(*button, middle, 0, fill);
        }
    }
}

TEST_F(ModernButton, HoverShowsTheTooltip)
{
    auto* button = new TModernButton(&Form());
    button->SetGlyph(glCopy);
    button->setToolTip(QStringLiteral("Copy password"));
    ShowForm();
    const QPoint inside(5, 5);
    // The event carries the position twice, in widget and in screen coordinates. Sending it
    // directly avoids waiting for the tooltip delay.
    QHelpEvent help(QEvent::ToolTip, inside, button->mapToGlobal(inside));
    QApplication::sendEvent(button, &help);
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), QStringLiteral("Copy password"));
    // The tooltip is shared by the whole application, so it is hidden here to keep it out of later
    // tests.
    QToolTip::hideText();
}

// Counts the paints a widget receives.
class PaintCounter : public QObject {
public:
    int Paints = 0;

protected:
    bool eventFilter(QObject* /*watched*/, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            ++Paints;
        }
        // False lets the event go on to the widget; true would swallow the paint that was just
        // counted.
        return false;
    }
};

TEST_F(ModernButton, SettersRepaintOnlyOnChange)
{
    auto* button = new TModernButton(&Form());
    ShowForm();
    PaintCounter counter;
    // The button does not own the filter. Qt forgets a filter object once it is destroyed, so the
    // counter may live on the stack.
    button->installEventFilter(&counter);
    // Lets the paints left over from showing the form happen first, before the count is set back
    // to zero.
    QApplication::processEvents();
    counter.Paints = 0;

    // These are the values a new button already has, so none of the three calls may ask for a
    // repaint.
    button->SetKind(bkSecondary);
    button->SetGlyph(0);
    button->SetChecked(false);
    QApplication::processEvents();
    EXPECT_EQ(counter.Paints, 0);

    button->SetKind(bkGhost);
    // A repaint request is only queued, and several requests merge into one paint. The events
    // therefore have to run after each setter, or three changes could count as one.
    QApplication::processEvents();
    EXPECT_EQ(counter.Paints, 1);
    button->SetGlyph(glCopy);
    QApplication::processEvents();
    EXPECT_EQ(counter.Paints, 2);
    button->SetChecked(true);
    QApplication::processEvents();
    EXPECT_EQ(counter.Paints, 3);
}

}  // namespace
