/*
 * Paints a panel by one of two routes chosen by Radius. A rounded panel goes through the base
 * class, which prepares a layer on the backdrop colour and calls PaintShapes; a square one is
 * filled directly in paintEvent. Both take the fill from FillRole, as does SurfaceColor.
 */
#include "controls/Surface.h"

#include <QPainter>

TSurface::TSurface(QWidget* parent) : TThemedControl(parent) {}

TColor TSurface::SurfaceColor() const
{
    return Palette[FillRole];
}

void TSurface::paintEvent(QPaintEvent* event)
{
    if (Radius > 0) {
        TThemedControl::paintEvent(event);
        return;
    }

    // A square panel needs no antialiasing: fill and lines go straight onto the canvas.
    QPainter canvas(this);
    const int w = width();
    const int h = height();
    // The fill covers the whole widget, so the lines have to follow it.
    canvas.fillRect(rect(), ToQColor(Palette[FillRole]));

    const QColor border = ToQColor(Palette.Border);
    if (LineTop) {
        canvas.fillRect(QRect(0, 0, w, 1), border);
    }
    if (LineRight) {
        canvas.fillRect(QRect(w - 1, 0, 1, h), border);
    }
    if (LineBottom) {
        canvas.fillRect(QRect(0, h - 1, w, 1), border);
    }
    if (HasBorder) {
        canvas.fillRect(QRect(0, 0, w, 1), border);
        canvas.fillRect(QRect(0, h - 1, w, 1), border);
        canvas.fillRect(QRect(0, 0, 1, h), border);
        canvas.fillRect(QRect(w - 1, 0, 1, h), border);
    }
}

void TSurface::PaintShapes(TLayer& layer)
{
    const auto w = float(width());
    const auto h = float(height());
    // The area outside the rounded corners keeps the backdrop colour that the base class put into
    // the layer.
    FillRoundRect(layer, 0, 0, w, h, float(Radius), Palette[FillRole]);
    if (HasBorder) {
        StrokeRoundRect(layer, 0, 0, w, h, float(Radius), Palette.Border, 1.0f);
    }
}
