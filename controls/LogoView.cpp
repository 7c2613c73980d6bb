/*
 * Draws the logo in the largest centred square and refuses focus; a 100 × 60 view gives side 60 at
 * (20, 0).
 */
#include "controls/LogoView.h"

#include <algorithm>

TLogoView::TLogoView(QWidget* parent) : TThemedControl(parent)
{
    setFocusPolicy(Qt::NoFocus);
}

void TLogoView::PaintShapes(TLayer& layer)
{
    const int side = std::min(width(), height());
    DrawLogo(layer, float(width() - side) * 0.5f, float(height() - side) * 0.5f, float(side));
}
