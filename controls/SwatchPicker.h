// TSwatchPicker: chooses an entry's avatar colour: cell 0 "A" stands for the automatic colour,
// cells 1-11 are fixed swatches, the same in both themes.
#pragma once

#include "controls/GridPicker.h"

#include <array>

// The swatches of cells 1-11, in cell order.
inline constexpr std::array<TColor, 11> SwatchColors{
    RgbColor(99, 102, 241), RgbColor(139, 92, 246), RgbColor(236, 72, 153),  RgbColor(239, 68, 68),
    RgbColor(249, 115, 22), RgbColor(245, 158, 11), RgbColor(16, 185, 129),  RgbColor(20, 184, 166),
    RgbColor(14, 165, 233), RgbColor(59, 130, 246), RgbColor(100, 116, 139),
};

class TSwatchPicker : public TGridPicker {
    Q_OBJECT

public:
    // 12 cells of 34 with gaps of 8; cell 0 selected.
    explicit TSwatchPicker(QWidget* parent = nullptr);

    // NoColor while the automatic cell is selected, else the swatch.
    TColor SelectedColor() const;
    // Empty while the automatic cell is selected, else the swatch as "#RRGGBB" (upper case).
    QString ColorHex() const;

    // Selects the swatch whose colour the text names (compared as colours, so the letter case
    // of the digits does not matter), or the automatic cell for a malformed text, an empty text
    // or a colour that is no swatch; repaints without raising OnChange.
    void SetColorHex(const QString& text);

protected:
    void PaintShapes(TLayer& layer) override;
    void PaintText(QPainter& canvas) override;
};
