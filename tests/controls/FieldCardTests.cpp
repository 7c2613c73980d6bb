// TFieldCard: the value line, the action row, the notes box and the text's right edge.
#include "ControlsTestSupport.h"

#include <QImage>
#include <QPixmap>
#include <QPlainTextEdit>

#include <string>
#include <vector>

namespace {

using FieldCard = ControlsTest;

// Checks TFieldCard in three ways: the text, colour and face chosen for a value, the positions of
// its action buttons and notes box, and the pixels it paints. The choice of look is tested through
// the static ValueLook without a widget; the other tests put a card on the fixture's form and read
// its geometry or a grabbed image. Value, actions and notes box share one card, so an added action
// moves the text edge and turning on notes moves the actions. Colours are compared with the global
// Palette, which LoadPalette switches between dark and light.
const QString Bullets = QString(12, QChar(0x2022));
const QString EmDash = QStringLiteral("\u2014");

// Value, Secret, Revealed and Mono are the inputs, and the last three fields are the expected
// look. ColourRole is an index into Palette rather than a colour, so one table serves both themes.
struct ValueCase {
    const char* Name;
    std::string Value;  // test data only, never a real secret
    bool Secret;
    bool Revealed;
    bool Mono;
    QString Text;
    int ColourRole;
    bool ShownMono;
};

TEST_F(FieldCard, ValueLineMasksSecretsAndMarksEmptyValues)
{
    // One character and a hundred must both give the same twelve bullets, so the mask does not
    // tell how long the secret is.
    const std::string hundred(100, 'x');
    const std::vector<ValueCase> cases = {
        {"empty", "", false, false, false, EmDash, prTextFaint, false},
        {"empty secret", "", true, false, true, EmDash, prTextFaint, false},
        {"empty monospaced value keeps the default face", "", false, false, true, EmDash, prTextFaint, false},
        {"one-character secret", "x", true, false, false, Bullets, prText, false},
        {"hundred-character secret", hundred, true, false, true, Bullets, prText, true},
        {"revealed secret", "hunter2", true, true, true, QStringLiteral("hunter2"), prText, true},
        {"plain value", "alice@example.org", false, false, false, QStringLiteral("alice@example.org"), prText, false},
        {"Revealed alone changes nothing", "bob", false, true, false, QStringLiteral("bob"), prText, false},
    };
    for (const bool dark : {true, false}) {
        LoadPalette(dark);
        for (const ValueCase& c : cases) {
            SCOPED_TRACE(std::string(c.Name) + (dark ? " (dark)" : " (light)"));
            // The look holds a finished colour, so it has to be asked for again after each
            // LoadPalette.
            const TFieldValueLook look = TFieldCard::ValueLook(c.Value, c.Secret, c.Revealed, c.Mono);
            EXPECT_TRUE(look.Text == c.Text);
            EXPECT_EQ(Rgb(look.Colour), Rgb(Palette[c.ColourRole]));
            EXPECT_EQ(look.Mono, c.ShownMono);
        }
    }
}

TEST_F(FieldCard, StartsEmptyAndStoresTheValue)
{
    auto* card = new TFieldCard(&Form());
    EXPECT_EQ(card->height(), 70);
    EXPECT_TRUE(card->Actions().empty());
    EXPECT_EQ(card->NotesBox(), nullptr);
    EXPECT_TRUE(card->Value().empty());
    card->SetValue("first");
    card->SetValue("second");
    EXPECT_EQ(std::string(card->Value().data(), card->Value().size()), "second");
}

TEST_F(FieldCard, ActionsLineUpFromTheRightEdgeAndTheTextEndsBeforeThem)
{
    auto* card = new TFieldCard(&Form());
    card->resize(400, 70);
    std::vector<int> clicked;
    TModernButton* copy = card->AddAction(glCopy, QStringLiteral("Copy password"), [&] { clicked.push_back(0); });
    TModernButton* eye = card->AddAction(glEye, QStringLiteral("Show / hide"), [&] { clicked.push_back(1); });
    TModernButton* open = card->AddAction(glExternal, QStringLiteral("Open in browser"), [&] { clicked.push_back(2); });

    ASSERT_EQ(card->Actions().size(), 3u);
    EXPECT_EQ(card->Actions()[0], copy);
    EXPECT_EQ(copy->parentWidget(), card);
    EXPECT_EQ(copy->Kind(), bkGhost);
    EXPECT_EQ(eye->Glyph(), glEye);
    EXPECT_TRUE(eye->Caption().isEmpty());
    EXPECT_EQ(eye->toolTip(), QStringLiteral("Show / hide"));
    // The first action sits 12 pixels from the right edge, 400 - 12 - 36 = 352, and each later one
    // 40 further left. They are centred in height: (70 - 36) / 2 = 17.
    EXPECT_EQ(copy->geometry(), QRect(352, 17, 36, 36));
    EXPECT_EQ(eye->geometry(), QRect(312, 17, 36, 36));
    EXPECT_EQ(open->geometry(), QRect(272, 17, 36, 36));
    // The text ends at 264, 8 pixels before the leftmost button at 272.
    EXPECT_EQ(card->TextRight(), 400 - 16 - 3 * 40);

    // Clicking in another order than the buttons were added shows that each one runs its own
    // handler.
    eye->Click();
    open->Click();
    copy->Click();
    EXPECT_EQ(clicked, (std::vector<int>{1, 2, 0}));

    // Every resize lays the row out again (Qt delivers resizes once the card is shown).
    ShowForm();
    card->resize(500, 90);
    EXPECT_EQ(copy->geometry(), QRect(452, 27, 36, 36));
    EXPECT_EQ(open->geometry(), QRect(372, 27, 36, 36));
    EXPECT_EQ(card->TextRight(), 500 - 136);
}

TEST_F(FieldCard, LongCaptionAndValueStopAtTheTextEdgeWithThreeActions)
{
    auto* card = new TFieldCard(&Form());
    card->resize(420, 70);
    for (int glyph : {glCopy, glEye, glExternal}) {
        card->AddAction(glyph, QStringLiteral("action"), nullptr);
    }
    card->LabelText = QStringLiteral("A VERY LONG CAPTION THAT CANNOT FIT BESIDE THREE ACTION BUTTONS AT ALL");
    card->SetValue("WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW");

    const QImage image = card->grab().toImage();
    // The loops below use widget coordinates as image pixels, which holds only at a ratio of 1.
    ASSERT_EQ(image.devicePixelRatio(), 1.0);
    const int right = card->TextRight();              // 284
    const int buttonsLeft = card->Actions()[2]->x();  // 292
    ASSERT_LT(right, buttonsLeft);
    auto isSurface = [&](int x, int y) { return FromQColor(image.pixelColor(x, y)) == Palette.Surface; };

    // Between the text edge and the buttons: card colour only.
    for (int y = 10; y < 60; ++y) {
        for (int x = right; x < buttonsLeft; ++x) {
            ASSERT_TRUE(isSurface(x, y)) << x << ", " << y;
        }
    }
    // The ellipsis ends close to the edge on both lines.
    auto inkNearEdge = [&](int top, int bottom) {
        for (int y = top; y < bottom; ++y) {
            for (int x = right - 24; x < right; ++x) {
                if (!isSurface(x, y)) {
                    return true;
                }
            }
        }
        return false;
    };
    // The lines y 10 to 29 hold the caption and 30 to 59 the value. Ink within 24 pixels of the
    // edge shows that the text uses its room and is not cut far too early.
    EXPECT_TRUE(inkNearEdge(10, 30));
    EXPECT_TRUE(inkNearEdge(30, 60));
}

TEST_F(FieldCard, PaintsTheCardOnThePageAndGivesItsButtonsTheSurface)
{
    auto* card = new TFieldCard(&Form());
    card->resize(300, 70);
    card->Glyph = glUser;
    TModernButton* copy = card->AddAction(glCopy, QStringLiteral("Copy username"), nullptr);

    EXPECT_EQ(Rgb(card->SurfaceColor()), Rgb(Palette.Surface));
    // The button paints its backdrop in the card's surface colour rather than the page's, so an
    // idle ghost button blends into the card.
    EXPECT_EQ(Rgb(copy->BackdropColor()), Rgb(Palette.Surface));
    EXPECT_PIXEL(*card, 0, 0, Palette.Background);                                  // rounded corner on the page
    EXPECT_PIXEL(*card, 150, 64, Palette.Surface);                                  // body
    EXPECT_PIXEL(*card, 150, 69, MixColor(Palette.Border, Palette.Surface, 0.3f));  // outline
    EXPECT_PIXEL(*card, 15, 28, Palette.SurfaceAlt);                                // icon tile, left of the glyph
    EXPECT_PIXEL(*copy, 2, 18, Palette.Surface);                                    // idle ghost button on the card

    // Nothing on the card is set again after the switch, so it must read the palette while
    // painting instead of keeping colours from its creation.
    LoadPalette(false);
    EXPECT_PIXEL(*card, 0, 0, Palette.Background);
    EXPECT_PIXEL(*card, 150, 64, Palette.Surface);
}

TEST_F(FieldCard, NotesBoxIsReadOnlyFramelessSkippedByTabAndLaidOut)
{
    auto* card = new TFieldCard(&Form());
    card->resize(400, 200);
    card->SetValue("line one\nline two");
    TModernButton* action = card->AddAction(glCopy, QStringLiteral("Copy"), nullptr);
    EXPECT_EQ(action->y(), (200 - 36) / 2);

    card->EnableNotes();
    QPlainTextEdit* notes = card->NotesBox();
    ASSERT_NE(notes, nullptr);
    // A second call must keep the existing box; a new one would leave two editors on the card.
    card->EnableNotes();
    EXPECT_EQ(card->NotesBox(), notes);
    EXPECT_EQ(card->findChildren<QPlainTextEdit*>().size(), 1);

    EXPECT_EQ(notes->parentWidget(), card);
    EXPECT_TRUE(notes->isReadOnly());
    EXPECT_EQ(notes->frameShape(), QFrame::NoFrame);
    EXPECT_EQ(notes->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    EXPECT_EQ(notes->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    // Only the Tab bit is tested, so the box may still take focus in other ways, such as by a
    // click.
    EXPECT_FALSE(notes->focusPolicy() & Qt::TabFocus);
    // The value was set before the box existed, so EnableNotes has to fill the box from the stored
    // value.
    EXPECT_EQ(notes->toPlainText(), QStringLiteral("line one\nline two"));
    EXPECT_EQ(notes->geometry(), QRect(48, 38, 400 - 64, 200 - 50));
    EXPECT_EQ(action->y(), 10);  // actions move to the top on a notes card

    card->SetValue("changed");
    EXPECT_EQ(notes->toPlainText(), QStringLiteral("changed"));

    // Tiny cards keep a 10-pixel box.
    ShowForm();
    card->resize(50, 40);
    // The usual size would be 50 - 64 = -14 by 40 - 50 = -10, so both sides are held at 10.
    EXPECT_EQ(notes->geometry(), QRect(48, 38, 10, 10));
}

TEST_F(FieldCard, NotesOfMegabytesShowTheirStartAndStayWhole)
{
    auto* card = new TFieldCard(&Form());
    card->resize(400, 200);
    card->EnableNotes();
    // Three-byte characters, so that the cut falls inside one and must step back to its start.
    std::string notes;
    for (int i = 0; i < 1000000; ++i) {
        notes += "\xE2\x82\xAC";
    }
    card->SetValue(notes);
    // The card keeps all 3,000,000 bytes; only the text handed to the box is shortened.
    EXPECT_EQ(card->Value().size(), notes.size());
    const QString shown = card->NotesBox()->toPlainText();
    // The last two characters are the line break and the ellipsis, and chopped(2) below needs at
    // least that many.
    ASSERT_GT(shown.size(), 2);
    EXPECT_LT(shown.size(), 100000);
    EXPECT_TRUE(shown.endsWith(QStringLiteral("\n\u2026")));
    // A cut inside a character would leave a replacement character at the end, so what remains
    // must consist of U+20AC alone.
    EXPECT_EQ(shown.chopped(2), QString(shown.size() - 2, QChar(0x20AC)));
}

TEST_F(FieldCard, EmptyNotesShowNoNotesInsteadOfTheBox)
{
    auto* card = new TFieldCard(&Form());
    card->resize(400, 160);
    card->EnableNotes();
    QPlainTextEdit* notes = card->NotesBox();
    const QRect noNotes(48, 36, 100, 22);

    auto inkIn = [&](const QRect& area) {
        const QImage image = card->grab().toImage();
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                if (FromQColor(image.pixelColor(x, y)) != Palette.Surface) {
                    return true;
                }
            }
        }
        return false;
    };
    // isHidden tells whether the box itself was hidden. isVisible would be false here in either
    // case, because the form is not shown.
    EXPECT_TRUE(notes->isHidden());
    EXPECT_TRUE(inkIn(noNotes));

    card->SetValue("some notes");
    EXPECT_FALSE(notes->isHidden());
    notes->setPlainText(QString());  // only the box draws notes text: with it emptied, nothing shows
    EXPECT_FALSE(inkIn(noNotes));

    card->SetValue("");
    EXPECT_TRUE(notes->isHidden());
    // The box is emptied as well as hidden, so the old notes do not stay behind in it.
    EXPECT_TRUE(notes->toPlainText().isEmpty());
}

TEST_F(FieldCard, NotesBoxFollowsTheThemeOnRepaint)
{
    auto* card = new TFieldCard(&Form());
    card->resize(400, 160);
    card->EnableNotes();
    card->SetValue("notes");
    QPlainTextEdit* notes = card->NotesBox();
    // Nothing has been painted yet, so the box must have its colours from being set up, not from
    // the first repaint.
    EXPECT_EQ(FromQColor(notes->palette().color(QPalette::Base)), Palette.Surface);
    EXPECT_EQ(FromQColor(notes->palette().color(QPalette::Text)), Palette.Text);

    LoadPalette(false);
    // The box has a palette of its own, which the card brings up to date while painting. Without
    // this grab the checks below would run before any repaint.
    card->grab();  // a theme switch only repaints
    EXPECT_EQ(FromQColor(notes->palette().color(QPalette::Base)), Palette.Surface);
    EXPECT_EQ(FromQColor(notes->palette().color(QPalette::Text)), Palette.Text);
}

}  // namespace
