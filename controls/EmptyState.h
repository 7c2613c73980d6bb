// TEmptyState: fills the details pane when no entry is shown: a large glyph in a soft accent
// circle, a bold title and a wrapped message.
#pragma once

#include "controls/ThemedControl.h"

class TEmptyState : public TThemedControl {
    Q_OBJECT

public:
    // The shield glyph, no title, no message; the owner sets the size.
    explicit TEmptyState(QWidget* parent = nullptr);

    // Stores all three and repaints.
    void SetContent(int glyph, const QString& title, const QString& message);

    int Glyph() const { return glyph_; }
    const QString& Title() const { return title_; }
    const QString& Message() const { return message_; }

    // The circle's centre: the middle of the width, 40 above the middle of the height.
    QPoint CircleCentre() const;
    // The title line and the message block (wrapped, clipped to it).
    QRect TitleRect() const;
    QRect MessageRect() const;

protected:
    void PaintShapes(TLayer& layer) override;
    void PaintText(QPainter& canvas) override;

private:
    int glyph_ = glShield;
    QString title_;
    QString message_;
};
