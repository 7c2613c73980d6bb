// TToggleSwitch: keys, clicks on the track and the caption, OnChange, and its look.
#include "ControlsTestSupport.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTest>

#include <string>
#include <vector>

namespace {

using ToggleSwitch = ControlsTest;

// Builds a switch whose handlers log into events in the order they run. They hold a reference to
// the vector, so it must outlive the last click or change of the switch.
TToggleSwitch* MakeSwitch(QWidget& parent, std::vector<std::string>& events)
{
    auto* toggle = new TToggleSwitch(&parent);
    toggle->SetCaption(QStringLiteral("Include symbols"));
    toggle->OnClick = [&events] { events.push_back("click"); };
    // Reads the state inside the handler, so the log also proves that Checked() already has its
    // new value when OnChange runs.
    toggle->OnChange = [&events, toggle] { events.push_back(toggle->Checked() ? "on" : "off"); };
    return toggle;
}

TEST_F(ToggleSwitch, SpaceTogglesAndEnterIsIgnored)
{
    std::vector<std::string> events;
    TToggleSwitch* toggle = MakeSwitch(Form(), events);

    // Built by hand rather than with QTest::keyClick, because the test needs the event object
    // afterwards to ask whether it was accepted.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(toggle, &enter);
    // Qt offers an unaccepted key press to the parent widgets, so Enter stays available to the
    // form around the switch.
    EXPECT_FALSE(enter.isAccepted());
    EXPECT_FALSE(toggle->Checked());
    EXPECT_TRUE(events.empty());

    QTest::keyClick(toggle, Qt::Key_Space);
    EXPECT_TRUE(toggle->Checked());
    QTest::keyClick(toggle, Qt::Key_Space);
    EXPECT_FALSE(toggle->Checked());
    // The order matters as well as the content: OnClick runs before OnChange for both key presses.
    EXPECT_EQ(events, (std::vector<std::string>{"click", "on", "click", "off"}));
}

TEST_F(ToggleSwitch, ClickOnTheCaptionTogglesToo)
{
    std::vector<std::string> events;
    TToggleSwitch* toggle = MakeSwitch(Form(), events);
    // Five pixels from the right edge, which is x = 135 at the width of 140 checked further down,
    // far from the track at the left.
    const QPoint caption(toggle->width() - 5, toggle->height() / 2);
    SendMouse(*toggle, QEvent::MouseButtonPress, caption, Qt::LeftButton, Qt::LeftButton);
    // On a release the button that changed is still the left one, but the set of buttons held down
    // is already empty.
    SendMouse(*toggle, QEvent::MouseButtonRelease, caption, Qt::LeftButton, Qt::NoButton);
    EXPECT_TRUE(toggle->Checked());

    const QPoint track(10, toggle->height() / 2);
    SendMouse(*toggle, QEvent::MouseButtonPress, track, Qt::LeftButton, Qt::LeftButton);
    SendMouse(*toggle, QEvent::MouseButtonRelease, track, Qt::LeftButton, Qt::NoButton);
    EXPECT_FALSE(toggle->Checked());

    // A release away from the switch is no click.
    SendMouse(*toggle, QEvent::MouseButtonPress, track, Qt::LeftButton, Qt::LeftButton);
    // The press was on the track, so only the release position decides here. The log below still
    // holds four entries, so neither handler ran for this pair.
    SendMouse(*toggle, QEvent::MouseButtonRelease, QPoint(-20, 5), Qt::LeftButton, Qt::NoButton);
    EXPECT_FALSE(toggle->Checked());
    EXPECT_EQ(events, (std::vector<std::string>{"click", "on", "click", "off"}));
}

TEST_F(ToggleSwitch, SetCheckedRaisesOnChangeOnlyForANewValue)
{
    std::vector<std::string> events;
    TToggleSwitch* toggle = MakeSwitch(Form(), events);
    // A new switch is off, so this sets the value it already has and must stay silent.
    toggle->SetChecked(false);
    EXPECT_TRUE(events.empty());
    toggle->SetChecked(true);
    toggle->SetChecked(true);
    // One entry for two calls with true, and no "click": setting the value from code does not
    // raise OnClick.
    EXPECT_EQ(events, (std::vector<std::string>{"on"}));
}

TEST_F(ToggleSwitch, TrackShowsTheStateAndTheKnobMoves)
{
    std::vector<std::string> events;
    TToggleSwitch* toggle = MakeSwitch(Form(), events);
    // The pixel positions below depend on this size; half of 26 gives the centre line at 13.
    EXPECT_EQ(toggle->size(), QSize(140, 26));
    const int cy = 13;
    // Off: Border track, white knob on the left.
    EXPECT_PIXEL(*toggle, 11, cy, White);
    EXPECT_PIXEL(*toggle, 30, cy, Palette.Border);
    toggle->SetChecked(true);
    EXPECT_PIXEL(*toggle, 27, cy, White);
    // The left end, close to where the knob was sampled at x = 11 while off, now shows the track
    // in its on colour.
    EXPECT_PIXEL(*toggle, 8, cy, Palette.Accent);
    // Corners outside the rounded track show the backdrop.
    EXPECT_PIXEL(*toggle, 0, 2, Palette.Background);
}

TEST_F(ToggleSwitch, FocusRingUsesAccentHover)
{
    std::vector<std::string> events;
    TToggleSwitch* toggle = MakeSwitch(Form(), events);
    // Keyboard focus in Qt needs a visible, active window, so the form must be shown before
    // setFocus can take effect.
    ShowForm();
    // Showing a window can hand focus to a child, so it is taken away to get a known unfocused
    // start.
    toggle->clearFocus();
    // x = 19 lies halfway between the two knob positions 11 and 27, and y = 2 is the top edge of
    // the track, where the ring is drawn.
    EXPECT_PIXEL(*toggle, 19, 2, Palette.Border);
    toggle->setFocus();
    // Stops here if focus was not granted, since the ring colour would then say nothing about the
    // drawing code.
    ASSERT_TRUE(toggle->hasFocus());
    EXPECT_PIXEL(*toggle, 19, 2, Palette.AccentHover);
}

TEST_F(ToggleSwitch, FocusRingOnAnOnSwitchTakesTheTextColour)
{
    std::vector<std::string> events;
    TToggleSwitch* toggle = MakeSwitch(Form(), events);
    ShowForm();
    toggle->SetChecked(true);
    for (const bool dark : {true, false}) {
        // The expectations read Palette after this call, so they follow whichever palette is
        // loaded.
        LoadPalette(dark);
        toggle->setFocus();
        ASSERT_TRUE(toggle->hasFocus());
        // An off switch uses AccentHover for its ring; on the Accent track the ring is Text
        // instead, in both palettes.
        EXPECT_PIXEL(*toggle, 19, 2, Palette.Text);
        toggle->clearFocus();
        EXPECT_PIXEL(*toggle, 19, 2, Palette.Accent);
    }
}

}  // namespace
