// TStrengthBar and PasswordScore: how strong a password is, in four segments and a word.
#pragma once

#include "controls/ThemedControl.h"

#include <string_view>

// The strength of a password from -1 (empty) to 4, from the size of the character pool its
// UTF-8 bytes draw on, their number, and a penalty for repeated bytes. Every byte of a non-ASCII
// character counts as a symbol.
int PasswordScore(std::string_view password);

class TStrengthBar : public TThemedControl {
    Q_OBJECT

public:
    // Score -1 (nothing shown), height Scale(20).
    explicit TStrengthBar(QWidget* parent = nullptr);

    int Score() const { return score_; }
    // Stores and repaints when the score differs. Callers pass -1 to 4.
    void SetScore(int score);

    // The word shown for a score ("Very weak" ... "Very strong"), empty for -1.
    static QString LevelLabel(int score);
    // The colour of a score's lit segments and word.
    static TColor LevelColor(int score);

protected:
    void PaintShapes(TLayer& layer) override;
    void PaintText(QPainter& canvas) override;

private:
    int score_ = -1;
};
