// TThemedControl: the base of every owner-drawn control.
#pragma once

#include "theme/Theme.h"

#include <QPalette>
#include <QString>
#include <QWidget>

#include <functional>
#include <initializer_list>
#include <utility>

class QPainter;

// A notification without arguments (the control that raised it is known to the handler).
using TNotifyEvent = std::function<void()>;

// An opaque, double-buffered widget that paints every pixel of its rectangle itself.
//
// The default paint runs the four steps every control follows:
//   1. a layer of the control's size filled with BackdropColor() (the colour actually behind the
//      control, so antialiased edges blend into it),
//   2. PaintShapes(layer): fills, outlines and icons,
//   3. the layer copied onto the canvas in one step,
//   4. PaintText(canvas): text drawn over the copied layer.
// Controls override the two hooks; a control that paints differently overrides paintEvent.
class TThemedControl : public QWidget {
    Q_OBJECT

public:
    explicit TThemedControl(QWidget* parent = nullptr);

    // The colour this control presents as backdrop to its children. The base returns its own
    // backdrop colour; panels and cards return their fill.
    virtual TColor SurfaceColor() const;

    // The colour behind this control: the SurfaceColor of the nearest themed ancestor, or
    // Background when a top-level window (or no parent at all) comes first. Plain widgets in
    // between are skipped.
    TColor BackdropColor() const;

    // The control's text; changing it repaints.
    const QString& Caption() const { return caption_; }
    void SetCaption(const QString& caption);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;

    // The device pixel ratio a layer needs to match the canvas pixel for pixel.
    qreal PaintRatio(const QPainter& canvas) const;

    // Step 2 of the paint: shapes on the layer.
    virtual void PaintShapes(TLayer& layer);
    // Step 4 of the paint: text on the canvas, over the copied layer.
    virtual void PaintText(QPainter& canvas);

private:
    // Hover follows Qt's enter and leave events, and Qt sends no leave while a modal dialog or a
    // file dialog holds the mouse, nor when the window gets it back. When the window becomes
    // active again, or the control is hidden, a control that is not under the pointer is told
    // the mouse has left it.
    void LeaveUnlessUnderPointer();

    QString caption_;
};

// Gives the Qt widget inside a control (an edit box, the notes box) the palette colours of its
// roles. Sets the palette only when a colour differs, because it is called while painting and a
// new palette would ask for another paint.
void SyncWidgetColours(QWidget& widget, std::initializer_list<std::pair<QPalette::ColorRole, TColor>> colours);
