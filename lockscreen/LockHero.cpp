#include "lockscreen/LockScreen.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace {

// Design measures (96 dpi), each passed through Scale on its own.
constexpr int CircleCentreY = 38;
constexpr int CircleRadius = 40;
constexpr int LogoOffsetX = 29;
constexpr int LogoTop = 9;
constexpr int LogoSize = 58;
constexpr int TitleTop = 86;
constexpr int TitleBottom = 116;
constexpr int SubtitleBottom = 138;
constexpr int PathBottom = 158;
constexpr int PathInset = 8;

constexpr int TitlePoints = 16;
constexpr int SubtitlePoints = 10;
constexpr int PathPoints = 8;

}  // namespace

TLockHero::TLockHero(QWidget* parent) : TThemedControl(parent) {}

void TLockHero::SetTexts(const QString& title, const QString& subtitle, const QString& path)
{
    title_ = title;
    subtitle_ = subtitle;
    path_ = path;
    update();
}

int TLockHero::ExtraHeight() const
{
    // One line normally; a subtitle wider than the hero (the create mode's rule with a wide
    // default font) wraps, and the hero grows by the lines it adds.
    if (TextWidthOf(subtitle_, SubtitlePoints, false, false) <= width()) {
        return 0;
    }
    const QFontMetrics metrics(ThemeFont(SubtitlePoints, false, false));
    const QRect needed = metrics.boundingRect(QRect(0, 0, std::max(width(), 1), 10000), Qt::TextWordWrap, subtitle_);
    return std::max(needed.height() - metrics.height(), 0);
}

void TLockHero::PaintShapes(TLayer& layer)
{
    const int cx = width() / 2;
    // The circle reaches above the hero's top edge and is cut there.
    FillCircle(layer, float(cx), float(Scale(CircleCentreY)), float(Scale(CircleRadius)), Palette.AccentSoft);
    DrawLogo(layer, float(cx - Scale(LogoOffsetX)), float(Scale(LogoTop)), float(Scale(LogoSize)));
}

void TLockHero::PaintText(QPainter& canvas)
{
    const int w = width();
    DrawTextIn(canvas, RectLTRB(0, Scale(TitleTop), w, Scale(TitleBottom)), title_, TitlePoints, true, Palette.Text,
               ahCenter, avCenter, false, false);
    const int extra = ExtraHeight();
    DrawTextIn(canvas, RectLTRB(0, Scale(TitleBottom), w, Scale(SubtitleBottom) + extra), subtitle_, SubtitlePoints,
               false, Palette.TextMuted, ahCenter, avCenter, extra > 0, false);
    DrawTextIn(
        canvas,
        RectLTRB(Scale(PathInset), Scale(SubtitleBottom) + extra, w - Scale(PathInset), Scale(PathBottom) + extra),
        path_, PathPoints, false, Palette.TextFaint, ahCenter, avCenter, false, false);
}
