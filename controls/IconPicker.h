// TIconPicker: chooses an entry's avatar: cell 0 "Aa" stands for the avatar letter (no icon),
// cells 1-17 show the glyphs of IconChoices in table order.
#pragma once

#include "controls/GridPicker.h"

class TIconPicker : public TGridPicker {
    Q_OBJECT

public:
    // 18 cells of 40 with gaps of 6; cell 0 selected.
    explicit TIconPicker(QWidget* parent = nullptr);

    // The id of the chosen icon ("key" ...), empty while the letter cell is selected.
    QString IconId() const;

    // Selects the icon with this id (letter case of A-Z ignored), or the letter cell for an empty
    // or unknown id; repaints without raising OnChange.
    void SetIconId(const QString& id);

protected:
    void PaintShapes(TLayer& layer) override;
    void PaintText(QPainter& canvas) override;
};
