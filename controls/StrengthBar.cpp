/*
 * Shows a score as a row of segments with a coloured word beside it. SetScore stores the value and
 * asks for a repaint; PaintShapes and PaintText then both derive their look from score_ through
 * LevelColor, so segments and word match. A negative score leaves the segments unlit and the word
 * out.
 */
#include "controls/StrengthBar.h"

#include "controls/Accessibility.h"

#include <QPainter>

#include <algorithm>

namespace {

// Design measures (96 dpi), passed through Scale where used.
constexpr int DefaultHeight = 20;
constexpr int LabelSpace = 90;  // right of the bar, for the word
constexpr int LabelGap = 10;
constexpr int SegmentGap = 4;
constexpr int SegmentHalfHeight = 2;
constexpr int SegmentCount = 4;
constexpr int LabelSize = 9;  // points, bold

}  // namespace

TStrengthBar::TStrengthBar(QWidget* parent) : TThemedControl(parent)
{
    resize(width(), Scale(DefaultHeight));
}

void TStrengthBar::SetScore(int score)
{
    if (score == score_) {
        return;
    }
    score_ = score;
    update();
    NotifyValue(*this, score_);
}

QString TStrengthBar::LevelLabel(int score)
{
    const std::string_view label = StrengthLabel(score);
    // A string_view need not end in a null character, so its length is passed along.
    return QString::fromUtf8(label.data(), qsizetype(label.size()));
}

TColor TStrengthBar::LevelColor(int score)
{
    switch (score) {
    case 0:
    case 1:
        return Palette.Danger;
    case 2:
        return Palette.Warning;
    case 3:
    case 4:
        return Palette.Success;
    default:
        return Palette.Border;
    }
}

void TStrengthBar::PaintShapes(TLayer& layer)
{
    const TColor colour = LevelColor(score_);
    const int barWidth = width() - Scale(LabelSpace);
    // Integer division may leave a few pixels unused: at 100 % scale and width 300, the bar has
    // 210, less 12 for gaps, which makes segments of 49 ending at 208.
    const int segmentWidth = (barWidth - (SegmentCount - 1) * Scale(SegmentGap)) / SegmentCount;
    const int cy = height() / 2;
    const auto half = float(Scale(SegmentHalfHeight));
    for (int i = 0; i < SegmentCount; ++i) {
        const int x = (Scale(SegmentGap) + segmentWidth) * i;
        // Score 0 lights the first segment just as 1 does, so the weakest rating differs from no
        // rating; score 3 lights indexes 0 to 2.
        const bool lit = score_ >= 0 && i <= std::max(score_ - 1, 0);
        FillRoundRect(layer, float(x), float(cy) - half, float(x + segmentWidth), float(cy) + half, half,
                      lit ? colour : Palette.Border);
    }
}

void TStrengthBar::PaintText(QPainter& canvas)
{
    if (score_ < 0) {
        return;
    }
    const int left = width() - Scale(LabelSpace) + Scale(LabelGap);
    DrawTextIn(canvas, RectLTRB(left, 0, width(), height()), LevelLabel(score_), LabelSize, true, LevelColor(score_),
               ahLeft, avCenter, false, false);
}
