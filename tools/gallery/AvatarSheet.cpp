// Entry avatars as the entry list draws them: automatic or chosen colour, icon or letter.
#include "Gallery.h"

namespace {

struct TSample {
    const char* Title;
    const char* Icon;
    const char* Colour;
};

// "Email" and "email" must get one colour, as the hash ignores ASCII case. Blank titles show "?",
// "bogus" falls back to the letter, "MAIL" still finds its icon, and "#ZZZZZZ" is rejected in
// favour of the automatic colour. One literal is split because "ed" would otherwise be read as
// part of the hexadecimal escape.
constexpr TSample Samples[] = {
    {"Email", "", ""},
    {"email", "", ""},
    {"Work", "", ""},
    {"", "", ""},
    {"   ", "", ""},
    {"  \xC3\xA9lan vital", "", ""},
    {"\xC3\x9F"
     "ed",
     "", ""},
    {"GitHub", "code", ""},
    {"Bank account", "bank", ""},
    {"Home Wi-Fi", "wifi", "#10B981"},
    {"Server", "bogus", ""},
    {"Mail", "MAIL", "#ZZZZZZ"},
};

constexpr int Columns = 4;
constexpr int CellWidth = 180;
constexpr int CellHeight = 70;
constexpr int AvatarRadius = 19;

QImage RenderAvatars(const TGalleryContext& context)
{
    constexpr int count = int(std::size(Samples));
    // Rounds up so that a partly filled last row gets its space: 12 samples make 3 rows, 13 would
    // make 4.
    const int rows = (count + Columns - 1) / Columns;
    QImage sheet = NewSheet(context, 32 + Columns * CellWidth, 52 + rows * CellHeight);
    DrawSheetTitle(sheet, QStringLiteral("Avatars"), context);

    for (int i = 0; i < count; ++i) {
        const TSample& sample = Samples[i];
        const QString title = QString::fromUtf8(sample.Title);
        const int x = 16 + (i % Columns) * CellWidth;
        const int y = 48 + (i / Columns) * CellHeight;
        const int cx = x + 8 + AvatarRadius;
        const int cy = y + CellHeight / 2;

        TLayer layer = NewLayer(CellWidth, CellHeight, Palette.Background, context.DevicePixelRatio);
        // The layer has its own origin at the cell's corner, so the sheet coordinates are made
        // relative to it.
        const float lcx = float(cx - x);
        const float lcy = float(cy - y);
        FillCircle(layer, lcx, lcy, AvatarRadius, EntryColor(title, QString::fromLatin1(sample.Colour)));
        const int glyph = IconFromId(QString::fromLatin1(sample.Icon));
        if (glyph != 0) {
            DrawIcon(layer, glyph, lcx - 10, lcy - 10, 20, White);
        }
        PasteLayer(sheet, layer, x, y);
        // The letter is drawn on the sheet itself and so has to come after the paste, because the
        // layer is filled with an opaque backdrop.
        if (glyph == 0) {
            SheetText(sheet, RectLTRB(cx - AvatarRadius, cy - AvatarRadius, cx + AvatarRadius, cy + AvatarRadius),
                      AvatarLetter(title), 12, true, White, ahCenter, avCenter);
        }
        // The three-argument form substitutes in one pass, so a percent sign in a title is not
        // taken for a placeholder.
        const QString label = QStringLiteral("\"%1\" %2 %3")
                                  .arg(title, QString::fromLatin1(sample.Icon), QString::fromLatin1(sample.Colour));
        SheetText(sheet, RectLTRB(cx + AvatarRadius + 10, y, x + CellWidth - 4, y + CellHeight), label, 9, false,
                  Palette.TextMuted);
    }
    return sheet;
}

}  // namespace

KEYHOLLOW_GALLERY_PAGE("avatars", RenderAvatars);
