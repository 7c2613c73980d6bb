// TBrand: the block at the top of the sidebar: the logo mark, "Keyhollow" and a grey second line
// (the open vault's file name).
#pragma once

#include "controls/ThemedControl.h"

class TBrand : public TThemedControl {
    Q_OBJECT

public:
    // Height Scale(76), empty subtitle.
    explicit TBrand(QWidget* parent = nullptr);

    const QString& Subtitle() const { return subtitle_; }
    // Stores the text and repaints when it differs.
    void SetSubtitle(const QString& subtitle);

    // The logo's top edge: the 38-pixel logo centred vertically.
    int LogoTop() const;

protected:
    void PaintShapes(TLayer& layer) override;
    void PaintText(QPainter& canvas) override;

private:
    QString subtitle_;
};
