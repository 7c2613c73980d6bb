// TSlider: clamping, the mouse along the track, the arrow keys and OnChange.
#include "ControlsTestSupport.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTest>

#include <vector>

namespace {

using Slider = ControlsTest;

// The OnChange handler set by MakeSlider refers to this object itself, so a probe must stay where
// it is, and not be copied or moved, while its slider can still raise changes.
struct SliderProbe {
    TSlider* Slider = nullptr;
    std::vector<int> Changes;
};

// A 220-pixel slider (track from x 10 to 210) over 8 ... 64.
void MakeSlider(QWidget& parent, SliderProbe& probe, int position)
{
    probe.Slider = new TSlider(&parent);
    probe.Slider->setGeometry(0, 0, 220, probe.Slider->height());
    // The range is set before the position, which is clamped to it, and OnChange is attached last,
    // so the starting position is not recorded in Changes.
    probe.Slider->Min = 8;
    probe.Slider->Max = 64;
    probe.Slider->SetPosition(position);
    probe.Slider->OnChange = [&probe] { probe.Changes.push_back(probe.Slider->Position()); };
}

// The event is sent straight to the slider, so the widget needs neither the focus nor a visible
// window. Keys that the slider must leave to others are checked with expectAccepted = false.
void Key(QWidget& widget, Qt::Key key, bool expectAccepted = true)
{
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
    EXPECT_EQ(event.isAccepted(), expectAccepted) << "key " << key;
}

TEST_F(Slider, DefaultsAndClamping)
{
    TSlider slider;
    EXPECT_EQ(slider.Min, 0);
    EXPECT_EQ(slider.Max, 100);
    EXPECT_EQ(slider.Position(), 50);
    EXPECT_EQ(slider.height(), Scale(26));
    std::vector<int> changes;
    slider.OnChange = [&] { changes.push_back(slider.Position()); };
    // 150 is clamped to 100 and reported. Setting 100 again changes nothing, and -5 becomes 0, so
    // three calls leave two entries.
    slider.SetPosition(150);
    slider.SetPosition(100);
    slider.SetPosition(-5);
    EXPECT_EQ(changes, (std::vector<int>{100, 0}));
}

TEST_F(Slider, RightAtMaxStaysAndRaisesNothing)
{
    SliderProbe probe;
    MakeSlider(Form(), probe, 64);
    // Right and Up both add one, Left and Down both take one away. At the maximum the key is still
    // consumed, but no change is raised.
    Key(*probe.Slider, Qt::Key_Right);
    Key(*probe.Slider, Qt::Key_Up);
    EXPECT_EQ(probe.Slider->Position(), 64);
    EXPECT_TRUE(probe.Changes.empty());

    Key(*probe.Slider, Qt::Key_Left);
    Key(*probe.Slider, Qt::Key_Down);
    Key(*probe.Slider, Qt::Key_Up);
    EXPECT_EQ(probe.Changes, (std::vector<int>{63, 62, 63}));

    Key(*probe.Slider, Qt::Key_Home, false);
    Key(*probe.Slider, Qt::Key_Return, false);
    EXPECT_EQ(probe.Slider->Position(), 63);
}

TEST_F(Slider, LeftAtMinStays)
{
    SliderProbe probe;
    MakeSlider(Form(), probe, 8);
    Key(*probe.Slider, Qt::Key_Left);
    EXPECT_EQ(probe.Slider->Position(), 8);
    EXPECT_TRUE(probe.Changes.empty());
}

TEST_F(Slider, FarEndsOfTheTrackGiveMinAndMax)
{
    SliderProbe probe;
    MakeSlider(Form(), probe, 30);
    // The value is Min + (x - 10) * 56 / 200, rounded and clamped. x 0 gives 8 - 2.8, held at 8; x
    // 219 gives 8 + 58.5, held at 64.
    SendMouse(*probe.Slider, QEvent::MouseButtonPress, QPoint(0, 13), Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(probe.Slider->Position(), 8);
    SendMouse(*probe.Slider, QEvent::MouseButtonRelease, QPoint(0, 13), Qt::LeftButton, Qt::NoButton);
    SendMouse(*probe.Slider, QEvent::MouseButtonPress, QPoint(219, 13), Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(probe.Slider->Position(), 64);
    // Exactly at the ends of the track, and halfway (10 + 100: 8 + 28).
    SendMouse(*probe.Slider, QEvent::MouseButtonPress, QPoint(10, 13), Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(probe.Slider->Position(), 8);
    SendMouse(*probe.Slider, QEvent::MouseButtonPress, QPoint(210, 13), Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(probe.Slider->Position(), 64);
    SendMouse(*probe.Slider, QEvent::MouseButtonPress, QPoint(110, 13), Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(probe.Slider->Position(), 36);
    EXPECT_EQ(probe.Changes, (std::vector<int>{8, 64, 8, 64, 36}));
}

TEST_F(Slider, DragRaisesOnChangeOncePerValueAndClampsBeyondTheEnds)
{
    SliderProbe probe;
    MakeSlider(Form(), probe, 8);
    TSlider& slider = *probe.Slider;
    // The slider already stands at 8, so this press starts the drag without adding an entry.
    SendMouse(slider, QEvent::MouseButtonPress, QPoint(10, 13), Qt::LeftButton, Qt::LeftButton);
    // 200 pixels for 56 steps: 3 and 4 pixels along both round to one step.
    for (const int x : {11, 13, 14, 300, 400}) {
        // One pixel is 0.28 of a step. x 11 rounds to 0 steps and stays at 8, x 13 (0.84) and x 14
        // (1.12) both give 9, and 300 and 400 are both held at 64, so five moves raise two
        // changes.
        SendMouse(slider, QEvent::MouseMove, QPoint(x, 13), Qt::NoButton, Qt::LeftButton);
    }
    SendMouse(slider, QEvent::MouseMove, QPoint(-50, 13), Qt::NoButton, Qt::LeftButton);
    SendMouse(slider, QEvent::MouseButtonRelease, QPoint(-50, 13), Qt::LeftButton, Qt::NoButton);
    // Without a held button the mouse moves nothing.
    SendMouse(slider, QEvent::MouseMove, QPoint(100, 13), Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(probe.Changes, (std::vector<int>{9, 64, 8}));
}

TEST_F(Slider, PressTakesTheFocusAndPaintsTheRing)
{
    SliderProbe probe;
    MakeSlider(Form(), probe, 36);
    ShowForm();
    // Showing the form may focus the slider, and the pixel for the ring has to be read without the
    // focus first.
    probe.Slider->clearFocus();
    ASSERT_FALSE(probe.Slider->hasFocus());
    const int knobX = 110;
    const int cy = probe.Slider->height() / 2;
    // 36 is halfway between 8 and 64, so the knob is halfway along the 200-pixel track: 10 + 100.
    // Left of it the track shows the accent colour, right of it the border colour.
    EXPECT_FLOAT_EQ(probe.Slider->KnobX(), 110.0f);
    EXPECT_PIXEL(*probe.Slider, knobX, cy, White);
    EXPECT_PIXEL(*probe.Slider, knobX - 7, cy, Palette.Accent);
    EXPECT_PIXEL(*probe.Slider, knobX - 30, cy, Palette.Accent);
    EXPECT_PIXEL(*probe.Slider, knobX + 30, cy, Palette.Border);
    const TColor beforeRing = PixelOf(*probe.Slider, knobX, cy - 11);

    // The right button separates the two effects of a press: the focus is taken for it too, while
    // only the left button moves the knob.
    SendMouse(*probe.Slider, QEvent::MouseButtonPress, QPoint(knobX, cy), Qt::RightButton, Qt::RightButton);
    EXPECT_TRUE(probe.Slider->hasFocus());
    EXPECT_EQ(probe.Slider->Position(), 36);  // the right button moves nothing
    EXPECT_NE(Rgb(PixelOf(*probe.Slider, knobX, cy - 11)), Rgb(beforeRing));
}

TEST_F(Slider, EqualMinAndMaxKeepTheKnobLeft)
{
    TSlider slider;
    slider.resize(200, slider.height());
    // With Min equal to Max the span is zero, so a position along the track can't be had by
    // dividing by it. The knob then stays at the left end of the track, x 10, and a click anywhere
    // gives the one valid value.
    slider.Min = 5;
    slider.Max = 5;
    slider.SetPosition(9);
    EXPECT_EQ(slider.Position(), 5);
    EXPECT_FLOAT_EQ(slider.KnobX(), 10.0f);
    SendMouse(slider, QEvent::MouseButtonPress, QPoint(150, 13), Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(slider.Position(), 5);
}

}  // namespace
