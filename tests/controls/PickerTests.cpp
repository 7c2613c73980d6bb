// TIconPicker and TSwatchPicker: grid geometry, hit tests, hover, mouse and keys, the silent
// setters and what the cells show.
#include "ControlsTestSupport.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QPixmap>
#include <QTest>

#include <vector>

namespace {

using Pickers = ControlsTest;

// Sends a key press and tells whether the picker consumed it.
bool PressKey(QWidget& widget, int key)
{
    // sendEvent offers a key that the widget leaves unaccepted to its parents in turn, so true
    // means that some widget on that path took it. The result is false only when the form leaves
    // the key alone as well.
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
    return event.isAccepted();
}

// The column count works out as (width + gap) / (cell + gap), rounded down, because n cells need
// only n - 1 gaps. Icon cells of 40 with gaps of 6 give 302 / 46 = 6 columns at width 296; swatch
// cells of 34 with gaps of 8 give 304 / 42 = 7.
TEST_F(Pickers, GridTakesItsColumnsFromTheWidth)
{
    auto* icons = new TIconPicker(&Form());
    auto* swatches = new TSwatchPicker(&Form());
    EXPECT_EQ(icons->CellCount(), 18);
    EXPECT_EQ(swatches->CellCount(), 12);

    icons->resize(296, 132);
    swatches->resize(296, 76);
    EXPECT_EQ(icons->Columns(), 6);
    EXPECT_EQ(swatches->Columns(), 7);
    // Cells fill each row from left to right, so the column is the index modulo Columns() and the
    // row is the index divided by it. Icon cell 17 is in column 5 of row 2: x is 5 * 46 = 230 and
    // y is 2 * 46 = 92.
    EXPECT_EQ(icons->CellRect(0), QRect(0, 0, 40, 40));
    EXPECT_EQ(icons->CellRect(7), QRect(46, 46, 40, 40));
    EXPECT_EQ(icons->CellRect(17), QRect(230, 92, 40, 40));
    EXPECT_EQ(swatches->CellRect(8), QRect(42, 42, 34, 34));

    // A width of exactly n cells and n - 1 gaps holds n columns; one pixel less holds n - 1.
    icons->resize(6 * 40 + 5 * 6, 132);
    EXPECT_EQ(icons->Columns(), 6);
    icons->resize(6 * 40 + 5 * 6 - 1, 132);
    EXPECT_EQ(icons->Columns(), 5);

    // Narrower than one cell: one column.
    icons->resize(20, 800);
    // The plain division would give 26 / 46 = 0 columns, and a cell's row can't be worked out with
    // a count of zero, so one is the floor. Cell 3 then lands in row 3, at 3 * 46 = 138, and keeps
    // its full width although the widget is narrower.
    EXPECT_EQ(icons->Columns(), 1);
    EXPECT_EQ(icons->CellRect(3), QRect(0, 138, 40, 40));

    // 144 DPI is 1.5 times the usual 96, so the cell grows from 34 to 51 and the gap from 8 to 12.
    // The count uses the scaled sizes: (444 + 12) / 63 is still 7 columns.
    SetScaleDpiForTesting(144);
    swatches->resize(444, 114);
    EXPECT_EQ(swatches->Columns(), 7);
    EXPECT_EQ(swatches->CellRect(1), QRect(63, 0, 51, 51));
}

TEST_F(Pickers, HitTestsMissTheGaps)
{
    auto* icons = new TIconPicker(&Form());
    icons->resize(296, 132);
    struct HitCase {
        QPoint Point;
        int Cell;
    };
    // A cell covers 40 pixels from its origin, so 39 still hits cell 0, 40 to 45 is the gap and 46
    // starts cell 1. Points outside the grid must not wrap round: x 280 lies past the sixth column
    // and is not cell 6, y 138 would start a fourth row at cell 18, which does not exist, and x -1
    // must not round to column 0.
    const std::vector<HitCase> cases = {
        {{0, 0}, 0},      {{39, 39}, 0},   {{40, 10}, -1}, {{45, 10}, -1}, {{46, 0}, 1},
        {{10, 40}, -1},   {{10, 46}, 6},   {{85, 85}, 7},  {{86, 86}, -1}, {{269, 131}, 17},
        {{270, 100}, -1}, {{280, 10}, -1}, {{-1, 5}, -1},  {{5, 138}, -1},
    };
    for (const HitCase& c : cases) {
        EXPECT_EQ(icons->HitTest(c.Point), c.Cell) << c.Point.x() << ", " << c.Point.y();
    }
}

TEST_F(Pickers, ArrowKeysMoveAndClampAndRaiseOnlyRealChanges)
{
    auto* icons = new TIconPicker(&Form());
    icons->resize(296, 132);
    std::vector<int> changes;
    icons->OnChange = [&] { changes.push_back(icons->Selected()); };

    // An arrow that can't move is still consumed. Otherwise the key would travel on to the parent
    // from the edge cells but not from the others.
    EXPECT_TRUE(PressKey(*icons, Qt::Key_Left));  // cell 0: nothing to the left
    EXPECT_TRUE(changes.empty());
    EXPECT_TRUE(PressKey(*icons, Qt::Key_Up));
    EXPECT_TRUE(changes.empty());

    // Down and Up move by one row, which is Columns() = 6 cells here: 0 to 1, 1 + 6 = 7, then 7 -
    // 6 = 1.
    EXPECT_TRUE(PressKey(*icons, Qt::Key_Right));
    EXPECT_TRUE(PressKey(*icons, Qt::Key_Down));
    EXPECT_TRUE(PressKey(*icons, Qt::Key_Up));
    EXPECT_EQ(changes, (std::vector<int>{1, 7, 1}));

    icons->SetSelected(13);
    // SetSelected raises OnChange like a key does, so its entry for cell 13 has to be dropped
    // before the key presses are checked.
    changes.clear();
    EXPECT_TRUE(PressKey(*icons, Qt::Key_Down));  // 19 is clamped to the last cell
    EXPECT_EQ(icons->Selected(), 17);
    EXPECT_TRUE(PressKey(*icons, Qt::Key_Right));  // the last cell: nothing to the right
    EXPECT_EQ(changes, (std::vector<int>{17}));

    icons->SetSelected(3);
    changes.clear();
    // 3 - 6 = -3 is clamped to 0, so Up in the first row changes the column too. Down treats the
    // last row the same way.
    EXPECT_TRUE(PressKey(*icons, Qt::Key_Up));  // first row: to cell 0
    EXPECT_EQ(changes, (std::vector<int>{0}));

    // Other keys go on to the dialog (Enter saves there).
    EXPECT_FALSE(PressKey(*icons, Qt::Key_Return));
    EXPECT_FALSE(PressKey(*icons, Qt::Key_Escape));
    EXPECT_FALSE(PressKey(*icons, Qt::Key_A));

    auto* swatches = new TSwatchPicker(&Form());
    swatches->resize(296, 76);
    // The selection is set before OnChange is attached, so the counter starts at zero without a
    // reset.
    swatches->SetSelected(11);
    int swatchChanges = 0;
    swatches->OnChange = [&] { ++swatchChanges; };
    EXPECT_TRUE(PressKey(*swatches, Qt::Key_Right));
    EXPECT_TRUE(PressKey(*swatches, Qt::Key_Down));
    EXPECT_EQ(swatchChanges, 0);
    // The swatch grid has 7 columns at this width, so Up from 11 gives 4. Right (12) and Down (18)
    // were both clamped back to 11, which is no change.
    EXPECT_TRUE(PressKey(*swatches, Qt::Key_Up));
    EXPECT_EQ(swatches->Selected(), 4);
    EXPECT_EQ(swatchChanges, 1);
}

// The value is clamped first and compared with the current one afterwards, so 99 and then 11 count
// as a single change to 11. With -5, which becomes 0, that makes two calls.
TEST_F(Pickers, SetSelectedClampsAndIgnoresTheCurrentValue)
{
    auto* swatches = new TSwatchPicker(&Form());
    int changes = 0;
    swatches->OnChange = [&] { ++changes; };
    swatches->SetSelected(0);
    EXPECT_EQ(changes, 0);
    swatches->SetSelected(99);
    EXPECT_EQ(swatches->Selected(), 11);
    swatches->SetSelected(11);
    swatches->SetSelected(-5);
    EXPECT_EQ(swatches->Selected(), 0);
    EXPECT_EQ(changes, 2);
}

TEST_F(Pickers, AnyMouseButtonSelectsAndAClickInAGapOnlyTakesTheFocus)
{
    auto* icons = new TIconPicker(&Form());
    icons->setGeometry(10, 10, 296, 132);
    auto* other = new TModernButton(&Form());
    other->move(10, 200);
    ShowForm();
    // Focus has to start on another control, since showing the form may already focus the picker
    // and the check after the gap click would then prove nothing.
    other->setFocus();
    ASSERT_TRUE(other->hasFocus());
    int changes = 0;
    icons->OnChange = [&] { ++changes; };

    QTest::mouseClick(icons, Qt::LeftButton, Qt::NoModifier, QPoint(43, 20));  // gap between 0 and 1
    EXPECT_TRUE(icons->hasFocus());
    EXPECT_EQ(icons->Selected(), 0);
    EXPECT_EQ(changes, 0);

    // Cell 8 is in column 2 of row 1 and covers x 92 to 131 and y 46 to 85, so (112, 66) is its
    // middle.
    QTest::mouseClick(icons, Qt::RightButton, Qt::NoModifier, QPoint(66 + 46, 66));  // cell 8
    EXPECT_EQ(icons->Selected(), 8);
    EXPECT_EQ(changes, 1);
    QTest::mouseClick(icons, Qt::MiddleButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(icons->Selected(), 0);
    EXPECT_EQ(changes, 2);
}

TEST_F(Pickers, HoverFollowsTheMouseAndShowsInTheCells)
{
    auto* icons = new TIconPicker(&Form());
    icons->resize(296, 132);
    // Idle cells are a mix with the colour behind the picker, here the form's background. The end
    // of the test repeats the check on a card, where the expected mix changes with the parent.
    const TColor idle = MixColor(Palette.SurfaceAlt, Palette.Background, 0.45f);
    // Left of the glyph, clear of the selection outline.
    auto cellFill = [&](int cell) {
        return PixelOf(*icons, icons->CellRect(cell).left() + 5, icons->CellRect(cell).top() + 20);
    };
    EXPECT_EQ(icons->Hovered(), -1);
    // Cell 0 is selected from the start, so it shows the selection colour before any input.
    EXPECT_EQ(Rgb(cellFill(0)), Rgb(Palette.AccentSoft));
    EXPECT_EQ(Rgb(cellFill(2)), Rgb(idle));

    // x 100 is in cell 2, which runs from 92 to 131. The next move goes to x 88, in the gap from
    // 86 to 91, and has to undo both the hover and the hand cursor.
    SendMouse(*icons, QEvent::MouseMove, QPoint(100, 20), Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(icons->Hovered(), 2);
    EXPECT_EQ(icons->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(Rgb(cellFill(2)), Rgb(Palette.SurfaceAlt));

    SendMouse(*icons, QEvent::MouseMove, QPoint(88, 20), Qt::NoButton, Qt::NoButton);  // a gap
    EXPECT_EQ(icons->Hovered(), -1);
    EXPECT_EQ(icons->cursor().shape(), Qt::ArrowCursor);

    SendMouse(*icons, QEvent::MouseMove, QPoint(5, 5), Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(icons->Hovered(), 0);
    EXPECT_EQ(Rgb(cellFill(0)), Rgb(Palette.AccentSoft));  // selection wins over hover
    SendLeave(*icons);
    EXPECT_EQ(icons->Hovered(), -1);

    // On a card the idle cells mix towards the card.
    auto* card = new TSurface(&Form());
    card->FillRole = prSurface;
    card->resize(300, 140);
    icons->setParent(card);
    EXPECT_EQ(Rgb(cellFill(2)), Rgb(MixColor(Palette.SurfaceAlt, Palette.Surface, 0.45f)));
}

TEST_F(Pickers, FocusRingsSurroundTheSelectedCell)
{
    auto* icons = new TIconPicker(&Form());
    icons->setGeometry(10, 10, 296, 132);
    auto* swatches = new TSwatchPicker(&Form());
    swatches->setGeometry(10, 160, 296, 76);
    icons->SetSelected(7);     // cell at 46, 46
    swatches->SetSelected(8);  // cell at 42, 42
    ShowForm();
    // The unfocused pixel is read first, so no picker may hold the focus yet; otherwise the ring
    // would already be there.
    if (QWidget* focused = QApplication::focusWidget()) {
        focused->clearFocus();  // showing the window focused the first picker
    }

    const TColor ring = MixColor(Palette.Accent, Palette.Background, 0.5f);
    // Cell 7 starts at x 46, so x 43 is in the gap to its left, where the ring is drawn, and y 66
    // is the middle of the cell's height.
    EXPECT_PIXEL(*icons, 43, 66, Palette.Background);
    icons->setFocus();
    EXPECT_PIXEL(*icons, 43, 66, ring);
    EXPECT_PIXEL(*icons, 47, 66, Palette.Accent);  // the selection outline inside the cell

    // The swatch ring is a circle: no pixel of it is wholly covered, so only its presence counts.
    EXPECT_PIXEL(*swatches, 40, 59, Palette.Background);
    swatches->setFocus();
    EXPECT_NE(Rgb(PixelOf(*swatches, 40, 59)), Rgb(Palette.Background));
}

TEST_F(Pickers, SwatchCellsShowDotsRingsAndTheCheckMark)
{
    auto* swatches = new TSwatchPicker(&Form());
    swatches->resize(296, 76);
    const QRect cell4 = swatches->CellRect(4);  // 168, 0
    // The cell is 34 pixels wide, so 17 is its centre. The offsets below are distances from it: 10
    // is in the dot, 12 is just outside its radius, and 15 is on the selection ring.
    const int cx = cell4.left() + 17;
    const int cy = cell4.top() + 17;
    EXPECT_PIXEL(*swatches, cx + 10, cy, RgbColor(239, 68, 68));  // inside the 12-pixel dot
    EXPECT_PIXEL(*swatches, cx + 13, cy, Palette.Background);

    EXPECT_PIXEL(*swatches, cx + 12, cy, Palette.Background);

    SendMouse(*swatches, QEvent::MouseMove, QPoint(cx, cy), Qt::NoButton, Qt::NoButton);
    EXPECT_NE(Rgb(PixelOf(*swatches, cx + 12, cy)), Rgb(Palette.Background));  // a hovered dot grows by one

    // The mouse is still over the cell from the move above, so this also shows that selection
    // suppresses the hover growth.
    swatches->SetSelected(4);
    EXPECT_PIXEL(*swatches, cx + 10, cy, RgbColor(239, 68, 68));  // selected: no growth
    EXPECT_PIXEL(*swatches, cx + 12, cy, Palette.Background);
    EXPECT_PIXEL(*swatches, cx + 15, cy, Palette.Text);  // the ring of radius 15.5

    // The white check mark over the red dot.
    const QImage image = swatches->grab().toImage();
    // The dot's green channel is 68, so only pixels of the mark can pass 200. A count is used
    // because smoothed edges make single pixels unreliable.
    int whitish = 0;
    for (int y = cy - 8; y < cy + 8; ++y) {
        for (int x = cx - 8; x < cx + 8; ++x) {
            whitish += image.pixelColor(x, y).green() > 200 ? 1 : 0;
        }
    }
    EXPECT_GT(whitish, 5);

    // The automatic cell is a ring, empty inside apart from its letter.
    EXPECT_PIXEL(*swatches, 17 + 9, 17, Palette.Background);
}

TEST_F(Pickers, SetIconIdIsSilentAndIgnoresLetterCase)
{
    auto* icons = new TIconPicker(&Form());
    int changes = 0;
    icons->OnChange = [&] { ++changes; };
    EXPECT_TRUE(icons->IconId().isEmpty());

    struct IdCase {
        QString Id;
        int Cell;
        QString Read;
    };
    // Unknown ids select cell 0, the automatic choice, which reads back as an empty id, so the
    // original text is not kept. The Kelvin sign folds to "k" under full Unicode rules and would
    // wrongly find "key"; a trailing space is not trimmed either.
    const std::vector<IdCase> cases = {
        {QStringLiteral("KEY"), 1, QStringLiteral("key")},
        {QStringLiteral("Lock"), 2, QStringLiteral("lock")},
        {QStringLiteral("star"), 17, QStringLiteral("star")},
        {QStringLiteral("nope"), 0, QString()},
        {QStringLiteral("briefcase"), 16, QStringLiteral("briefcase")},
        {QString(), 0, QString()},
        {QStringLiteral("\u212Aey"), 0, QString()},  // Kelvin sign: only A-Z fold
        {QStringLiteral("key "), 0, QString()},
    };
    for (const IdCase& c : cases) {
        icons->SetIconId(c.Id);
        EXPECT_EQ(icons->Selected(), c.Cell) << c.Id.toStdString();
        EXPECT_EQ(icons->IconId(), c.Read);
        // Cell 0 has no entry in IconChoices, so cell n maps to entry n - 1 and cell 0 to glyph 0.
        EXPECT_EQ(IconFromId(icons->IconId()), c.Cell == 0 ? 0 : IconChoices[std::size_t(c.Cell - 1)].Glyph);
    }
    EXPECT_EQ(changes, 0);
}

TEST_F(Pickers, SetColorHexComparesColoursAndIsSilent)
{
    auto* swatches = new TSwatchPicker(&Form());
    int changes = 0;
    swatches->OnChange = [&] { ++changes; };
    EXPECT_EQ(swatches->SelectedColor(), NoColor);
    EXPECT_TRUE(swatches->ColorHex().isEmpty());

    struct HexCase {
        QString Text;
        int Cell;
        QString Read;
    };
    // The text is parsed to a colour before the lookup, so letter case does not matter and
    // ColorHex() returns its own upper-case form. Text without "#", bad digits and colours outside
    // the swatches all end at cell 0, which reads back as empty.
    const std::vector<HexCase> cases = {
        {QStringLiteral("#ef4444"), 4, QStringLiteral("#EF4444")},
        {QStringLiteral("#64748B"), 11, QStringLiteral("#64748B")},
        {QStringLiteral("#123456"), 0, QString()},  // a colour, but no swatch
        {QStringLiteral("#6366F1"), 1, QStringLiteral("#6366F1")},
        {QStringLiteral("#GGGGGG"), 0, QString()},
        {QStringLiteral("6366F1"), 0, QString()},
        {QStringLiteral("#10b981"), 7, QStringLiteral("#10B981")},
        {QString(), 0, QString()},
        {QStringLiteral("#FFFFFF"), 0, QString()},
    };
    for (const HexCase& c : cases) {
        swatches->SetColorHex(c.Text);
        EXPECT_EQ(swatches->Selected(), c.Cell) << c.Text.toStdString();
        EXPECT_EQ(swatches->ColorHex(), c.Read);
        if (c.Cell > 0) {
            EXPECT_EQ(Rgb(swatches->SelectedColor()), Rgb(SwatchColors[std::size_t(c.Cell - 1)]));
        } else {
            EXPECT_EQ(swatches->SelectedColor(), NoColor);
        }
    }
    // This has to come before the loop below, because SetSelected does raise OnChange.
    EXPECT_EQ(changes, 0);

    // Every swatch's hex form reads back as itself.
    for (int cell = 1; cell <= 11; ++cell) {
        swatches->SetSelected(cell);
        const QString hex = swatches->ColorHex();
        swatches->SetColorHex(hex.toLower());
        // This also needs the swatch colours to be distinct: if two cells shared one, a single hex
        // text could not lead back to both.
        EXPECT_EQ(swatches->Selected(), cell);
    }
}

}  // namespace
