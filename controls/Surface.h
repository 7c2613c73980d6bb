// TSurface: a filled panel, optionally rounded, outlined or edged with separator lines.
#pragma once

#include "controls/ThemedControl.h"

class TSurface : public TThemedControl {
    Q_OBJECT

public:
    explicit TSurface(QWidget* parent = nullptr);

    // The fill, so that children blend into the panel.
    TColor SurfaceColor() const override;

    // Plain fields: the owner sets them and calls update() afterwards.
    int FillRole = prBackground;  // palette role 0-16
    int Radius = 0;               // corner radius in device pixels (owners pass it through Scale)
    bool HasBorder = false;       // 1-pixel outline in Border
    bool LineTop = false;         // separator lines, drawn only when Radius is 0
    bool LineRight = false;
    bool LineBottom = false;

protected:
    void paintEvent(QPaintEvent* event) override;
    void PaintShapes(TLayer& layer) override;
};
