// TToastBar: the one-line status strip along the bottom of the vault view: a coloured dot, a
// message and, when asked, a small progress bar at the right. It shows exactly the last message
// given; the main window decides what it shows and when (no timer, queue or animation here).
#pragma once

#include "controls/ThemedControl.h"

// The kinds of message; any other value paints like tkNeutral.
enum TToastKind : int {
    tkNeutral = 0,  // TextFaint dot
    tkSuccess = 1,  // Success dot
    tkError = 2,    // Danger dot
};

class TToastBar : public TThemedControl {
    Q_OBJECT

public:
    // Height Scale(34), no message, kind tkNeutral, no progress.
    explicit TToastBar(QWidget* parent = nullptr);

    // Stores all three and repaints. progress: below zero (or not a number) for no progress bar,
    // else the filled fraction, clamped to 0...1 when drawn. A new message is announced to
    // assistive technology as it appears, unless announce is false (a lasting summary); the
    // ticks of a running progress bar (the same bar going down) are not announced again.
    void SetStatus(const QString& message, int kind, float progress, bool announce = true);

    const QString& Message() const { return message_; }
    int Kind() const { return kind_; }
    float Progress() const { return progress_; }

    // The dot's colour for a kind in the current palette.
    static TColor DotColor(int kind);
    // The filled fraction drawn for a progress value, or -1 when no bar is drawn.
    static float ShownProgress(float progress);

    // The progress track, and the message's rectangle, whose right edge stays 14 before the
    // track whether or not the track is drawn.
    QRectF TrackRect() const;
    QRect MessageRect() const;

protected:
    void PaintShapes(TLayer& layer) override;
    void PaintText(QPainter& canvas) override;

private:
    QString message_;
    int kind_ = tkNeutral;
    float progress_ = -1.0f;
};
