// Every button kind in every state, on the page and on a card, and the content layouts.
//
// The "-144dpi" pages show a 144-dpi screen the way Qt 6 drives one (device pixel ratio 1.5). To
// see the Scale path instead (logical dots per inch 144, ratio 1), run the gallery with
//   QT_ENABLE_HIGHDPI_SCALING=0 QT_QPA_PLATFORM=offscreen:configfile=tools/gallery/offscreen-144dpi.json
#include "ControlSheetSupport.h"

#include "controls/ModernControls.h"

#include <array>

namespace {

// Layout numbers are design units that go through Scale before they reach a widget. A button of
// 124 in a cell of 140 leaves 16 before the next column.
constexpr int Margin = 16;
constexpr int LabelWidth = 130;
constexpr int CellWidth = 140;
constexpr int RowHeight = 48;
constexpr int ButtonWidth = 124;

struct TKindRow {
    TButtonKind Kind;
    const char* Name;
    int Glyph;
};

// The 8 must match the rows listed. With fewer rows the rest would be zero-filled and still drawn,
// with an empty name; with more, the code does not compile. The last row casts a plain number, to
// show how a kind outside the named ones is painted.
constexpr std::array<TKindRow, 8> KindRows{{
    {bkPrimary, "bkPrimary", glCheck},
    {bkSecondary, "bkSecondary", glCopy},
    {bkGhost, "bkGhost", glEdit},
    {bkDangerGhost, "bkDangerGhost", glTrash},
    {bkDanger, "bkDanger", glTrash},
    {bkChip, "bkChip", glTag},
    {bkSegment, "bkSegment", glGrid},
    {TButtonKind(9), "other value (9)", 0},
}};

// The position in this list is the state: AddStateTable switches on the same index, so a new name
// needs its case there. Index 0 has none, as a new button is left as it is.
constexpr std::array<const char*, 6> StateNames{"normal", "hovered", "pressed", "checked", "disabled", "focused"};

// The button belongs to parent. Chips are 30 high instead of 38 and are centred in the row: where
// Scale changes nothing, a chip in a row at y 94 starts at 94 + (38 - 30) / 2 = 98.
TModernButton* MakeButton(QWidget& parent, const TKindRow& row, int x, int y)
{
    auto* button = new TModernButton(&parent);
    button->SetKind(row.Kind);
    button->SetGlyph(row.Glyph);
    button->SetCaption(row.Kind == bkChip ? QStringLiteral("Chip") : QStringLiteral("Button"));
    const int height = row.Kind == bkChip ? 30 : 38;
    button->setGeometry(Scale(x), Scale(y) + (Scale(38) - Scale(height)) / 2, Scale(ButtonWidth), Scale(height));
    return button;
}

// The state table: one row per kind, one column per state.
int AddStateTable(TControlSheet& sheet, QWidget& parent, int left, int top)
{
    for (std::size_t column = 0; column < StateNames.size(); ++column) {
        sheet.Note(parent, left + LabelWidth + int(column) * CellWidth, top, ButtonWidth,
                   QString::fromLatin1(StateNames[column]));
    }
    // Rows start 26 below the headings and take 48 each, so eight rows end at top + 410.
    // RenderButtonsAt works out the same sum as tableHeight; change both together.
    int y = top + 26;
    for (const TKindRow& row : KindRows) {
        sheet.Note(parent, left, y + 9, LabelWidth - 8, QString::fromLatin1(row.Name));
        for (std::size_t column = 0; column < StateNames.size(); ++column) {
            const int x = left + LabelWidth + int(column) * CellWidth;
            TModernButton* button = MakeButton(parent, row, x, y);
            switch (column) {
            case 1:
                HoverWidget(*button);
                break;
            case 2:
                // No release follows the press, so the button is still held down when the sheet is
                // rendered.
                PressWidget(*button, QPoint(8, 8));
                break;
            case 3:
                button->SetChecked(true);
                break;
            case 4:
                button->setEnabled(false);
                break;
            case 5:
                // A window has one focus at a time, but this cell occurs in every row of both
                // tables. The button is only registered here; Render focuses each one in turn and
                // paints it again in its place.
                sheet.AddFocusCell(button, button);
                break;
            default:
                break;
            }
        }
        y += RowHeight;
    }
    return y;
}

// Content placement: FitWidth, icon-only squares, alignment, font size, a caption cut short.
void AddLayouts(TControlSheet& sheet, QWidget& parent, int left, int top)
{
    int x = Scale(left);  // device pixels: fitted widths are device pixels
    // x is captured by reference and moves on with each button, so the order of the calls is the
    // order on the page. The content is set before FitWidth, which measures it, and width() is
    // read only afterwards.
    auto fitted = [&](TButtonKind kind, int glyph, const QString& caption) {
        auto* button = new TModernButton(&parent);
        button->SetKind(kind);
        button->SetGlyph(glyph);
        button->SetCaption(caption);
        button->move(x, Scale(top));
        button->FitWidth();
        x += button->width() + Scale(10);
        return button;
    };
    fitted(bkGhost, glCopy, QString());
    fitted(bkSecondary, glMore, QString());
    fitted(bkPrimary, glPlus, QString());
    fitted(bkPrimary, glPlus, QStringLiteral("New entry"));
    fitted(bkSecondary, 0, QStringLiteral("Cancel"));
    fitted(bkDanger, glTrash, QStringLiteral("Delete"));
    fitted(bkGhost, glLock, QStringLiteral("Lock vault"));
    fitted(bkSecondary, 0, QString());
    sheet.Note(parent, left, top + 42, 800, QStringLiteral("FitWidth: icon only (square), captions, neither (32)"));

    const int y = top + 72;
    const std::array<std::pair<int, const char*>, 3> alignments{{{0, "left"}, {1, "right"}, {2, "centre"}}};
    int ax = left;
    // ax advances by 230 for buttons 220 wide. After three it stands at left + 690, where the
    // large button goes; the narrow one follows at left + 840.
    for (const auto& [alignment, name] : alignments) {
        auto* button = new TModernButton(&parent);
        button->SetKind(bkGhost);
        button->SetGlyph(glFolder);
        button->SetCaption(QStringLiteral("Alignment %1").arg(QString::fromLatin1(name)));
        button->Alignment = alignment;
        HoverWidget(*button);
        button->setGeometry(Scale(ax), Scale(y), Scale(220), Scale(38));
        ax += 230;
    }
    auto* large = new TModernButton(&parent);
    large->SetKind(bkPrimary);
    large->FontSize = 12;
    large->SetCaption(QStringLiteral("Unlock"));
    large->SetGlyph(glUnlock);
    large->setGeometry(Scale(ax), Scale(y), Scale(140), Scale(44));
    auto* narrow = new TModernButton(&parent);
    narrow->SetCaption(QStringLiteral("A caption far too long for its button"));
    narrow->setGeometry(Scale(ax + 150), Scale(y), Scale(120), Scale(38));
    sheet.Note(parent, left, y + 50, 800,
               QStringLiteral("Alignment 0, 1, 2 (hovered ghosts); 12-point caption; caption cut with an ellipsis"));

    // A segment row and chips, as the generator and the category chips use them.
    const int sy = y + 80;
    const std::array<const char*, 3> segments{"Letters", "Digits", "Symbols"};
    int sx = left;
    for (std::size_t i = 0; i < segments.size(); ++i) {
        auto* segment = new TModernButton(&parent);
        segment->SetKind(bkSegment);
        segment->SetCaption(QString::fromLatin1(segments[i]));
        segment->SetChecked(i == 1);
        segment->setGeometry(Scale(sx), Scale(sy), Scale(96), Scale(32));
        sx += 100;
    }
    // From here the position is already scaled, as fitted widths are, and must not go through
    // Scale again. sx has reached left + 300, so the chips start at Scale(left + 320).
    int chipX = Scale(sx + 20);
    for (const char* chip : {"Work", "Personal", "Finance"}) {
        auto* button = new TModernButton(&parent);
        button->SetKind(bkChip);
        button->SetCaption(QString::fromLatin1(chip));
        // The width of 40 is only a start value for FitWidth to replace. A chip 28 high, placed 2
        // lower, is centred on the 32-high segments.
        button->setGeometry(chipX, Scale(sy + 2), Scale(40), Scale(28));
        button->FitWidth();
        chipX += button->width() + Scale(8);
    }
}

QImage RenderButtonsAt(const TGalleryContext& context, qreal extraRatio, const QString& title)
{
    // Six states and eight kinds make the table 130 + 6 * 140 = 970 wide and 26 + 8 * 48 = 410
    // high. That puts cardTop at 494 and layoutTop at 968, and the sheet becomes 1034 by 1192.
    const int tableWidth = LabelWidth + int(StateNames.size()) * CellWidth;
    const int tableHeight = 26 + int(KindRows.size()) * RowHeight;
    const int width = 2 * Margin + tableWidth + 32;
    const int cardTop = 44 + 24 + tableHeight + 16;
    const int layoutTop = cardTop + 24 + tableHeight + 40;
    TControlSheet sheet(width, layoutTop + 24 + 200);

    sheet.Heading(sheet.Root(), Margin, 44, QStringLiteral("On the page (Background)"));
    AddStateTable(sheet, sheet.Root(), Margin, 68);

    sheet.Heading(sheet.Root(), Margin, cardTop, QStringLiteral("On a card (Surface)"));
    TSurface* card = sheet.Card(sheet.Root(), Margin, cardTop + 24, tableWidth + 32, tableHeight + 24);
    AddStateTable(sheet, *card, 16, 8);

    sheet.Heading(sheet.Root(), Margin, layoutTop, QStringLiteral("Content layout"));
    // The height of this part is not measured. Its last row ends at 968 + 28 + 72 + 80 + 32 =
    // 1180, just inside the 1192, so another row needs a taller sheet.
    AddLayouts(sheet, sheet.Root(), Margin, layoutTop + 28);

    return sheet.Render(context, extraRatio, title);
}

QImage RenderButtons(const TGalleryContext& context)
{
    return RenderButtonsAt(context, 1.0, QStringLiteral("TModernButton"));
}

// A 144-dpi screen: Qt scales device-independent pixels by 1.5.
QImage RenderButtons144(const TGalleryContext& context)
{
    // 1.5 is 144 / 96. Only the image's ratio changes, not the layout: a root 1034 wide gives 1551
    // pixels when the context's own ratio is 1.
    return RenderButtonsAt(context, 1.5, QStringLiteral("TModernButton at 144 dpi"));
}

}  // namespace

KEYHOLLOW_GALLERY_PAGE_HIGH_DPI("buttons", RenderButtons);
KEYHOLLOW_GALLERY_PAGE("buttons-144dpi", RenderButtons144);
