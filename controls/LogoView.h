// TLogoView: the program's logo mark, as large as fits, centred.
#pragma once

#include "controls/ThemedControl.h"

class TLogoView : public TThemedControl {
    Q_OBJECT

public:
    // The owner sets the size (the About dialog shows it at 76 × 76).
    explicit TLogoView(QWidget* parent = nullptr);

protected:
    void PaintShapes(TLayer& layer) override;
};
