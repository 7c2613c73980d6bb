/*
 * Maps between icon ids and grid cells and paints the cells. Cell 0 is the letter cell, so cell i
 * shows entry i - 1 of IconChoices, and IconId, SetIconId and PaintShapes all have to keep that
 * shift. The base class owns the selection, the hover and the cell geometry, which the painting
 * only reads.
 */
#include "controls/IconPicker.h"

#include <QPainter>

namespace {

// Design measures (96 dpi), passed through Scale where used.
constexpr int DesignCellSize = 40;
constexpr int DesignCellGap = 6;
constexpr int CellRadius = 10;
constexpr int IconSize = 20;
constexpr int FocusGrow = 3;
constexpr int FocusRadius = 12;
constexpr float IdleMix = 0.45f;    // idle cells: SurfaceAlt mixed towards the backdrop
constexpr float FocusMix = 0.5f;    // focus ring: Accent mixed towards the backdrop
constexpr int LetterCellSize = 10;  // points, bold

constexpr int CellTotal = int(IconChoices.size()) + 1;

const QString LetterCellText = QStringLiteral("Aa");

// Independent of the locale, unlike the C library's tolower.
char AsciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

// Icon ids are plain ASCII; only A-Z fold, as IconFromId does.
bool SameIdIgnoringCase(const QString& id, std::string_view choice)
{
    if (id.size() != qsizetype(choice.size())) {
        return false;
    }
    for (std::size_t i = 0; i < choice.size(); ++i) {
        const char16_t c = id[qsizetype(i)].unicode();
        // The range check must come before the narrowing cast: U+016B cut to its low byte would be
        // 0x6B, 'k', and could match the start of "key".
        if (c > 0x7F || AsciiLower(char(c)) != AsciiLower(choice[i])) {
            return false;
        }
    }
    return true;
}

}  // namespace

// FocusGrow goes to the base class for the room around the grid, and PaintShapes draws the ring
// with the same value; with different values the ring could be clipped at the edges.
TIconPicker::TIconPicker(QWidget* parent) : TGridPicker(parent, CellTotal, DesignCellSize, DesignCellGap, FocusGrow) {}

QString TIconPicker::IconId() const
{
    if (Selected() <= 0) {
        return {};
    }
    const std::string_view id = IconChoices[std::size_t(Selected() - 1)].Id;
    // A string_view need not end in a null character, so the length is passed along.
    return QString::fromLatin1(id.data(), qsizetype(id.size()));
}

void TIconPicker::SetIconId(const QString& id)
{
    // Stays 0 when nothing matches, which selects the letter cell for an empty or unknown id.
    int index = 0;
    for (std::size_t i = 0; i < IconChoices.size(); ++i) {
        if (SameIdIgnoringCase(id, IconChoices[i].Id)) {
            index = int(i) + 1;
        }
    }
    SelectSilently(index);
}

void TIconPicker::PaintShapes(TLayer& layer)
{
    const TColor backdrop = BackdropColor();
    const auto cell = float(CellSize());
    const auto iconSize = float(Scale(IconSize));
    const auto radius = float(Scale(CellRadius));
    for (int i = 0; i < CellCount(); ++i) {
        const QRect r = CellRect(i);
        const auto left = float(r.left());
        const auto top = float(r.top());
        const bool selected = i == Selected();
        TColor fill = MixColor(Palette.SurfaceAlt, backdrop, IdleMix);
        // Selection wins over hover, so the chosen cell looks the same under the mouse.
        if (selected) {
            fill = Palette.AccentSoft;
        } else if (i == Hovered()) {
            fill = Palette.SurfaceAlt;
        }
        // Uses left + cell because QRect::right() is one less than left plus width.
        FillRoundRect(layer, left, top, left + cell, top + cell, radius, fill);
        if (selected) {
            StrokeRoundRect(layer, left, top, left + cell, top + cell, radius, Palette.Accent, 2.0f);
        }
        if (i > 0) {
            DrawIcon(layer, IconChoices[std::size_t(i - 1)].Glyph, left + (cell - iconSize) * 0.5f,
                     top + (cell - iconSize) * 0.5f, iconSize, selected ? Palette.Accent : Palette.TextMuted);
        }
    }
    // Drawn after all cells so that no neighbour's fill covers the ring, which reaches 3 into the
    // gap of 6.
    if (hasFocus()) {
        const QRect r = CellRect(Selected());
        const auto grow = float(Scale(FocusGrow));
        StrokeRoundRect(layer, float(r.left()) - grow, float(r.top()) - grow, float(r.left()) + cell + grow,
                        float(r.top()) + cell + grow, float(Scale(FocusRadius)),
                        MixColor(Palette.Accent, backdrop, FocusMix), 1.5f);
    }
}

void TIconPicker::PaintText(QPainter& canvas)
{
    DrawTextIn(canvas, CellRect(0), LetterCellText, LetterCellSize, true,
               Selected() == 0 ? Palette.Accent : Palette.TextMuted, ahCenter, avCenter, false, false);
}
