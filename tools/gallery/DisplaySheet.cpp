// The display controls and pickers in their states: field cards and entry headers; the icon and
// swatch pickers; the logo view, brand, empty state and toast bar.
#include "ControlSheetSupport.h"

#include "controls/ModernControls.h"

#include <QApplication>
#include <QMouseEvent>

#include <algorithm>
#include <string_view>

namespace {

// Builds three gallery pages that show display controls in fixed states. Each render function
// creates a TControlSheet, adds headings and sample widgets, fits the root's height to what was
// used and returns the sheet's rendering. The Add functions stack samples downwards from a given
// top and return the height they took, which the caller uses to place or size what follows.
// Coordinates are design units: widget geometry goes through Scale, while the sheet's Heading,
// Note and Card calls take the plain numbers. Every sample has a Qt parent that owns it, so
// nothing here is deleted by hand.
constexpr int Margin = 16;
constexpr int ColumnWidth = 480;
constexpr int ColumnGap = 32;
// 2 * 16 + 2 * 480 + 32 gives 1024. The right column starts at 16 + 480 + 32 = 528 and ends at
// 1008, which leaves the same margin of 16 on the right as on the left.
constexpr int SheetWidth = 2 * Margin + 2 * ColumnWidth + ColumnGap;
constexpr int RightColumn = Margin + ColumnWidth + ColumnGap;

// Moves the mouse over a point of the widget without pressing anything.
void HoverAt(QWidget& widget, QPoint at)
{
    // Hovering the widget as a whole does not say which of its cells is meant, so a move event
    // with the exact point follows.
    HoverWidget(widget);
    QMouseEvent move(QEvent::MouseMove, QPointF(at), widget.mapToGlobal(QPointF(at)), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    // sendEvent delivers synchronously and does not take ownership, so the event can live on the
    // stack and the hover is in place when this returns.
    QApplication::sendEvent(&widget, &move);
}

// Field cards
// -----------

TFieldCard* MakeCard(QWidget& parent, int x, int y, int height, const QString& caption, int glyph,
                     std::string_view value)
{
    auto* card = new TFieldCard(&parent);
    card->setGeometry(Scale(x), Scale(y), Scale(ColumnWidth), Scale(height));
    card->LabelText = caption;
    card->Glyph = glyph;
    card->SetValue(value);
    return card;
}

int AddFieldCards(TControlSheet& sheet, QWidget& parent, int x, int top)
{
    int y = top;
    // Ends a row: puts the note 2 units under the sample and moves y to the next one. The height
    // has to match the one just given to MakeCard, as nothing measures the card. A card of 70 at y
    // = 72 gets its note at 144, and the next card starts at 170.
    auto next = [&](int height, const QString& note) {
        sheet.Note(parent, x, y + height + 2, ColumnWidth, note);
        y += height + 28;
    };

    TFieldCard* user = MakeCard(parent, x, y, 70, QStringLiteral("USERNAME"), glUser, "alice@example.org");
    user->AddAction(glCopy, QStringLiteral("Copy username"), nullptr);
    next(70, QStringLiteral("one action"));

    // Test data only, never a real secret.
    TFieldCard* masked = MakeCard(parent, x, y, 70, QStringLiteral("PASSWORD"), glKey, "correct horse battery");
    // The value has 21 characters, so a mask that followed its length could not be mistaken for
    // the twelve bullets named in the note.
    masked->Secret = masked->Mono = true;
    masked->AddAction(glCopy, QStringLiteral("Copy password"), nullptr);
    masked->AddAction(glEye, QStringLiteral("Show / hide"), nullptr);
    next(70, QStringLiteral("Secret and Mono: twelve bullets whatever the length"));

    TFieldCard* revealed = MakeCard(parent, x, y, 70, QStringLiteral("PASSWORD"), glKey, "correct horse battery");
    // Same value as the masked card above, so the two differ only in Revealed, the eye glyph and
    // the hover.
    revealed->Secret = revealed->Mono = revealed->Revealed = true;
    revealed->AddAction(glCopy, QStringLiteral("Copy password"), nullptr);
    HoverWidget(*revealed->AddAction(glEyeOff, QStringLiteral("Show / hide"), nullptr));
    next(70, QStringLiteral("Revealed (monospaced), the show/hide button hovered"));

    TFieldCard* website = MakeCard(parent, x, y, 70, QStringLiteral("WEBSITE"), glGlobe, "");
    website->AddAction(glCopy, QStringLiteral("Copy URL"), nullptr);
    TModernButton* open = website->AddAction(glExternal, QStringLiteral("Open in browser"), nullptr);
    // Keyboard focus belongs to one widget at a time, yet the sheet shows several focused samples,
    // so the pair is handed to the sheet instead of calling setFocus here. The first argument is
    // the card to show, the second the button inside it that has the focus.
    sheet.AddFocusCell(website, open);
    next(70, QStringLiteral("empty value: the dash in TextFaint; the open button focused"));

    TFieldCard* emptySecret = MakeCard(parent, x, y, 70, QStringLiteral("PASSWORD"), glKey, "");
    emptySecret->Secret = emptySecret->Mono = true;
    emptySecret->AddAction(glCopy, QStringLiteral("Copy password"), nullptr);
    next(70, QStringLiteral("empty secret, monospaced: the dash in the default face"));

    TFieldCard* crowded =
        MakeCard(parent, x, y, 70, QStringLiteral("A CAPTION FAR TOO LONG FOR THE SPACE LEFT BESIDE THREE ACTIONS"),
                 glGlobe, "https://accounts.example.org/sign-in/with/a/very/long/path?and=query");
    // Three buttons leave the least room for text on this sheet; the caption and the address are
    // both too long for it, so both have to be cut.
    for (const int glyph : {glCopy, glExternal, glEdit}) {
        crowded->AddAction(glyph, QStringLiteral("action"), nullptr);
    }
    next(70, QStringLiteral("three actions: caption and value end in an ellipsis before them"));

    TFieldCard* notes = MakeCard(parent, x, y, 130, QStringLiteral("NOTES"), glNote,
                                 "Recovery codes are in the safe.\nPIN changes every spring; the old one was "
                                 "written down nowhere. A long line wraps inside the box.");
    // Called after MakeCard, so the card already has its size and its text when it switches to
    // notes. The embedded line break and the long second line test both kinds of wrapping.
    notes->EnableNotes();
    next(130, QStringLiteral("notes card: read-only box on the card colour"));

    TFieldCard* noNotes = MakeCard(parent, x, y, 100, QStringLiteral("NOTES"), glNote, "");
    noNotes->EnableNotes();
    next(100, QStringLiteral("notes card without notes"));
    // Includes the 28 units after the last card: six rows of 98, one of 158 and one of 128 make
    // 874.
    return y - top;
}

// Entry headers
// -------------

TEntryHeader* MakeHeader(QWidget& parent, int x, int y, int width, int height, const QString& title,
                         const QString& category, const QString& subtitle, int glyph, TColor colour)
{
    auto* header = new TEntryHeader(&parent);
    header->setGeometry(Scale(x), Scale(y), Scale(width), Scale(height));
    header->SetEntry(title, category, subtitle, glyph, colour);
    return header;
}

int AddHeaders(TControlSheet& sheet, QWidget& parent, int x, int top)
{
    int y = top;
    // Same stepping as for the field cards: the note goes 2 units below the header, and the next
    // row starts 28 below it.
    auto next = [&](int height, const QString& note) {
        sheet.Note(parent, x, y + height + 2, ColumnWidth, note);
        y += height + 28;
    };
    MakeHeader(parent, x, y, ColumnWidth, 96, QStringLiteral("Bank of Example"), QStringLiteral("Finance"),
               QStringLiteral("Updated 3 Mar 2026, 09:41"), glBank, RgbColor(16, 185, 129));
    next(96, QStringLiteral("glyph on a chosen colour, chip, subtitle after the chip"));

    // Glyph 0 stands for no glyph, since glyph numbers start at 1, and the header falls back to a
    // letter. NoColor likewise leaves the colour to the header.
    MakeHeader(parent, x, y, ColumnWidth, 96, QStringLiteral("email"), QString(),
               QStringLiteral("Updated 1 Jan 2026, 00:05"), 0, NoColor);
    next(96, QStringLiteral("letter on the automatic colour, no category: subtitle at the text edge"));

    MakeHeader(parent, x, y, ColumnWidth, 96, QString(), QString(), QString(), 0, NoColor);
    next(96, QStringLiteral("empty title: \"Untitled\" and \"?\""));

    MakeHeader(parent, x, y, ColumnWidth, 96,
               QStringLiteral("A title much too long to fit on the line of the header at all"),
               QStringLiteral("Very long category name"), QStringLiteral("and a subtitle that is cut off at the end"),
               0, NoColor);
    next(96, QStringLiteral("long texts end in an ellipsis"));

    // The entry dialog's preview is 296 × 72; lower heights shrink the avatar.
    MakeHeader(parent, x, y, 230, 72, QStringLiteral("wifi"), QStringLiteral("Home"), QString(), 0, NoColor);
    // Two headers of 230 with a gap of 20 fill the column's 480 exactly.
    MakeHeader(parent, x + 250, y, 230, 56, QStringLiteral("wifi"), QStringLiteral("Home"), QString(), 0, NoColor);
    // Steps past the row of 72 with 8 to spare and without a note, because the four small headers
    // share the one written below the second row.
    y += 80;
    MakeHeader(parent, x, y, 230, 40, QStringLiteral("wifi"), QString(), QString(), 0, NoColor);
    MakeHeader(parent, x + 250, y, 230, 24, QStringLiteral("wifi"), QString(), QString(), 0, NoColor);
    // Takes 40, the taller of the two headers in this row, so that the note clears both.
    next(40, QStringLiteral("heights 72, 56, 40 and 24: the letter never below 10 pt"));
    MakeHeader(parent, x, y, 296, 72, QStringLiteral("Work VPN"), QStringLiteral("Work"),
               QStringLiteral("Icon \u00b7 custom color"), glWifi, RgbColor(14, 165, 233));
    next(72, QStringLiteral("the entry dialog's preview, 296 \u00d7 72"));
    return y - top;
}

QImage RenderCardsAndHeaders(const TGalleryContext& context)
{
    TControlSheet sheet(SheetWidth, 1400);
    sheet.Heading(sheet.Root(), Margin, 44, QStringLiteral("TFieldCard on the page"));
    const int cardsHeight = AddFieldCards(sheet, sheet.Root(), Margin, 72);

    sheet.Heading(sheet.Root(), RightColumn, 44, QStringLiteral("TEntryHeader on the page"));
    // AddHeaders uses 744, so the next heading lands at 816, directly below the last header's
    // note.
    int y = 72 + AddHeaders(sheet, sheet.Root(), RightColumn, 72);

    sheet.Heading(sheet.Root(), RightColumn, y, QStringLiteral("TEntryHeader on a card"));
    // The card is 16 + 96 + 16 = 128 high. The header's position is relative to its parent, so 16,
    // 16 is the inset inside the card, and its width loses 16 on each side.
    TSurface* card = sheet.Card(sheet.Root(), RightColumn, y + 24, ColumnWidth, 128);
    MakeHeader(*card, 16, 16, ColumnWidth - 32, 96, QStringLiteral("Home router"), QStringLiteral("Home"),
               QStringLiteral("Updated 12 Feb 2026, 18:20"), glHome, NoColor);
    y += 24 + 128 + 20;

    // The sheet starts at a generous 1400 because the final height is known only now. The longer
    // column decides: the left ends at 72 + 874 = 946, the right at 988, so the root becomes 988
    // high. This has to happen before Render.
    sheet.Root().resize(sheet.Root().width(), Scale(std::max(72 + cardsHeight, y)));
    return sheet.Render(context, 1.0, QStringLiteral("TFieldCard and TEntryHeader"));
}

// Pickers
// -------

int AddPickers(TControlSheet& sheet, QWidget& parent, int x, int top)
{
    int y = top;
    // The note is 440 wide rather than the full 480, since the same rows are also built inside a
    // card from x = 24, where 24 + 440 still fits.
    auto next = [&](int height, const QString& note) {
        sheet.Note(parent, x, y + height + 6, 440, note);
        y += height + 34;
    };

    auto* idle = new TIconPicker(&parent);
    idle->setGeometry(Scale(x), Scale(y), Scale(296), Scale(132));
    next(132, QStringLiteral("TIconPicker 296 \u00d7 132: \"Aa\" selected"));

    auto* chosen = new TIconPicker(&parent);
    chosen->setGeometry(Scale(x), Scale(y), Scale(296), Scale(132));
    chosen->SetIconId(QStringLiteral("KEY"));
    // The geometry is set before CellRect is asked for, because the cell layout depends on the
    // picker's width, as the narrow samples at the end show. Selection and hover sit on different
    // cells so that both states can be told apart.
    HoverAt(*chosen, chosen->CellRect(9).center());
    next(132, QStringLiteral("key selected (SetIconId \"KEY\"), cart hovered"));

    auto* focused = new TIconPicker(&parent);
    focused->setGeometry(Scale(x), Scale(y), Scale(296), Scale(132));
    focused->SetSelected(8);
    sheet.AddFocusCell(focused, focused);
    next(132, QStringLiteral("focused: ring around the selected cell"));

    auto* swatchIdle = new TSwatchPicker(&parent);
    swatchIdle->setGeometry(Scale(x), Scale(y), Scale(296), Scale(76));
    next(76, QStringLiteral("TSwatchPicker 296 \u00d7 76: automatic selected"));

    auto* swatchChosen = new TSwatchPicker(&parent);
    swatchChosen->setGeometry(Scale(x), Scale(y), Scale(296), Scale(76));
    // Selects by colour value, whereas the next sample selects by cell index; both ways into the
    // selection are shown.
    swatchChosen->SetColorHex(QStringLiteral("#ef4444"));
    HoverAt(*swatchChosen, swatchChosen->CellRect(2).center());
    next(76, QStringLiteral("#ef4444 selected, cell 2 hovered (grown by one)"));

    auto* swatchFocused = new TSwatchPicker(&parent);
    swatchFocused->setGeometry(Scale(x), Scale(y), Scale(296), Scale(76));
    // Cell 0 is the automatic colour. Focus ring and hover are shown together here, on different
    // cells, to check that neither hides the other.
    swatchFocused->SetSelected(0);
    HoverAt(*swatchFocused, swatchFocused->CellRect(11).center());
    sheet.AddFocusCell(swatchFocused, swatchFocused);
    next(76, QStringLiteral("focused on the automatic cell, slate hovered"));

    auto* narrow = new TIconPicker(&parent);
    narrow->setGeometry(Scale(x), Scale(y), Scale(140), Scale(86));
    narrow->SetSelected(4);
    auto* narrowSwatch = new TSwatchPicker(&parent);
    // Placed 20 units right of the icon picker, which is 140 wide. The two share a row and a
    // height of 86, so one note and one step serve both.
    narrowSwatch->setGeometry(Scale(x + 160), Scale(y), Scale(120), Scale(86));
    narrowSwatch->SetSelected(9);
    next(86, QStringLiteral("narrow pickers: fewer columns, cells past the height are cut"));
    return y - top;
}

QImage RenderPickers(const TGalleryContext& context)
{
    TControlSheet sheet(SheetWidth, 1200);
    sheet.Heading(sheet.Root(), Margin, 44, QStringLiteral("On the page"));
    // The page column is built first because its height sizes the card on the right. Three rows of
    // 166, three of 110 and one of 120 make 948, so the card becomes 964 high.
    const int used = AddPickers(sheet, sheet.Root(), Margin, 72);
    sheet.Heading(sheet.Root(), RightColumn, 44, QStringLiteral("On a card (as in the entry dialog)"));
    TSurface* card = sheet.Card(sheet.Root(), RightColumn, 72, ColumnWidth, used + 16);
    AddPickers(sheet, *card, 24, 24);
    // The card ends at 72 + 948 + 16 = 1036, which leaves 24 units below it on the sheet.
    sheet.Root().resize(sheet.Root().width(), Scale(72 + used + 40));
    return sheet.Render(context, 1.0, QStringLiteral("TIconPicker and TSwatchPicker"));
}

// Logo, brand, empty state, toast bar
// -----------------------------------

QImage RenderStatus(const TGalleryContext& context)
{
    TControlSheet sheet(SheetWidth, 1200);
    QWidget& root = sheet.Root();

    sheet.Heading(root, Margin, 44, QStringLiteral("TLogoView"));
    auto* logo = new TLogoView(&root);
    logo->setGeometry(Scale(Margin), Scale(72), Scale(76), Scale(76));
    auto* wide = new TLogoView(&root);
    wide->setGeometry(Scale(Margin + 100), Scale(72), Scale(200), Scale(76));
    TSurface* logoCard = sheet.Card(root, Margin + 320, 72, 120, 76);
    auto* onCard = new TLogoView(logoCard);
    // Relative to the card: 10 above and 10 below the logo's 56 add up to the card's height of 76.
    onCard->setGeometry(Scale(30), Scale(10), Scale(56), Scale(56));
    sheet.Note(root, Margin, 152, ColumnWidth, QStringLiteral("76 \u00d7 76; 200 \u00d7 76 (centred); 56 on a card"));

    sheet.Heading(root, RightColumn, 44, QStringLiteral("TBrand on the sidebar"));
    auto* sidebar = new TSurface(&root);
    sidebar->FillRole = prSidebar;
    sidebar->LineRight = true;
    sidebar->setGeometry(Scale(RightColumn), Scale(72), Scale(240), Scale(160));
    auto* brand = new TBrand(sidebar);
    // height() is the widget's own height, already in its pixels, so it must not go through Scale
    // a second time. The same holds for the other brands and the toasts.
    brand->setGeometry(0, 0, Scale(240), brand->height());
    brand->SetSubtitle(QStringLiteral("vault.khw"));
    // SetSubtitle is left out on purpose: this is the sample with the empty subtitle. It starts at
    // 80, halfway down the sidebar's 160.
    auto* bare = new TBrand(sidebar);
    bare->setGeometry(0, Scale(80), Scale(240), bare->height());
    auto* longName = new TBrand(&root);
    longName->setGeometry(Scale(RightColumn + 260), Scale(72), Scale(200), longName->height());
    longName->SetSubtitle(QStringLiteral("a-vault-file-with-a-very-long-name.khw"));
    sheet.Note(root, RightColumn, 236, ColumnWidth,
               QStringLiteral("with a subtitle; empty subtitle; a long name cut on the page"));

    sheet.Heading(root, Margin, 270, QStringLiteral("TEmptyState"));
    auto* select = new TEmptyState(&root);
    select->setGeometry(Scale(Margin), Scale(298), Scale(ColumnWidth), Scale(380));
    select->SetContent(glKey, QStringLiteral("Select an entry"),
                       QStringLiteral("Choose an item from the list to see its details."));
    TSurface* emptyCard = sheet.Card(root, RightColumn, 298, ColumnWidth, 380);
    auto* fresh = new TEmptyState(emptyCard);
    // Covers the card completely, so the text is laid out over the same 480 × 380 as on the page
    // at the left.
    fresh->setGeometry(0, 0, Scale(ColumnWidth), Scale(380));
    fresh->SetContent(glShield, QStringLiteral("Your secrets, encrypted"),
                      QStringLiteral("Store passwords, API keys, PINs and recovery codes. Everything is encrypted "
                                     "with AES-256 on this device."));

    sheet.Heading(root, Margin, 700, QStringLiteral("TToastBar"));
    // Kind is a plain int so that a row can hold a value outside the named kinds. A negative
    // Progress means no track at all, while 0 shows an empty one.
    struct TToastRow {
        const char* Message;
        int Kind;
        float Progress;
        const char* Note;
    };
    // Besides ordinary messages the rows cover an unknown kind, a progress above 1 and one long
    // text twice, with and without a track, to compare where the ellipsis falls.
    const TToastRow rows[] = {
        {"12 entries \u00b7 3 categories", tkNeutral, -1.0f, "tkNeutral, no progress"},
        {"Password copied \u2014 clears in 20 s", tkSuccess, 0.6f, "tkSuccess, progress 0.6"},
        {"Saving failed", tkError, 0.0f, "tkError, progress 0 (empty track)"},
        {"Kind 7 paints like neutral", 7, 1.5f, "kind 7, progress 1.5 (full)"},
        {"A very long status message that runs on and on until it has to end in an ellipsis well before the "
         "progress track at the right",
         tkNeutral, -1.0f, "long message without track: same right edge"},
        {"A very long status message that runs on and on until it has to end in an ellipsis well before the "
         "progress track at the right",
         tkSuccess, 0.3f, "long message with track"},
    };
    int y = 728;
    for (const TToastRow& row : rows) {
        auto* toast = new TToastBar(&root);
        toast->setGeometry(Scale(Margin), Scale(y), Scale(720), toast->height());
        toast->SetStatus(QString::fromUtf8(row.Message), row.Kind, row.Progress);
        // The toast ends at 16 + 720 = 736 and the note starts 16 further on, at 752; with its
        // width of 250 it stays inside the sheet's 1024.
        sheet.Note(root, Margin + 736, y + 7, 250, QString::fromUtf8(row.Note));
        y += 46;
    }
    // Six rows of 46 from 728 bring y to 1004, so the root becomes 1012 high.
    root.resize(root.width(), Scale(y + 8));
    return sheet.Render(context, 1.0, QStringLiteral("TLogoView, TBrand, TEmptyState and TToastBar"));
}

}  // namespace

// The macro builds its variable name from the line number, so each registration needs a line of
// its own.
KEYHOLLOW_GALLERY_PAGE_HIGH_DPI("fieldcards", RenderCardsAndHeaders);
KEYHOLLOW_GALLERY_PAGE("pickers", RenderPickers);
KEYHOLLOW_GALLERY_PAGE_HIGH_DPI("status", RenderStatus);
