// Every glyph at 16, 24 and 48 pixels; the 48-pixel box is shaded so that centring shows.
#include "Gallery.h"

#include <array>

namespace {

// Draws one sheet with a cell for each glyph number from 1 to GlyphCount, four cells to a row.
// Each cell is painted on a layer of its own, in cell coordinates, and then pasted onto the sheet;
// its caption is written afterwards in sheet coordinates.
constexpr int Columns = 4;
constexpr int CellWidth = 250;
constexpr int CellHeight = 96;
constexpr int Margin = 16;
constexpr int TitleHeight = 44;
constexpr std::array<int, 3> Sizes{16, 24, 48};

QImage RenderGlyphs(const TGalleryContext& context)
{
    // Rounds up, so a last row that is only partly filled still gets its height: 9 glyphs would
    // need (9 + 3) / 4 = 3 rows.
    const int rows = (GlyphCount + Columns - 1) / Columns;
    QImage sheet = NewSheet(context, 2 * Margin + Columns * CellWidth, TitleHeight + rows * CellHeight + Margin);
    DrawSheetTitle(sheet, QStringLiteral("Glyphs at 16, 24 and 48 pixels"), context);

    for (int glyph = 1; glyph <= GlyphCount; ++glyph) {
        const int cellX = Margin + ((glyph - 1) % Columns) * CellWidth;
        const int cellY = TitleHeight + ((glyph - 1) / Columns) * CellHeight;

        TLayer cell = NewLayer(CellWidth - 8, CellHeight - 8, Palette.Surface, context.DevicePixelRatio);
        FillRoundRect(cell, 0, 0, float(cell.Width()), float(cell.Height()), 10, Palette.Surface);
        StrokeRoundRect(cell, 0, 0, float(cell.Width()), float(cell.Height()), 10, Palette.Border, 1.0f);
        int x = 12;
        const int baseline = 30;
        for (int size : Sizes) {
            // Centres each size on the 48-pixel box: 16 starts at 46, 24 at 42 and 48 at 30.
            const int y = baseline + (48 - size) / 2;
            if (size == 48) {
                FillRoundRect(cell, float(x), float(y), float(x + size), float(y + size), 0, Palette.SurfaceAlt);
            }
            DrawIcon(cell, glyph, float(x), float(y), float(size), Palette.Text);
            x += size + 16;
        }
        // The same glyph in the accent colour, as selected rows and pickers show it.
        DrawIcon(cell, glyph, float(x), float(baseline + 12), 24, Palette.Accent);
        // Pasted before the caption, which the cell's fill would otherwise cover.
        PasteLayer(sheet, cell, cellX, cellY);

        SheetText(sheet, QRect(cellX + 12, cellY + 4, CellWidth - 24, 22),
                  QStringLiteral("%1  %2").arg(glyph).arg(QString::fromLatin1(GlyphName(glyph))), 9, false,
                  Palette.TextMuted);
    }
    return sheet;
}

}  // namespace

KEYHOLLOW_GALLERY_PAGE_HIGH_DPI("glyphs", RenderGlyphs);
