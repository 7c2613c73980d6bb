// TStrengthBar: how strong a password is, in four segments and a word. The score comes from
// PasswordScore, the strength estimate of the health unit.
#pragma once

#include "PasswordHealth.h"
#include "controls/ThemedControl.h"

class TStrengthBar : public TThemedControl {
    Q_OBJECT

public:
    // Score -1 (nothing shown), height Scale(20).
    explicit TStrengthBar(QWidget* parent = nullptr);

    int Score() const { return score_; }
    // Stores and repaints when the score differs. Callers pass -1 to 4.
    void SetScore(int score);

    // The word shown for a score (StrengthLabel: "Very weak" ... "Very strong"), empty for -1.
    static QString LevelLabel(int score);
    // The colour of a score's lit segments and word.
    static TColor LevelColor(int score);

protected:
    void PaintShapes(TLayer& layer) override;
    void PaintText(QPainter& canvas) override;

private:
    int score_ = -1;
};
