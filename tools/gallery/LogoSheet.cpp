// The logo at the sizes the program uses (24, 58, 76) on the page and on a card.
#include "Gallery.h"

#include <array>

namespace {

// Draws the logo in a row of three sizes, once on each backdrop colour, with the pixel size
// written under each logo.
constexpr std::array<int, 3> Sizes{24, 58, 76};

QImage RenderLogo(const TGalleryContext& context)
{
    QImage sheet = NewSheet(context, 440, 300);
    DrawSheetTitle(sheet, QStringLiteral("Logo at 24, 58 and 76 pixels"), context);

    int y = 52;
    for (TColor backdrop : {Palette.Background, Palette.Surface}) {
        TLayer layer = NewLayer(408, 110, backdrop, context.DevicePixelRatio);
        int x = 16;
        for (int size : Sizes) {
            // Centres each logo on y = 49 of the layer: size 24 starts at 37, size 76 at 11.
            DrawLogo(layer, float(x), float((90 - size) / 2 + 4), float(size));
            x += size + 60;
        }
        PasteLayer(sheet, layer, 16, y);
        x = 32;
        for (int size : Sizes) {
            // Drawn after the paste because the label lies inside the layer's 110-pixel height and
            // would be covered.
            SheetText(sheet, QRect(x - 16, y + 92, size + 40, 18), QString::number(size), 9, false, Palette.TextMuted,
                      ahLeft);
            x += size + 60;
        }
        y += 120;
    }
    return sheet;
}

}  // namespace

KEYHOLLOW_GALLERY_PAGE_HIGH_DPI("logo", RenderLogo);
