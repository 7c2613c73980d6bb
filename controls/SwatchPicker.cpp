#include "controls/SwatchPicker.h"

#include <QPainter>

namespace {

// Design measures (96 dpi), passed through Scale where used.
constexpr int DesignCellSize = 34;
constexpr int DesignCellGap = 8;
constexpr int DotInset = 5;       // dot radius: half the cell less this
constexpr int HoverGrowth = 1;    // a hovered dot grows by this
constexpr int SelectedInset = 3;  // the selection ring's radius: half the cell less half of this
constexpr int CheckSize = 16;
constexpr int CheckOffset = 8;  // from the centre to the check box's corner
constexpr int FocusGrow = 2;
constexpr float FocusMix = 0.5f;  // focus ring: Accent mixed towards the backdrop
constexpr int AutoCellSize = 9;   // points, bold

constexpr int CellTotal = int(SwatchColors.size()) + 1;

const QString AutoCellText = QStringLiteral("A");

void Ring(TLayer& layer, float cx, float cy, float radius, TColor colour, float penWidth)
{
    StrokeEllipse(layer, cx, cy, radius, radius, ToPixel(colour, 255), penWidth);
}

}  // namespace

TSwatchPicker::TSwatchPicker(QWidget* parent) : TGridPicker(parent, CellTotal, DesignCellSize, DesignCellGap, FocusGrow)
{
}

TColor TSwatchPicker::SelectedColor() const
{
    if (Selected() <= 0) {
        return NoColor;
    }
    return SwatchColors[std::size_t(Selected() - 1)];
}

QString TSwatchPicker::ColorHex() const
{
    if (Selected() <= 0) {
        return {};
    }
    return ColorToHex(SelectedColor());
}

void TSwatchPicker::SetColorHex(const QString& text)
{
    int index = 0;
    TColor colour = NoColor;
    if (HexToColor(text, colour)) {
        for (std::size_t i = 0; i < SwatchColors.size(); ++i) {
            if (SwatchColors[i] == ResolveColor(colour)) {
                index = int(i) + 1;
            }
        }
    }
    SelectSilently(index);
}

void TSwatchPicker::PaintShapes(TLayer& layer)
{
    const TColor backdrop = BackdropColor();
    const auto cell = float(CellSize());
    for (int i = 0; i < CellCount(); ++i) {
        const QRect r = CellRect(i);
        const float cx = float(r.left()) + cell * 0.5f;
        const float cy = float(r.top()) + cell * 0.5f;
        const bool selected = i == Selected();
        float radius = cell * 0.5f - float(Scale(DotInset));
        if (i == Hovered() && !selected) {
            radius += float(Scale(HoverGrowth));
        }
        if (i == 0) {
            Ring(layer, cx, cy, radius, Palette.TextFaint, 1.5f);
        } else {
            FillCircle(layer, cx, cy, radius, SwatchColors[std::size_t(i - 1)]);
        }
        if (selected) {
            Ring(layer, cx, cy, cell * 0.5f - float(Scale(SelectedInset)) * 0.5f, Palette.Text, 2.0f);
            if (i > 0) {
                const auto offset = float(Scale(CheckOffset));
                DrawIcon(layer, glCheck, cx - offset, cy - offset, float(Scale(CheckSize)), White);
            }
        }
    }
    if (hasFocus()) {
        const QRect r = CellRect(Selected());
        const auto grow = float(Scale(FocusGrow));
        StrokeRoundRect(layer, float(r.left()) - grow, float(r.top()) - grow, float(r.left()) + cell + grow,
                        float(r.top()) + cell + grow, cell * 0.5f + grow, MixColor(Palette.Accent, backdrop, FocusMix),
                        1.5f);
    }
}

void TSwatchPicker::PaintText(QPainter& canvas)
{
    // The automatic cell keeps its letter muted; its selection shows as the ring.
    DrawTextIn(canvas, CellRect(0), AutoCellText, AutoCellSize, true, Palette.TextMuted, ahCenter, avCenter, false,
               false);
}
