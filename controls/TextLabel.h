// TTextLabel: themed text on the colour behind it. Never a tab stop.
#pragma once

#include "controls/ThemedControl.h"

class TTextLabel : public TThemedControl {
    Q_OBJECT

public:
    explicit TTextLabel(QWidget* parent = nullptr);

    // Plain fields: the owner sets them and calls update() afterwards. The text is Caption().
    int FontSize = 10;  // points
    bool Bold = false;
    bool WordWrap = false;   // false: one line ending in an ellipsis where it does not fit
    bool Mono = false;       // the monospaced face
    int ColorRole = prText;  // palette role of the text
    int AlignH = ahLeft;     // 0 left, 1 right, 2 centre
    int AlignV = avCenter;   // 0 top, 1 centre, 2 bottom

protected:
    void paintEvent(QPaintEvent* event) override;
};
