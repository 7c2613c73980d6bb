// TModernButton: the button used everywhere, in seven kinds.
#pragma once

#include "controls/ThemedControl.h"

// The visual variants; the numbers are fixed. Any other value paints like the default row
// (Surface fill, Text, regular weight).
enum TButtonKind : int {
    bkPrimary = 0,      // Accent fill, bold OnAccent text
    bkSecondary = 1,    // Surface fill with a Border outline
    bkGhost = 2,        // fill only while hovered or pressed
    bkDangerGhost = 3,  // DangerSoft fill only while hovered, Danger text
    bkDanger = 4,       // Danger fill, bold white text
    bkChip = 5,         // pill-shaped, SurfaceAlt fill
    bkSegment = 6,      // fill while hovered or checked; one segment of a choice row
};

// The state that decides a button's colours.
struct TButtonState {
    bool Hovered = false;
    bool Pressed = false;
    bool Checked = false;
    bool Enabled = true;
};

// What a button of a kind looks like in a state, on a backdrop colour, at a height.
struct TButtonLook {
    bool FillDrawn = true;
    bool Outline = false;  // 1-pixel Border outline
    bool Bold = false;
    TColor Fill = 0;
    TColor TextColor = 0;  // caption and icon
    float Radius = 0;
};

TButtonLook ButtonLook(TButtonKind kind, const TButtonState& state, TColor backdrop, int height);

class TModernButton : public TThemedControl {
    Q_OBJECT

public:
    // Tab stop, Scale(110) × Scale(38), hand cursor, bkSecondary, no glyph.
    explicit TModernButton(QWidget* parent = nullptr);

    TButtonKind Kind() const { return kind_; }
    int Glyph() const { return glyph_; }
    bool Checked() const { return checked_; }
    bool Hovered() const { return hovered_; }
    bool Pressed() const { return pressed_; }

    // Each stores the value and repaints, only when it differs from the stored one.
    void SetKind(TButtonKind kind);
    void SetGlyph(int glyph);
    void SetChecked(bool checked);

    // Sets the width to fit the glyph and caption with Scale(16) of padding on each side; a
    // glyph without caption makes a square button of the current height.
    void FitWidth();

    // Raises OnClick, then closes the dialog holding the button with ModalResult when that is
    // not 0. A disabled button does nothing.
    void Click();

    // Plain fields; the owner calls update() after changing Alignment or FontSize.
    int Alignment = 2;    // content placement: 0 left, 1 right, any other value centre
    int ModalResult = 0;  // non-zero: a click closes the owning dialog with this result
    int FontSize = 10;    // caption size in points
    TNotifyEvent OnClick;

protected:
    void PaintShapes(TLayer& layer) override;
    void PaintText(QPainter& canvas) override;

    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Where the glyph and caption go, measured on every paint.
    struct TContentLayout {
        int IconSize = 0;
        int TextWidth = 0;
        int Gap = 0;
        int StartX = 0;
    };

    TButtonLook CurrentLook() const;
    TContentLayout LayoutContent(bool bold) const;
    void SetHovered(bool hovered);

    TButtonKind kind_ = bkSecondary;
    int glyph_ = 0;
    bool hovered_ = false;
    bool pressed_ = false;
    bool checked_ = false;
    // A left press began on the button; a release over it then clicks, wherever the mouse went
    // in between.
    bool clickArmed_ = false;
};
