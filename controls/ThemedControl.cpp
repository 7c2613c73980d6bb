#include "controls/ThemedControl.h"

#include <QCursor>
#include <QEvent>
#include <QPaintEngine>
#include <QPainter>

#include <algorithm>

TThemedControl::TThemedControl(QWidget* parent) : QWidget(parent)
{
    // Every pixel is painted by the control itself, so Qt never needs to clear behind it; Qt's
    // backing store already double-buffers every widget.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAutoFillBackground(false);
}

qreal TThemedControl::PaintRatio(const QPainter& canvas) const
{
    // Normally the widget's own ratio; higher when the widget is rendered into an image of a
    // finer ratio (grabs for the gallery, print previews), so that shapes stay sharp there too.
    qreal ratio = devicePixelRatioF();
    if (const QPaintEngine* engine = canvas.paintEngine(); engine != nullptr && engine->paintDevice() != nullptr) {
        ratio = std::max(ratio, engine->paintDevice()->devicePixelRatioF());
    }
    return ratio;
}

TColor TThemedControl::SurfaceColor() const
{
    return BackdropColor();
}

TColor TThemedControl::BackdropColor() const
{
    for (const QWidget* ancestor = parentWidget(); ancestor != nullptr; ancestor = ancestor->parentWidget()) {
        if (const auto* themed = qobject_cast<const TThemedControl*>(ancestor)) {
            return themed->SurfaceColor();
        }
        if (ancestor->isWindow()) {
            break;
        }
    }
    return Palette.Background;
}

void TThemedControl::SetCaption(const QString& caption)
{
    if (caption == caption_) {
        return;
    }
    caption_ = caption;
    setAccessibleName(caption_);
    update();
}

bool TThemedControl::event(QEvent* event)
{
    const bool handled = QWidget::event(event);
    // Qt passes the activation of the window on to every visible child.
    if (event->type() == QEvent::WindowActivate) {
        LeaveUnlessUnderPointer();
    }
    return handled;
}

void TThemedControl::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    QEvent leave(QEvent::Leave);
    leaveEvent(&leave);
}

void TThemedControl::LeaveUnlessUnderPointer()
{
    if (isVisible() && rect().contains(mapFromGlobal(QCursor::pos()))) {
        return;
    }
    QEvent leave(QEvent::Leave);
    leaveEvent(&leave);
}

void TThemedControl::paintEvent(QPaintEvent* /*event*/)
{
    QPainter canvas(this);
    TLayer layer = NewLayer(width(), height(), BackdropColor(), PaintRatio(canvas));
    PaintShapes(layer);
    BlitLayer(layer, canvas);
    PaintText(canvas);
}

void TThemedControl::PaintShapes(TLayer& /*layer*/) {}

void TThemedControl::PaintText(QPainter& /*canvas*/) {}

void SyncWidgetColours(QWidget& widget, std::initializer_list<std::pair<QPalette::ColorRole, TColor>> colours)
{
    QPalette palette = widget.palette();
    bool changed = false;
    for (const auto& [role, colour] : colours) {
        const QColor wanted = ToQColor(colour);
        if (palette.color(role) != wanted) {
            palette.setColor(role, wanted);
            changed = true;
        }
    }
    if (changed) {
        widget.setPalette(palette);
    }
}
