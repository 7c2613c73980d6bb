#include "controls/ToastBar.h"

#include "controls/Accessibility.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// Design measures (96 dpi), passed through Scale where used.
constexpr int DefaultHeight = 34;
constexpr int DotX = 20;
constexpr int DotRadius = 4;
constexpr int BarWidth = 140;
constexpr int BarRightInset = 16;
constexpr int BarHalfHeight = 2;
constexpr int BarRadius = 2;
constexpr int MessageLeft = 34;
constexpr int MessageRightInset = 30;  // from the track's left end
constexpr int MessageSize = 9;         // points

}  // namespace

TToastBar::TToastBar(QWidget* parent) : TThemedControl(parent)
{
    setFocusPolicy(Qt::NoFocus);
    resize(width(), Scale(DefaultHeight));
}

void TToastBar::SetStatus(const QString& message, int kind, float progress, bool announce)
{
    // A running progress bar going down is one message ticking; one that starts again (a second
    // copy during a countdown) is news.
    const bool ticking = progress >= 0 && progress_ >= 0 && progress <= progress_;
    const bool changed = message != message_;
    message_ = message;
    kind_ = kind;
    progress_ = progress;
    update();
    if (changed && announce && !ticking) {
        NotifyAnnouncement(*this);
    }
}

TColor TToastBar::DotColor(int kind)
{
    switch (kind) {
    case tkSuccess:
        return Palette.Success;
    case tkError:
        return Palette.Danger;
    default:
        return Palette.TextFaint;
    }
}

float TToastBar::ShownProgress(float progress)
{
    // NaN compares false with everything, so it is no progress as well.
    if (!(progress >= 0.0f)) {
        return -1.0f;
    }
    return std::min(progress, 1.0f);
}

QRectF TToastBar::TrackRect() const
{
    const qreal middle = height() * 0.5;
    const qreal half = Scale(BarHalfHeight);
    const qreal left = width() - Scale(BarWidth) - Scale(BarRightInset);
    return QRectF(left, middle - half, Scale(BarWidth), 2 * half);
}

QRect TToastBar::MessageRect() const
{
    return RectLTRB(Scale(MessageLeft), 0, width() - Scale(BarWidth) - Scale(MessageRightInset), height());
}

void TToastBar::PaintShapes(TLayer& layer)
{
    const auto w = float(width());
    const auto h = float(height());
    // The strip has its own fill, not the colour behind it.
    FillRoundRect(layer, 0, 0, w, h, 0, Palette.Sidebar);
    // The separator covers exactly the top pixel row: a 1-pixel line along y = 0.5.
    StrokeLine(layer, 0.5f, 0.5f, w + 0.5f, 0.5f, ToPixel(Palette.Border, 255), 1.0f);

    FillCircle(layer, float(Scale(DotX)), h * 0.5f, float(Scale(DotRadius)), DotColor(kind_));

    const float shown = ShownProgress(progress_);
    if (shown >= 0.0f) {
        const QRectF track = TrackRect();
        const auto left = float(track.left());
        const auto top = float(track.top());
        const auto bottom = float(track.top() + track.height());
        const auto radius = float(Scale(BarRadius));
        FillRoundRect(layer, left, top, float(track.left() + track.width()), bottom, radius, Palette.Border);
        FillRoundRect(layer, left, top, left + shown * float(Scale(BarWidth)), bottom, radius, Palette.Accent);
    }
}

void TToastBar::PaintText(QPainter& canvas)
{
    DrawTextIn(canvas, MessageRect(), message_, MessageSize, false, Palette.TextMuted, ahLeft, avCenter, false, false);
}
