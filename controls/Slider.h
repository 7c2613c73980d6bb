// TSlider: picks an integer between Min and Max with the mouse or the arrow keys.
#pragma once

#include "controls/ThemedControl.h"

class TSlider : public TThemedControl {
    Q_OBJECT

public:
    // Min 0, Max 100, Position 50, tab stop, height Scale(26), hand cursor.
    explicit TSlider(QWidget* parent = nullptr);

    // Plain fields: the owner sets the range, then calls SetPosition.
    int Min = 0;
    int Max = 100;
    TNotifyEvent OnChange;

    int Position() const { return position_; }
    // Raises the value to Min, then lowers it to Max; when the result differs from Position it
    // is stored, the slider repaints and OnChange is raised.
    void SetPosition(int position);

    // The knob's centre x in device pixels (the left end of the track when Min >= Max).
    float KnobX() const;

protected:
    void PaintShapes(TLayer& layer) override;

    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    int TrackLeft() const;
    int TrackRight() const;
    void PositionFromX(int x);

    int position_ = 50;
};
