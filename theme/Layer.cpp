// The antialiased drawing layer: a QImage painted with QPainter at the widget's pixel ratio.
#include "theme/Theme.h"

#include <QPainter>
#include <QPainterPath>
#include <QWidget>

#include <algorithm>
#include <cmath>

// Holds an image sized in physical pixels but drawn on in device-independent ones, together with
// the shape functions for it. NewLayer makes a layer filled with the backdrop; each shape call
// then opens its own short-lived TLayerPainter, selects fill or stroke and draws; BlitLayer copies
// the result to a canvas. Later shapes cover earlier ones, so the order of calls is the order of
// stacking. Sizes below 1 are raised to 1, which keeps the image paintable.
TLayer::TLayer(int width, int height, TColor backdrop, qreal devicePixelRatio)
    : width_(std::max(width, 1)), height_(std::max(height, 1))
{
    const qreal ratio = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
    // Rounds up so that a partly covered pixel at the edge still exists: 101 at ratio 1.25 is
    // 126.25 and becomes 127.
    const int imageWidth = std::max(1, int(std::ceil(width_ * ratio)));
    const int imageHeight = std::max(1, int(std::ceil(height_ * ratio)));
    image_ = QImage(imageWidth, imageHeight, QImage::Format_ARGB32_Premultiplied);
    image_.setDevicePixelRatio(ratio);
    image_.fill(ToQColor(backdrop));
}

TPixel TLayer::PixelAt(int imageX, int imageY) const
{
    // Coordinates count image pixels, so at ratio 2 the point (5, 5) is read at (10, 10). The
    // image stores channels multiplied by alpha, which is undone here.
    return qUnpremultiply(image_.pixel(imageX, imageY));
}

TLayer NewLayer(int width, int height, TColor backdrop, qreal devicePixelRatio)
{
    return TLayer(width, height, backdrop, devicePixelRatio);
}

TLayer NewLayer(const QWidget& widget, TColor backdrop)
{
    return TLayer(widget.width(), widget.height(), backdrop, widget.devicePixelRatioF());
}

namespace {

// A painter on the layer with antialiasing on; coordinates are device-independent pixels.
class TLayerPainter : public QPainter {
public:
    // QPainter allows one active painter per image, so each must be destroyed before the next
    // shape starts.
    explicit TLayerPainter(TLayer& layer) : QPainter(&layer.Image()) { setRenderHint(QPainter::Antialiasing, true); }

    void UseFill(const QColor& colour)
    {
        // QPainter's default pen would add a black outline.
        setPen(Qt::NoPen);
        setBrush(colour);
    }

    void UseStroke(const QColor& colour, float penWidth)
    {
        setPen(QPen(colour, qreal(penWidth), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        setBrush(Qt::NoBrush);
    }
};

QColor PixelColour(TPixel pixel)
{
    // fromRgba keeps the alpha, which the QColor constructor taking a QRgb ignores.
    return QColor::fromRgba(pixel);
}

}  // namespace

void FillRoundRect(TLayer& layer, float x1, float y1, float x2, float y2, float radius, TColor colour)
{
    TLayerPainter painter(layer);
    painter.UseFill(ToQColor(colour));
    const QRectF rect(QPointF(x1, y1), QPointF(x2, y2));
    painter.drawRoundedRect(rect.normalized(), qreal(radius), qreal(radius));
}

void StrokeRoundRect(TLayer& layer, float x1, float y1, float x2, float y2, float radius, TColor colour, float penWidth)
{
    // The pen straddles its path, so moving in by half of it keeps the stroke inside the given
    // edges: 0 to 10 with pen 2 is drawn along 1 to 9. A box narrower than the pen comes out
    // negative and draws nothing.
    const float half = penWidth / 2;
    const QRectF rect(QPointF(x1 + half, y1 + half), QPointF(x2 - half, y2 - half));
    if (rect.width() < 0 || rect.height() < 0) {
        return;
    }
    const qreal innerRadius = std::max(radius - half, 0.0f);
    TLayerPainter painter(layer);
    painter.UseStroke(ToQColor(colour), penWidth);
    painter.drawRoundedRect(rect, innerRadius, innerRadius);
}

void FillCircle(TLayer& layer, float cx, float cy, float r, TColor colour)
{
    TLayerPainter painter(layer);
    painter.UseFill(ToQColor(colour));
    painter.drawEllipse(QPointF(cx, cy), qreal(r), qreal(r));
}

void BlitLayer(const TLayer& layer, QPainter& canvas)
{
    canvas.save();
    // Replaces what is on the canvas, alpha included, instead of blending over it. The save and
    // restore keep this mode from reaching the caller's later drawing.
    canvas.setCompositionMode(QPainter::CompositionMode_Source);
    canvas.drawImage(QPointF(0, 0), layer.Image());
    canvas.restore();
}

void StrokeEllipse(TLayer& layer, float cx, float cy, float rx, float ry, TPixel pixel, float penWidth)
{
    TLayerPainter painter(layer);
    painter.UseStroke(PixelColour(pixel), penWidth);
    painter.drawEllipse(QPointF(cx, cy), qreal(rx), qreal(ry));
}

void StrokeLine(TLayer& layer, float x1, float y1, float x2, float y2, TPixel pixel, float penWidth)
{
    TLayerPainter painter(layer);
    painter.UseStroke(PixelColour(pixel), penWidth);
    painter.drawLine(QLineF(x1, y1, x2, y2));
}

void StrokePolyline(TLayer& layer, std::span<const QPointF> points, TPixel pixel, float penWidth)
{
    if (points.empty()) {
        return;
    }
    TLayerPainter painter(layer);
    painter.UseStroke(PixelColour(pixel), penWidth);
    painter.drawPolyline(points.data(), int(points.size()));
}

void StrokePolygon(TLayer& layer, std::span<const QPointF> points, TPixel pixel, float penWidth)
{
    if (points.empty()) {
        return;
    }
    TLayerPainter painter(layer);
    painter.UseStroke(PixelColour(pixel), penWidth);
    painter.drawPolygon(points.data(), int(points.size()));
}

void FillPolygon(TLayer& layer, std::span<const QPointF> points, TPixel pixel)
{
    if (points.empty()) {
        return;
    }
    TLayerPainter painter(layer);
    painter.UseFill(PixelColour(pixel));
    // Winding fill leaves no hole where an outline overlaps itself in the same direction, as the
    // odd-even default would.
    painter.drawPolygon(points.data(), int(points.size()), Qt::WindingFill);
}
