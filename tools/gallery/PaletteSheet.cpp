// The 17 roles of the palette as swatches, with their names and values.
#include "Gallery.h"

namespace {

// Lays the palette out as a grid filled row by row, each cell holding a swatch beside its index,
// name, hex value and RGB parts. The colours are read from the shared Palette at render time, so
// the caller must load the theme first.
constexpr int Columns = 3;
constexpr int CellWidth = 230;
constexpr int CellHeight = 56;
constexpr int Swatch = 40;

QImage RenderPalette(const TGalleryContext& context)
{
    // Rounds up so a partly filled last row still gets space: 17 roles give 19 / 3 = 6 rows.
    const int rows = (PaletteRoleCount + Columns - 1) / Columns;
    QImage sheet = NewSheet(context, 32 + Columns * CellWidth, 56 + rows * CellHeight);
    DrawSheetTitle(sheet, QStringLiteral("Palette"), context);

    for (int role = 0; role < PaletteRoleCount; ++role) {
        const int x = 16 + (role % Columns) * CellWidth;
        const int y = 48 + (role / Columns) * CellHeight;
        TLayer layer = NewLayer(Swatch, Swatch, Palette.Background, context.DevicePixelRatio);
        FillRoundRect(layer, 0, 0, Swatch, Swatch, 8, Palette[role]);
        // The outline keeps a swatch visible when its role has the same colour as the backdrop.
        StrokeRoundRect(layer, 0, 0, Swatch, Swatch, 8, Palette.Border, 1.0f);
        PasteLayer(sheet, layer, x, y);
        const TColor c = Palette[role];
        SheetText(sheet, QRect(x + Swatch + 10, y, CellWidth - Swatch - 14, 20),
                  QStringLiteral("%1  %2").arg(role).arg(QString::fromLatin1(PaletteRoleName(role))), 10, true,
                  Palette.Text);
        SheetText(sheet, QRect(x + Swatch + 10, y + 20, CellWidth - Swatch - 14, 20),
                  QStringLiteral("%1  (%2, %3, %4)").arg(ColorToHex(c)).arg(RedOf(c)).arg(GreenOf(c)).arg(BlueOf(c)), 9,
                  false, Palette.TextMuted);
    }
    return sheet;
}

}  // namespace

KEYHOLLOW_GALLERY_PAGE("palette", RenderPalette);
