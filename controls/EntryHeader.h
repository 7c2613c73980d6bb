// TEntryHeader: one entry's avatar (a coloured rounded square with a glyph or a letter), its
// title, a category chip and a subtitle line. It heads the details pane and previews the entry in
// the entry dialog.
#pragma once

#include "controls/ThemedControl.h"

#include <QRect>
#include <QRectF>

// Where the header's parts go at a size, for a category of a given chip width.
struct THeaderLayout {
    int AvatarSize = 0;    // S = min(Height - 12, 60), never below 0
    QRectF Avatar;         // the avatar square, vertically centred at the left edge
    QRectF Icon;           // the glyph box on the avatar: half the avatar, centred
    int LetterPoints = 0;  // the avatar letter's size: 20 pt at full size, never below 10
    QRect Title;           // title line, from the text left edge to the right edge
    QRect Chip;            // category chip; empty when there is no category
    QRect Subtitle;        // after the chip (10 apart), or at the text left edge without one
};

class TEntryHeader : public TThemedControl {
    Q_OBJECT

public:
    // Colour NoColor, height Scale(96).
    explicit TEntryHeader(QWidget* parent = nullptr);

    // Stores all five and repaints. glyph: IconFromId of the entry's icon (0 draws the avatar
    // letter); colour: HexToColor of the entry's colour, or NoColor for the automatic colour of
    // the title.
    void SetEntry(const QString& title, const QString& category, const QString& subtitle, int glyph, TColor colour);

    const QString& Title() const { return title_; }
    const QString& Category() const { return category_; }
    const QString& Subtitle() const { return subtitle_; }
    int Glyph() const { return glyph_; }
    TColor Colour() const { return colour_; }

    // The avatar fill: the colour, or AutoColor of the title when it is NoColor.
    TColor AvatarColor() const;

    // The layout at the current size and category.
    THeaderLayout Layout() const;

protected:
    void PaintShapes(TLayer& layer) override;
    void PaintText(QPainter& canvas) override;

private:
    QString title_;
    QString category_;
    QString subtitle_;
    int glyph_ = 0;
    TColor colour_ = NoColor;
    TColor avatarColour_ = AutoColor(QString());
};
