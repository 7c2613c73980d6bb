/*
 * Maps between a value range and a horizontal track. Mouse and keyboard input both end in
 * SetPosition, which clamps, stores, repaints and notifies, so position_ changes nowhere else
 * after construction. PositionFromX turns a pixel into a value and KnobX turns the value back into
 * a pixel for painting; both use the same track ends.
 */
#include "controls/Slider.h"

#include "controls/Accessibility.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Design measures (96 dpi), passed through Scale where used.
constexpr int DefaultHeight = 26;
constexpr int TrackInset = 10;  // from each side to the track's end
constexpr int TrackHalfHeight = 2;
constexpr int KnobRadius = 9;
constexpr int KnobHoleRadius = 6;
constexpr int FocusRingRadius = 11;
constexpr int FocusRingPen = 2;
constexpr int FocusRingAlpha = 90;  // of 255

}  // namespace

TSlider::TSlider(QWidget* parent) : TThemedControl(parent)
{
    // Reached with Tab, and takes the focus itself when pressed.
    setFocusPolicy(Qt::TabFocus);
    resize(width(), Scale(DefaultHeight));
    setCursor(Qt::PointingHandCursor);
}

void TSlider::SetPosition(int position)
{
    position = std::max(position, Min);
    position = std::min(position, Max);
    // An unchanged value ends here, so dragging within one value's pixels raises no events, and a
    // handler that sets the same position again does not recurse.
    if (position == position_) {
        return;
    }
    position_ = position;
    update();
    NotifyValue(*this, position_);
    if (OnChange) {
        // Calling a copy lets the handler replace OnChange while it runs. No member is used after
        // the call.
        const TNotifyEvent handler = OnChange;
        handler();
    }
}

int TSlider::TrackLeft() const
{
    return Scale(TrackInset);
}

int TSlider::TrackRight() const
{
    return width() - Scale(TrackInset);
}

float TSlider::KnobX() const
{
    const int left = TrackLeft();
    if (Min >= Max) {
        return float(left);
    }
    // Subtracting as double avoids integer overflow for very wide ranges. With a track from 10 to
    // 210, range 0 to 100 and position 50, the knob sits at 110.
    const double fraction = (double(position_) - Min) / (double(Max) - Min);
    return float(left + (TrackRight() - left) * fraction);
}

void TSlider::PositionFromX(int x)
{
    const int left = TrackLeft();
    const int right = TrackRight();
    // A control too narrow for a track ignores the mouse; this also keeps the division below from
    // having a zero divisor.
    if (left >= right) {
        return;
    }
    // Rounded to nearest with ties to even; a point beyond either end is clamped, in double
    // first so that no integer overflows on the way to SetPosition.
    const double offset = std::nearbyint((double(Max) - Min) * (x - left) / (right - left));
    // std::clamp requires its lower bound not to exceed the upper one, hence the smaller of Min
    // and Max.
    const double value = std::clamp(double(Min) + offset, double(std::min(Min, Max)), double(Max));
    SetPosition(int(value));
}

void TSlider::PaintShapes(TLayer& layer)
{
    const auto left = float(TrackLeft());
    const auto right = float(TrackRight());
    const auto cy = float(height() / 2);
    const auto half = float(Scale(TrackHalfHeight));
    const float knobX = KnobX();
    // The order matters: the accent part covers the track up to the knob's centre, then the knob
    // and its white hole cover the joint.
    FillRoundRect(layer, left, cy - half, right, cy + half, half, Palette.Border);
    FillRoundRect(layer, left, cy - half, knobX, cy + half, half, Palette.Accent);
    FillCircle(layer, knobX, cy, float(Scale(KnobRadius)), Palette.Accent);
    FillCircle(layer, knobX, cy, float(Scale(KnobHoleRadius)), White);
    if (hasFocus()) {
        const auto ring = float(Scale(FocusRingRadius));
        StrokeEllipse(layer, knobX, cy, ring, ring, ToPixel(Palette.Accent, FocusRingAlpha),
                      float(Scale(FocusRingPen)));
    }
}

void TSlider::mousePressEvent(QMouseEvent* event)
{
    TThemedControl::mousePressEvent(event);
    // The Tab-only policy gives no focus on a click, so it is requested here, unless the owner has
    // switched focus off.
    if (isEnabled() && focusPolicy() != Qt::NoFocus) {
        setFocus(Qt::MouseFocusReason);
    }
    if (event->button() == Qt::LeftButton) {
        PositionFromX(event->position().toPoint().x());
    }
}

void TSlider::mouseMoveEvent(QMouseEvent* event)
{
    TThemedControl::mouseMoveEvent(event);
    // A move event names no single button, so the held ones are tested.
    if (event->buttons() & Qt::LeftButton) {
        PositionFromX(event->position().toPoint().x());
    }
}

void TSlider::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Down:
        event->accept();
        // Stepping past the limits of int would overflow before SetPosition could clamp, so at the
        // limit the value is passed unchanged.
        SetPosition(position_ == std::numeric_limits<int>::min() ? position_ : position_ - 1);
        return;
    case Qt::Key_Up:
    case Qt::Key_Right:
        event->accept();
        SetPosition(position_ == std::numeric_limits<int>::max() ? position_ : position_ + 1);
        return;
    default:
        TThemedControl::keyPressEvent(event);
        return;
    }
}

void TSlider::focusInEvent(QFocusEvent* event)
{
    TThemedControl::focusInEvent(event);
    // The focus ring is drawn from hasFocus(), so gaining or losing the focus needs a repaint.
    update();
}

void TSlider::focusOutEvent(QFocusEvent* event)
{
    TThemedControl::focusOutEvent(event);
    update();
}
