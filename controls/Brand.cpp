/*
 * Paints the logo mark with the product name and a subtitle line to its right. The logo is centred
 * vertically and both text lines are placed from its top edge, so they move together when the
 * height changes. The subtitle is kept between paints.
 */
#include "controls/Brand.h"

#include <QPainter>

namespace {

// Design measures (96 dpi), passed through Scale where used.
constexpr int DefaultHeight = 76;
constexpr int LogoLeft = 18;
constexpr int LogoSize = 38;
constexpr int TextLeft = 68;
constexpr int TextRightInset = 8;
constexpr int NameTop = -1;  // relative to the logo's top
constexpr int NameBottom = 20;
// One less than NameBottom, so the two line boxes overlap by a pixel; the subtitle's box ends
// level with the logo's bottom.
constexpr int SubtitleTop = 19;
constexpr int SubtitleBottom = 38;
constexpr int NameSize = 11;  // points, bold
constexpr int SubtitleSize = 8;

const QString ProductName = QStringLiteral("Keyhollow");

}  // namespace

TBrand::TBrand(QWidget* parent) : TThemedControl(parent)
{
    setFocusPolicy(Qt::NoFocus);
    resize(width(), Scale(DefaultHeight));
}

void TBrand::SetSubtitle(const QString& subtitle)
{
    if (subtitle == subtitle_) {
        return;
    }
    subtitle_ = subtitle;
    update();
}

int TBrand::LogoTop() const
{
    // At 96 dpi and the default height: (76 - 38) / 2 = 19.
    return (height() - Scale(LogoSize)) / 2;
}

void TBrand::PaintShapes(TLayer& layer)
{
    DrawLogo(layer, float(Scale(LogoLeft)), float(LogoTop()), float(Scale(LogoSize)));
}

void TBrand::PaintText(QPainter& canvas)
{
    const int top = LogoTop();
    const int right = width() - Scale(TextRightInset);
    DrawTextIn(canvas, RectLTRB(Scale(TextLeft), top + Scale(NameTop), right, top + Scale(NameBottom)), ProductName,
               NameSize, true, Palette.Text, ahLeft, avCenter, false, false);
    DrawTextIn(canvas, RectLTRB(Scale(TextLeft), top + Scale(SubtitleTop), right, top + Scale(SubtitleBottom)),
               subtitle_, SubtitleSize, false, Palette.TextFaint, ahLeft, avCenter, false, false);
}
