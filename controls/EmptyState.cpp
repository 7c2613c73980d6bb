/*
 * Paints a centred placeholder: an icon in a circle, a title below it and a message under that.
 * The circle's centre is worked out from the current size, and the icon, title and message are all
 * placed from it, so nothing has to be recomputed on a resize.
 */
#include "controls/EmptyState.h"

#include <QPainter>

namespace {

// Design measures (96 dpi), passed through Scale where used.
constexpr int CentreRaise = 40;  // the circle's centre above the middle
constexpr int CircleRadius = 44;
// Must stay half of IconSize, or the icon drifts off the circle's centre.
constexpr int IconHalf = 22;
constexpr int IconSize = 44;
constexpr int TitleInset = 20;
// The circle ends 44 below its centre, which leaves a gap of 16 above the title.
constexpr int TitleTop = 60;  // below the circle's centre
constexpr int TitleBottom = 90;
constexpr int MessageInset = 40;
constexpr int MessageTop = 92;
constexpr int MessageBottom = 150;
constexpr int TitleSize = 14;  // points, bold
constexpr int MessageSize = 10;

}  // namespace

TEmptyState::TEmptyState(QWidget* parent) : TThemedControl(parent)
{
    setFocusPolicy(Qt::NoFocus);
}

void TEmptyState::SetContent(int glyph, const QString& title, const QString& message)
{
    glyph_ = glyph;
    title_ = title;
    message_ = message;
    update();
}

QPoint TEmptyState::CircleCentre() const
{
    // At 96 dpi a height of 400 gives y = 160, so the title spans 220 to 250 and the message 252
    // to 310.
    return {width() / 2, height() / 2 - Scale(CentreRaise)};
}

QRect TEmptyState::TitleRect() const
{
    const int cy = CircleCentre().y();
    return RectLTRB(Scale(TitleInset), cy + Scale(TitleTop), width() - Scale(TitleInset), cy + Scale(TitleBottom));
}

QRect TEmptyState::MessageRect() const
{
    const int cy = CircleCentre().y();
    return RectLTRB(Scale(MessageInset), cy + Scale(MessageTop), width() - Scale(MessageInset),
                    cy + Scale(MessageBottom));
}

void TEmptyState::PaintShapes(TLayer& layer)
{
    const QPoint centre = CircleCentre();
    const auto cx = float(centre.x());
    const auto cy = float(centre.y());
    FillCircle(layer, cx, cy, float(Scale(CircleRadius)), Palette.AccentSoft);
    const auto half = float(Scale(IconHalf));
    DrawIcon(layer, glyph_, cx - half, cy - half, float(Scale(IconSize)), Palette.Accent);
}

void TEmptyState::PaintText(QPainter& canvas)
{
    DrawTextIn(canvas, TitleRect(), title_, TitleSize, true, Palette.Text, ahCenter, avCenter, false, false);
    // Aligned to the top, so a short message stays close under the title.
    DrawTextIn(canvas, MessageRect(), message_, MessageSize, false, Palette.TextMuted, ahCenter, avTop, true, false);
}
