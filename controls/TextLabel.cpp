#include "controls/TextLabel.h"

#include <QPainter>

TTextLabel::TTextLabel(QWidget* parent) : TThemedControl(parent)
{
    setFocusPolicy(Qt::NoFocus);
}

void TTextLabel::paintEvent(QPaintEvent* /*event*/)
{
    // Text only: no shapes, so the backdrop is filled directly instead of through a layer.
    QPainter canvas(this);
    canvas.fillRect(rect(), ToQColor(BackdropColor()));
    DrawTextIn(canvas, rect(), Caption(), FontSize, Bold, Palette[ColorRole], AlignH, AlignV, WordWrap, Mono);
}
