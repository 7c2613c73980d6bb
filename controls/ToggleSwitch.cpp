/*
 * Draws an on/off switch and turns mouse and Space input into state changes. Both kinds of input
 * end in Click, which raises OnClick and then goes through SetChecked, where the value is stored,
 * a repaint requested and OnChange raised. Painting reads the checked state and the focus afresh
 * each time, so whatever alters either must call update().
 */
#include "controls/ToggleSwitch.h"

#include "controls/Accessibility.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace {

// Design measures (96 dpi), passed through Scale where used.
constexpr int DefaultWidth = 140;
constexpr int DefaultHeight = 26;
constexpr int TrackWidth = 38;
constexpr int TrackHeight = 22;
constexpr int KnobInset = 3;
constexpr int CaptionGap = 10;
constexpr int CaptionSize = 10;  // points

}  // namespace

TToggleSwitch::TToggleSwitch(QWidget* parent) : TThemedControl(parent)
{
    // Reached with Tab; a mouse click does not move the keyboard focus onto the switch.
    setFocusPolicy(Qt::TabFocus);
    resize(Scale(DefaultWidth), Scale(DefaultHeight));
    setCursor(Qt::PointingHandCursor);
}

void TToggleSwitch::SetChecked(bool checked)
{
    // Stopping on an equal value also ends the recursion when an OnChange handler sets the same
    // value again.
    if (checked == checked_) {
        return;
    }
    checked_ = checked;
    update();
    NotifyChecked(*this);
    if (OnChange) {
        // The handler runs from a copy, so it may replace or clear OnChange without destroying the
        // function being executed.
        const TNotifyEvent handler = OnChange;
        handler();
    }
}

void TToggleSwitch::Click()
{
    if (!isEnabled()) {
        return;
    }
    if (OnClick) {
        const TNotifyEvent handler = OnClick;
        handler();
    }
    // checked_ is read after OnClick has run: the handler still sees the old value, and a change
    // it makes itself is what gets flipped here.
    SetChecked(!checked_);
}

void TToggleSwitch::PaintShapes(TLayer& layer)
{
    const auto tw = float(Scale(TrackWidth));
    const auto th = float(Scale(TrackHeight));
    const auto top = float((height() - Scale(TrackHeight)) / 2);
    const TColor track = checked_ ? Palette.Accent : Palette.Border;
    FillRoundRect(layer, 0, top, tw, top + th, th * 0.5f, track);
    if (hasFocus()) {
        // On the accent track of a switched-on toggle an AccentHover ring can hardly be told from
        // the track; there it takes the text colour.
        StrokeRoundRect(layer, 0, top, tw, top + th, th * 0.5f, checked_ ? Palette.Text : Palette.AccentHover, 2.0f);
    }
    // The knob's centre lies half a track height from either end: with unscaled measures x is 11
    // when off and 38 - 11 = 27 when on, with radius 11 - 3 = 8.
    const float knobX = checked_ ? tw - th * 0.5f : th * 0.5f;
    FillCircle(layer, knobX, top + th * 0.5f, th * 0.5f - float(Scale(KnobInset)), White);
}

void TToggleSwitch::PaintText(QPainter& canvas)
{
    const int left = Scale(TrackWidth) + Scale(CaptionGap);
    DrawTextIn(canvas, RectLTRB(left, 0, width(), height()), Caption(), CaptionSize, false, Palette.Text, ahLeft,
               avCenter, false, false);
}

void TToggleSwitch::mousePressEvent(QMouseEvent* event)
{
    TThemedControl::mousePressEvent(event);
    if (event->button() == Qt::LeftButton) {
        clickArmed_ = true;
    }
}

void TToggleSwitch::mouseReleaseEvent(QMouseEvent* event)
{
    TThemedControl::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton) {
        return;
    }
    // Releasing outside the control drops the click, and the flag is cleared before Click so that
    // handlers never run with it still set.
    const bool clicks = clickArmed_ && rect().contains(event->position().toPoint());
    clickArmed_ = false;
    if (clicks) {
        Click();
    }
}

void TToggleSwitch::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Space) {
        event->accept();
        Click();
        return;
    }
    TThemedControl::keyPressEvent(event);
}

void TToggleSwitch::focusInEvent(QFocusEvent* event)
{
    TThemedControl::focusInEvent(event);
    update();
}

void TToggleSwitch::focusOutEvent(QFocusEvent* event)
{
    TThemedControl::focusOutEvent(event);
    update();
}
