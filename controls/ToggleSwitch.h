// TToggleSwitch: an on/off switch with a caption to its right.
#pragma once

#include "controls/ThemedControl.h"

class TToggleSwitch : public TThemedControl {
    Q_OBJECT

public:
    // Tab stop, Scale(140) × Scale(26), hand cursor, off.
    explicit TToggleSwitch(QWidget* parent = nullptr);

    bool Checked() const { return checked_; }
    // When the value differs: stores it, repaints and raises OnChange (also when the owner
    // makes the change).
    void SetChecked(bool checked);

    // Raises OnClick, then flips Checked. A click anywhere on the control, caption included,
    // and Space do this.
    void Click();

    TNotifyEvent OnClick;
    TNotifyEvent OnChange;

protected:
    void PaintShapes(TLayer& layer) override;
    void PaintText(QPainter& canvas) override;

    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    bool checked_ = false;
    bool clickArmed_ = false;  // a left press began on the switch
};
