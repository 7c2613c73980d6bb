#include "controls/EntryHeader.h"

#include "controls/Accessibility.h"

#include <QPainter>

#include <algorithm>

namespace {

// Design measures (96 dpi), passed through Scale where used.
constexpr int DefaultHeight = 96;
constexpr int AvatarInset = 12;  // the avatar is the height less this, up to AvatarMax
constexpr int AvatarMax = 60;
constexpr float AvatarRadius = 0.3f;  // of the avatar size
constexpr int TextGap = 20;           // from the avatar to the text left edge
constexpr int LetterPointsAtMax = 20;
constexpr int LetterPointsMin = 10;

constexpr int TitleAbove = 28;  // title line from the middle minus this ...
constexpr int TitleBelow = 2;   // ... to the middle plus this
constexpr int LineTop = 6;      // chip and subtitle from the middle plus this ...
constexpr int LineBottom = 28;  // ... to the middle plus this
constexpr int ChipPadding = 20;
constexpr int ChipRadius = 11;
constexpr int ChipGap = 10;  // between the chip and the subtitle

constexpr int TitleSize = 17;  // points, bold
constexpr int ChipTextSize = 8;
constexpr int SubtitleSize = 9;

const QString UntitledText = QStringLiteral("Untitled");

}  // namespace

TEntryHeader::TEntryHeader(QWidget* parent) : TThemedControl(parent)
{
    resize(width(), Scale(DefaultHeight));
}

void TEntryHeader::SetEntry(const QString& title, const QString& category, const QString& subtitle, int glyph,
                            TColor colour)
{
    title_ = title;
    category_ = category;
    subtitle_ = subtitle;
    glyph_ = glyph;
    colour_ = colour;
    // Resolved here, not at every paint: the automatic colour hashes the whole title.
    avatarColour_ = colour == NoColor ? AutoColor(title) : colour;
    update();
    NotifyNameChanged(*this);
}

TColor TEntryHeader::AvatarColor() const
{
    return avatarColour_;
}

THeaderLayout TEntryHeader::Layout() const
{
    const int w = width();
    const int h = height();
    THeaderLayout layout;
    // A header lower than the inset would give a negative size: no avatar at all then.
    const int s = std::max(std::min(h - Scale(AvatarInset), Scale(AvatarMax)), 0);
    layout.AvatarSize = s;

    const int avatarTop = (h - s) / 2;
    const int avatarBottom = (h + s) / 2;
    layout.Avatar = QRectF(0, avatarTop, s, avatarBottom - avatarTop);
    const qreal iconSize = 0.5 * s;
    layout.Icon = QRectF(0.25 * s, 0.25 * s + 0.5 * (h - s), iconSize, iconSize);
    layout.LetterPoints = std::max(s * LetterPointsAtMax / Scale(AvatarMax), LetterPointsMin);

    const int x = s + Scale(TextGap);
    const int middle = h / 2;
    layout.Title = RectLTRB(x, middle - Scale(TitleAbove), w, middle + Scale(TitleBelow));

    int chipWidth = category_.isEmpty() ? 0 : TextWidthOf(category_, ChipTextSize, true, false) + Scale(ChipPadding);
    if (chipWidth > 0 && !subtitle_.isEmpty()) {
        // When the line is too short for both, the chip gives way first, down to a few letters:
        // its category is also shown beside the header (the category input, the sidebar), while
        // the subtitle (the appearance, the date of the last change) is shown nowhere else.
        const int subtitleWidth = TextWidthOf(subtitle_, SubtitleSize, false, false);
        const int room = w - x - Scale(ChipGap) - subtitleWidth;
        const int minimum = Scale(ChipPadding) + TextWidthOf(QStringLiteral("Wo…"), ChipTextSize, true, false);
        chipWidth = std::min(chipWidth, std::max(room, minimum));
    }
    const int lineTop = middle + Scale(LineTop);
    const int lineBottom = middle + Scale(LineBottom);
    int subtitleLeft = x;
    if (chipWidth > 0) {
        layout.Chip = RectLTRB(x, lineTop, x + chipWidth, lineBottom);
        subtitleLeft = x + chipWidth + Scale(ChipGap);
    }
    layout.Subtitle = RectLTRB(subtitleLeft, lineTop, w, lineBottom);
    return layout;
}

void TEntryHeader::PaintShapes(TLayer& layer)
{
    const THeaderLayout layout = Layout();
    if (layout.AvatarSize > 0) {
        const QRectF& avatar = layout.Avatar;
        FillRoundRect(layer, float(avatar.left()), float(avatar.top()), float(avatar.right()), float(avatar.bottom()),
                      AvatarRadius * float(layout.AvatarSize), AvatarColor());
        if (glyph_ != 0) {
            // White on the avatar colour in both themes.
            DrawIcon(layer, glyph_, float(layout.Icon.left()), float(layout.Icon.top()), float(layout.Icon.width()),
                     White);
        }
    }
    if (!layout.Chip.isEmpty()) {
        const QRect& chip = layout.Chip;
        FillRoundRect(layer, float(chip.left()), float(chip.top()), float(chip.left() + chip.width()),
                      float(chip.top() + chip.height()), float(Scale(ChipRadius)), Palette.AccentSoft);
    }
}

void TEntryHeader::PaintText(QPainter& canvas)
{
    const THeaderLayout layout = Layout();
    if (glyph_ == 0 && layout.AvatarSize > 0) {
        DrawTextIn(canvas, layout.Avatar.toRect(), AvatarLetter(title_), layout.LetterPoints, true, White, ahCenter,
                   avCenter, false, false);
    }

    if (title_.isEmpty()) {
        DrawTextIn(canvas, layout.Title, UntitledText, TitleSize, true, Palette.TextFaint, ahLeft, avCenter, false,
                   false);
    } else {
        DrawTextIn(canvas, layout.Title, title_, TitleSize, true, Palette.Text, ahLeft, avCenter, false, false);
    }

    if (!layout.Chip.isEmpty()) {
        QRect chipText = layout.Chip;
        if (chipText.width() < TextWidthOf(category_, ChipTextSize, true, false) + Scale(ChipPadding)) {
            // A chip that gave way keeps its padding; the category ends in an ellipsis inside it.
            chipText.adjust(Scale(ChipPadding) / 2, 0, -(Scale(ChipPadding) / 2), 0);
        }
        DrawTextIn(canvas, chipText, category_, ChipTextSize, true, Palette.Accent, ahCenter, avCenter, false, false);
    }
    DrawTextIn(canvas, layout.Subtitle, subtitle_, SubtitleSize, false, Palette.TextFaint, ahLeft, avCenter, false,
               false);
}
