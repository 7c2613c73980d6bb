// Surfaces, labels, input frames, switches, sliders and strength bars in their states, on the
// page (left column) and on a card (right column).
#include "ControlSheetSupport.h"

#include "controls/ModernControls.h"

#include <QLineEdit>
#include <QPlainTextEdit>

#include <array>
#include <functional>

namespace {

// Builds the input controls' sheet at two scales from one shared function. RenderInputsAt runs the
// sections from top to bottom, each taking the y where it starts and returning the y where the
// next one may start. Apart from the surfaces, each section goes through OnPageAndCard, which
// calls its builder twice, once for the page and once for a card. The builders return the height
// they used, and that value sizes the card and the section.
constexpr int Margin = 16;
constexpr int ColumnWidth = 470;
constexpr int CardInset = 16;
constexpr int SheetWidth = 2 * Margin + 2 * ColumnWidth + 24;

// Builds the same content on the page and inside a card beside it; `build` returns the design
// height it used.
int OnPageAndCard(TControlSheet& sheet, int top, const QString& heading,
                  const std::function<int(QWidget& parent, int left, int top, bool onCard)>& build)
{
    sheet.Heading(sheet.Root(), Margin, top, heading + QStringLiteral(" - page and card"));
    // The page copy comes first because its height is needed to create the card. The builder must
    // therefore use the same height on both parents.
    const int used = build(sheet.Root(), Margin, top + 28, false);
    // The card starts 24 below the heading's top and is used + 28 high. For 100 units of content
    // it is 128 high and ends at top + 152; the next section begins at top + 176.
    TSurface* card =
        sheet.Card(sheet.Root(), Margin + ColumnWidth + 24, top + 24, ColumnWidth, used + 2 * CardInset - 4);
    build(*card, CardInset, CardInset, true);
    return top + 24 + used + 2 * CardInset + 20;
}

int AddSurfaces(TControlSheet& sheet, int top)
{
    sheet.Heading(sheet.Root(), Margin, top, QStringLiteral("TSurface"));
    // The four samples stand side by side across both columns at steps of 240, which is why this
    // section does not use OnPageAndCard.
    const int y = top + 28;

    auto* lines = new TSurface(&sheet.Root());
    lines->FillRole = prSidebar;
    lines->LineTop = lines->LineRight = lines->LineBottom = true;
    lines->setGeometry(Scale(Margin), Scale(y), Scale(220), Scale(100));
    sheet.Note(sheet.Root(), Margin, y + 104, 220, QStringLiteral("Sidebar, lines top, right, bottom"));

    auto* boxed = new TSurface(&sheet.Root());
    boxed->FillRole = prSurface;
    boxed->HasBorder = true;
    boxed->setGeometry(Scale(Margin + 240), Scale(y), Scale(220), Scale(100));
    sheet.Note(sheet.Root(), Margin + 240, y + 104, 220, QStringLiteral("Surface, square, HasBorder"));

    TSurface* card = sheet.Card(sheet.Root(), Margin + 480, y, 220, 100);
    auto* nested = new TSurface(card);
    nested->FillRole = prSurfaceAlt;
    // Radius is given in the same scaled pixels as the geometry, so it has to pass through Scale
    // too.
    nested->Radius = Scale(10);
    nested->setGeometry(Scale(20), Scale(20), Scale(180), Scale(60));
    sheet.Note(sheet.Root(), Margin + 480, y + 104, 220, QStringLiteral("Radius 14 with border; SurfaceAlt inside"));

    auto* soft = new TSurface(&sheet.Root());
    soft->FillRole = prAccentSoft;
    soft->Radius = Scale(22);
    soft->setGeometry(Scale(Margin + 720), Scale(y), Scale(200), Scale(100));
    sheet.Note(sheet.Root(), Margin + 720, y + 104, 220, QStringLiteral("AccentSoft, radius 22, no border"));
    return y + 140;
}

int AddLabels(QWidget& parent, int left, int top, bool /*onCard*/)
{
    struct TLabelSample {
        const char* Text;
        int Size;
        bool Bold;
        bool Mono;
        int Role;
        int AlignH;
    };
    const std::array<TLabelSample, 8> samples{{
        {"Regular 10-point text", 10, false, false, prText, ahLeft},
        {"Bold 11-point headline", 11, true, false, prText, ahLeft},
        {"Muted 9-point detail line", 9, false, false, prTextMuted, ahLeft},
        {"CATEGORIES", 8, true, false, prTextFaint, ahLeft},
        {"Mono: kX7#pq2!Lm0 O0 Il1", 10, false, true, prText, ahLeft},
        {"Right-aligned, Danger", 10, false, false, prDanger, ahRight},
        {"Centred, Accent", 10, true, false, prAccent, ahCenter},
        {"One line that is much too long for its box and so ends in an ellipsis at the right", 10, false, false, prText,
         ahLeft},
    }};
    // The 430 units of width fit the card as well: 16 + 430 is less than its 470.
    int y = top;
    for (const TLabelSample& sample : samples) {
        auto* label = new TTextLabel(&parent);
        label->FontSize = sample.Size;
        label->Bold = sample.Bold;
        label->Mono = sample.Mono;
        label->ColorRole = sample.Role;
        label->AlignH = sample.AlignH;
        label->SetCaption(QString::fromUtf8(sample.Text));
        label->setGeometry(Scale(left), Scale(y), Scale(430), Scale(22));
        y += 24;
    }
    auto* wrapped = new TTextLabel(&parent);
    wrapped->WordWrap = true;
    // Aligned to the top so that the lines start at the upper edge of the box, however many of
    // them there are.
    wrapped->AlignV = avTop;
    wrapped->ColorRole = prTextMuted;
    wrapped->SetCaption(QStringLiteral("Word-wrapped text flows onto as many lines as its rectangle holds; "
                                       "Store passwords, API keys, PINs & recovery codes."));
    wrapped->setGeometry(Scale(left), Scale(y), Scale(430), Scale(40));
    y += 44;
    // Never gets a caption, to show that a label without text leaves its space blank. It still
    // counts with 20 units in the returned height.
    auto* empty = new TTextLabel(&parent);
    empty->setGeometry(Scale(left), Scale(y), Scale(430), Scale(20));
    return y + 20 - top;
}

int AddFrames(TControlSheet& sheet, QWidget& parent, int left, int top)
{
    const int width = 430;
    int y = top;
    // A height of 0 keeps the frame's own height, which is already in pixels and so is not scaled.
    // The layout then steps by 42 + 10 = 52, so the 42 has to agree with the frame's default. Five
    // such frames and the notes box of 100 + 10 make 370.
    auto frame = [&](int glyph, bool reveal, bool multiLine, int height) {
        auto* input = new TInputFrame(&parent, glyph, reveal, multiLine);
        input->setGeometry(Scale(left), Scale(y), Scale(width), height > 0 ? Scale(height) : input->height());
        y += (height > 0 ? height : 42) + 10;
        return input;
    };

    TInputFrame* search = frame(glSearch, false, false, 0);
    search->Edit()->setPlaceholderText(QStringLiteral("Search entries"));

    TInputFrame* masked = frame(glKey, true, false, 0);
    masked->SetText(QStringLiteral("correct horse"));

    TInputFrame* revealed = frame(glKey, true, false, 0);
    // Same text as the masked frame above, so only the revealed state differs.
    revealed->SetText(QStringLiteral("correct horse"));
    revealed->SetRevealed(true);

    TInputFrame* focused = frame(glCheck, true, false, 0);
    focused->Edit()->setPlaceholderText(QStringLiteral("Confirm password (focused)"));
    // The focus goes to the line edit inside, while the frame around it is the part to show, as it
    // draws the focused look.
    sheet.AddFocusCell(focused, focused->Edit());

    TInputFrame* plain = frame(0, false, false, 0);
    plain->SetText(QStringLiteral("https://example.org/login"));

    TInputFrame* notes = frame(glNote, true, true, 100);
    notes->SetText(QStringLiteral("Multi-line notes wrap at the frame's width, and a vertical scroll bar "
                                  "appears only when the text is longer than the box.\nSecond paragraph."));
    return y - top;
}

int AddSwitchesAndSliders(TControlSheet& sheet, QWidget& parent, int left, int top)
{
    int y = top;
    const std::array<const char*, 5> captions{"Off", "On", "Focused, off", "Focused, on", "Disabled, on"};
    for (std::size_t i = 0; i < captions.size(); ++i) {
        auto* toggle = new TToggleSwitch(&parent);
        toggle->SetCaption(QString::fromLatin1(captions[i]));
        // The indices follow the captions: 1, 3 and 4 are on, 2 and 3 are focused, 4 is disabled.
        // A change to the order of the captions has to be carried over to these tests.
        toggle->SetChecked(i == 1 || i == 3 || i == 4);
        toggle->setEnabled(i != 4);
        // Three to a row: index 4 lands in column 1 of row 1, at left + 150 and y + 32. Only the
        // position is set; the switch keeps its own size.
        toggle->move(Scale(left + int(i % 3) * 150), Scale(y + int(i / 3) * 32));
        if (i == 2 || i == 3) {
            sheet.AddFocusCell(toggle, toggle);
        }
    }
    // Two rows of 32 and a gap of 12 before the sliders.
    y += 76;

    struct TSliderSample {
        int Min;
        int Max;
        int Position;
        const char* Note;
        bool Focus;
    };
    // The last sample has a range of zero width, the case in which working out the knob's place as
    // a fraction of Max - Min would divide by zero.
    const std::array<TSliderSample, 5> sliders{{
        {8, 64, 8, "Min 8 .. Max 64 at 8", false},
        {8, 64, 20, "at 20", false},
        {8, 64, 64, "at 64", false},
        {8, 64, 32, "at 32, focused", true},
        {5, 5, 5, "Min = Max = 5", false},
    }};
    for (const TSliderSample& sample : sliders) {
        auto* slider = new TSlider(&parent);
        // Min and Max are plain fields and are filled in first, so that SetPosition runs with the
        // sample's range already in place.
        slider->Min = sample.Min;
        slider->Max = sample.Max;
        slider->SetPosition(sample.Position);
        slider->setGeometry(Scale(left), Scale(y), Scale(280), slider->height());
        if (sample.Focus) {
            sheet.AddFocusCell(slider, slider);
        }
        sheet.Note(parent, left + 290, y + 3, 140, QString::fromLatin1(sample.Note));
        y += 30;
    }
    return y - top;
}

int AddStrengthBars(TControlSheet& sheet, QWidget& parent, int left, int top)
{
    // From no password at all to 13 characters. The last two differ by a single character, 12
    // against 13, to show whether the score changes there.
    const std::array<const char*, 6> samples{"", "aaaaaaaa", "abcdefgh", "Ab1!Cd2?", "aB3$cD4%eF5&", "aB3$cD4%eF5&g"};
    int y = top;
    for (const char* sample : samples) {
        auto* bar = new TStrengthBar(&parent);
        bar->SetScore(PasswordScore(sample));
        bar->setGeometry(Scale(left), Scale(y), Scale(300), bar->height());
        // Reads the score back from the bar, so the note shows what the bar holds and not just
        // what was passed in.
        sheet.Note(parent, left + 310, y, 120, QStringLiteral("score %1").arg(bar->Score()));
        y += 26;
    }
    return y - top;
}

QImage RenderInputsAt(const TGalleryContext& context, qreal extraRatio, const QString& title)
{
    TControlSheet sheet(SheetWidth, 2400);
    int y = AddSurfaces(sheet, 44);
    // AddLabels already has the builder's signature; the other builders also need the sheet for
    // notes or focus cells, so they are wrapped in lambdas that capture it.
    y = OnPageAndCard(sheet, y, QStringLiteral("TTextLabel"), AddLabels);
    y = OnPageAndCard(sheet, y, QStringLiteral("TInputFrame"),
                      [&](QWidget& parent, int left, int top, bool) { return AddFrames(sheet, parent, left, top); });
    y = OnPageAndCard(
        sheet, y, QStringLiteral("TToggleSwitch and TSlider"),
        [&](QWidget& parent, int left, int top, bool) { return AddSwitchesAndSliders(sheet, parent, left, top); });
    y = OnPageAndCard(sheet, y, QStringLiteral("TStrengthBar"), [&](QWidget& parent, int left, int top, bool) {
        return AddStrengthBars(sheet, parent, left, top);
    });
    // The sections end at 1496, well within the 2400 the sheet started with, and the root is cut
    // to that before rendering.
    sheet.Root().resize(sheet.Root().width(), Scale(y));
    return sheet.Render(context, extraRatio, title);
}

QImage RenderInputs(const TGalleryContext& context)
{
    return RenderInputsAt(context, 1.0, QStringLiteral("Surfaces, labels and input controls"));
}

// A 144-dpi screen: Qt scales device-independent pixels by 1.5.
QImage RenderInputs144(const TGalleryContext& context)
{
    return RenderInputsAt(context, 1.5, QStringLiteral("Surfaces, labels and input controls at 144 dpi"));
}

}  // namespace

KEYHOLLOW_GALLERY_PAGE_HIGH_DPI("inputs", RenderInputs);
// Registered without the extra rendering at a ratio of 2, since this page is already about a scale
// of its own.
KEYHOLLOW_GALLERY_PAGE("inputs-144dpi", RenderInputs144);
