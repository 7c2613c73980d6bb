// TEntryList: geometry, the scroll bar, wheel and keys, mouse selection, SetEntries and its
// OnChange rules, opening and deleting, and what the rows and the empty state paint.
#include "ControlsTestSupport.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QPixmap>
#include <QWheelEvent>

#include <memory>
#include <string>
#include <vector>

namespace {

// Sends made-up key, wheel and mouse events to TEntryList widgets on the test form, then checks
// their state, the callbacks they raise and the pixels they paint. The fixture owns the entries
// and hands the lists raw pointers, so a selection can be checked by identity as well as by index.
// The handlers write lines such as "change 2" to one shared log, which a test clears before the
// step it checks. Expected positions follow from rows 62 pixels high with 4 pixels of padding
// above and below them. Tests that need keyboard focus or resize events show the form first.
struct TEntryTexts {
    // Tests fill these fields by position, so their order matters: in {"Mail", "", "", "alice"}
    // the fourth text is the category. Fields left out stay empty strings.
    const char* Title = "";
    const char* Username = "";
    const char* Url = "";
    const char* Category = "";
    const char* Icon = "";
    const char* Color = "";
    const char* Password = "";
};

// Entries owned by the test (as the vault owns them in the program) and lists on the form.
class EntryList : public ControlsTest {
protected:
    // The returned pointer stays good while owned_ grows, because the vector moves only the
    // unique_ptrs and not the entries they point to. The fixture keeps ownership, so callers must
    // not delete the entry.
    TVaultEntry* AddEntry(const TEntryTexts& texts)
    {
        auto entry = std::make_unique<TVaultEntry>();
        entry->Title = texts.Title;
        entry->Username = texts.Username;
        entry->Url = texts.Url;
        entry->Category = texts.Category;
        entry->Icon = texts.Icon;
        entry->Color = texts.Color;
        entry->Password = texts.Password;
        owned_.push_back(std::move(entry));
        return owned_.back().get();
    }

    // Titles run from "Entry 0" upwards and the username is the same throughout, so an entry's
    // number in its title is also its index in the returned vector.
    std::vector<TVaultEntry*> MakeEntries(int count)
    {
        std::vector<TVaultEntry*> entries;
        for (int i = 0; i < count; ++i) {
            names_.push_back("Entry " + std::to_string(i));
            entries.push_back(AddEntry({names_.back().c_str(), "user"}));
        }
        return entries;
    }

    // A 360 × 300 list on the form, its OnChange, OnOpen and OnDelete written to Events().
    TEntryList& MakeList(const std::vector<TVaultEntry*>& entries, int height = 300)
    {
        auto* list = new TEntryList(&Form());
        list->setGeometry(0, 0, 360, height);
        list->SetEntries(entries);
        // The handlers are attached after SetEntries, so filling the list here leaves nothing in
        // the log. Each one reads ItemIndex when it is called, so the log also shows that the
        // index is already up to date when the event is raised.
        list->OnChange = [this, list] { events_.push_back("change " + std::to_string(list->ItemIndex())); };
        list->OnOpen = [this, list] { events_.push_back("open " + std::to_string(list->ItemIndex())); };
        list->OnDelete = [this, list] { events_.push_back("delete " + std::to_string(list->ItemIndex())); };
        return *list;
    }

    std::vector<std::string>& Events() { return events_; }

private:
    std::vector<std::unique_ptr<TVaultEntry>> owned_;
    std::vector<std::string> names_;
    std::vector<std::string> events_;
};

// The result tells whether the key was consumed. Qt offers an ignored key to the parent widgets
// with the same event object, so false means that neither the list nor a parent took it.
bool Key(QWidget& widget, int key)
{
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
    return event.isAccepted();
}

// One wheel notch is a delta of 120, and a negative delta scrolls down. The event must be accepted
// even when the list is already at its limit and cannot move.
void Wheel(QWidget& widget, int delta)
{
    const QPointF at(100, 100);
    QWheelEvent event(at, widget.mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(&widget, &event);
    EXPECT_TRUE(event.isAccepted());
}

// The press reports the button as held and the release reports none held, as Qt does for a real
// click.
void Click(QWidget& widget, QPoint at, Qt::MouseButton button = Qt::LeftButton)
{
    SendMouse(widget, QEvent::MouseButtonPress, at, button, button);
    SendMouse(widget, QEvent::MouseButtonRelease, at, button, Qt::NoButton);
}

// Qt sends a full click before the double-click event, so the first press has already changed the
// selection when the double click arrives. The handlers therefore run in the order "change 1",
// "open 1".
void DoubleClick(QWidget& widget, QPoint at)
{
    Click(widget, at);
    SendMouse(widget, QEvent::MouseButtonDblClick, at, Qt::LeftButton, Qt::LeftButton);
    SendMouse(widget, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
}

void Move(QWidget& widget, QPoint at, Qt::MouseButtons held = Qt::NoButton)
{
    SendMouse(widget, QEvent::MouseMove, at, Qt::NoButton, held);
}

// Middle of row i when not scrolled: rows start at 4 and are 62 high.
QPoint RowPoint(int row)
{
    // Row 1 gives y = 4 + 62 + 31 = 97. An x of 120 keeps the point well away from the scroll bar
    // strip at the right edge.
    return QPoint(120, 4 + 62 * row + 31);
}

// Geometry
// --------

TEST_F(EntryList, TenEntriesInA300PixelList)
{
    TEntryList& list = MakeList(MakeEntries(10));
    EXPECT_EQ(TEntryList::RowHeight(), 62);
    // The content is 10 × 62 + 8 = 628 pixels high, which leaves 628 - 300 = 328 to scroll. The
    // thumb takes the visible share of the track: 300 × 300 / 628 = 143.3, so 143.
    EXPECT_EQ(list.ContentHeight(), 628);
    EXPECT_EQ(list.MaxScroll(), 328);
    EXPECT_TRUE(list.ScrollBarShown());
    EXPECT_EQ(list.ThumbHeight(), 143);
    EXPECT_EQ(list.ThumbTop(), 0);
    // Four rows fit whole (4 × 62 = 248), and a page is one row fewer.
    EXPECT_EQ(list.PageSize(), 3);
    EXPECT_EQ(list.FirstVisibleRow(), 0);
    // Row 5 would start at 4 + 5 × 62 = 314, below the visible 300 pixels, so this range may reach
    // one row past the last one on view.
    EXPECT_EQ(list.LastVisibleRow(), 5);

    // These are the edges of the rows: row 0 covers y 4 to 65 and row 1 starts at 66. Above 4
    // there is only padding, which belongs to no row.
    const std::vector<std::pair<int, int>> rowAt{{0, -1}, {3, -1}, {4, 0}, {65, 0}, {66, 1}, {299, 4}};
    for (const auto& [y, row] : rowAt) {
        EXPECT_EQ(list.RowAt(y), row) << "y " << y;
    }

    // Six notches ask for 6 × 62 = 372 pixels and are held at 328. The thumb then ends its travel
    // at 300 - 143 = 157.
    Wheel(list, -120 * 6);
    EXPECT_EQ(list.ScrollY(), 328);
    EXPECT_EQ(list.ThumbTop(), 157);
    EXPECT_EQ(list.FirstVisibleRow(), 5);
    EXPECT_EQ(list.LastVisibleRow(), 9);
    // With the scroll added, y 295 is content position 623, the last pixel of row 9, which ends at
    // 4 + 620 = 624.
    EXPECT_EQ(list.RowAt(295), 9);
    EXPECT_EQ(list.RowAt(296), -1);  // the padding below the last row
}

TEST_F(EntryList, NoScrollBarWhileEverythingFits)
{
    TEntryList& list = MakeList(MakeEntries(4));
    EXPECT_EQ(list.ContentHeight(), 256);
    EXPECT_EQ(list.MaxScroll(), 0);
    EXPECT_FALSE(list.ScrollBarShown());
    EXPECT_EQ(list.RowAt(260), -1);  // below the last row

    // The strip at the right edge is then part of the rows.
    Click(list, QPoint(355, RowPoint(1).y()));
    EXPECT_EQ(list.ItemIndex(), 1);
    EXPECT_FALSE(list.Dragging());
}

TEST_F(EntryList, ResizeKeepsScrollInRange)
{
    TEntryList& list = MakeList(MakeEntries(10));
    ShowForm();  // a hidden widget gets its resize events only when shown
    Wheel(list, -120 * 6);
    ASSERT_EQ(list.ScrollY(), 328);
    // A taller list has less to scroll: 628 - 500 = 128. At 700 the content fits, and the scroll
    // must drop to 0 rather than go negative.
    list.resize(360, 500);
    EXPECT_EQ(list.ScrollY(), 128);
    list.resize(360, 700);
    EXPECT_EQ(list.ScrollY(), 0);
}

// Wheel and keys
// --------------

TEST_F(EntryList, WheelScrollsByWholeRowsWithinRange)
{
    TEntryList& list = MakeList(MakeEntries(10));
    // Row 1 is selected before the scrolling so that the checks at the end can tell that the wheel
    // leaves both the selection and the log alone, even once that row has been scrolled out of
    // view.
    list.SetItemIndex(1);
    Events().clear();

    Wheel(list, 120);  // up at the top: stays
    EXPECT_EQ(list.ScrollY(), 0);
    Wheel(list, -120);
    EXPECT_EQ(list.ScrollY(), 62);
    Wheel(list, -240);
    EXPECT_EQ(list.ScrollY(), 186);
    Wheel(list, -60);  // half a notch: half a row
    EXPECT_EQ(list.ScrollY(), 217);
    Wheel(list, -1);  // 62 / 120 truncates to nothing
    EXPECT_EQ(list.ScrollY(), 217);
    // Ten notches ask for 620 pixels, but only 328 - 217 = 111 are left. The next notch up counts
    // from the limit, 328 - 62 = 266, so the excess is not remembered.
    Wheel(list, -1200);
    EXPECT_EQ(list.ScrollY(), 328);
    Wheel(list, 120);
    EXPECT_EQ(list.ScrollY(), 266);

    // The selection does not move.
    EXPECT_EQ(list.ItemIndex(), 1);
    EXPECT_TRUE(Events().empty());
}

TEST_F(EntryList, MovementKeys)
{
    struct TCase {
        int Start;
        int Key;
        int Expected;
    };
    // The results match adding the key's step to the start index and holding the sum within 0 to
    // 9, also from -1. PageDown from -1 gives -1 + 3 = 2, and PageUp from 2 gives -1, held at 0.
    const std::vector<TCase> cases{
        {-1, Qt::Key_Up, 0},      {-1, Qt::Key_Down, 0},     {-1, Qt::Key_Home, 0},  {-1, Qt::Key_End, 9},
        {-1, Qt::Key_PageUp, 0},  {-1, Qt::Key_PageDown, 2}, {5, Qt::Key_Up, 4},     {5, Qt::Key_Down, 6},
        {5, Qt::Key_PageUp, 2},   {5, Qt::Key_PageDown, 8},  {5, Qt::Key_Home, 0},   {5, Qt::Key_End, 9},
        {0, Qt::Key_Up, 0},       {2, Qt::Key_PageUp, 0},    {3, Qt::Key_PageUp, 0}, {9, Qt::Key_Down, 9},
        {7, Qt::Key_PageDown, 9}, {9, Qt::Key_End, 9},
    };
    const std::vector<TVaultEntry*> entries = MakeEntries(10);
    for (const TCase& c : cases) {
        // A new list for each case keeps the scroll and selection of one case from reaching the
        // next.
        TEntryList& list = MakeList(entries);
        list.SetItemIndex(c.Start);
        EXPECT_TRUE(Key(list, c.Key)) << "key " << c.Key << " from " << c.Start;
        EXPECT_EQ(list.ItemIndex(), c.Expected) << "key " << c.Key << " from " << c.Start;
        // Deleting a child widget also takes it off the form, so the form does not delete it a
        // second time.
        delete &list;
    }
}

// Holding an index within the rows has no valid answer when there are none. The keys must then
// leave -1 in place instead of selecting row 0, yet they still count as consumed.
TEST_F(EntryList, MovementKeysOnAnEmptyListSelectNothing)
{
    TEntryList& list = MakeList({});
    Events().clear();
    for (int key : {Qt::Key_Up, Qt::Key_Down, Qt::Key_PageUp, Qt::Key_PageDown, Qt::Key_Home, Qt::Key_End}) {
        EXPECT_TRUE(Key(list, key));
        EXPECT_EQ(list.ItemIndex(), -1);
    }
    EXPECT_TRUE(Events().empty());
}

TEST_F(EntryList, OtherKeysPassOn)
{
    TEntryList& list = MakeList(MakeEntries(3));
    for (int key : {Qt::Key_A, Qt::Key_Left, Qt::Key_Escape, Qt::Key_Space}) {
        EXPECT_FALSE(Key(list, key)) << "key " << key;
    }
    EXPECT_EQ(list.ItemIndex(), -1);
}

TEST_F(EntryList, EndBringsTheLastRowToTheBottomEdge)
{
    TEntryList& list = MakeList(MakeEntries(10));
    Key(list, Qt::Key_End);
    EXPECT_EQ(list.ItemIndex(), 9);
    // Row 9 ends at 4 + 10 × 62 = 624, so a scroll of 624 - 300 = 324 is enough to show it. That
    // is 4 short of the maximum, because bringing a row into view leaves out the padding below it.
    EXPECT_EQ(list.ScrollY(), 324);
    EXPECT_EQ(list.RowTop(9) + TEntryList::RowHeight(), 300);

    // Back up: the least scroll that shows row 3 whole puts it at the top edge.
    list.SetItemIndex(3);
    EXPECT_EQ(list.ScrollY(), 190);
    EXPECT_EQ(list.RowTop(3), 0);
    EXPECT_EQ(Events(), (std::vector<std::string>{"change 9", "change 3"}));
}

TEST_F(EntryList, EnterAndDeleteAreConsumedAndNeedASelection)
{
    TEntryList& list = MakeList(MakeEntries(3));
    Events().clear();
    // With nothing selected there is no entry to act on, so no handler may run, but the keys must
    // not reach the form either.
    EXPECT_TRUE(Key(list, Qt::Key_Return));
    EXPECT_TRUE(Key(list, Qt::Key_Enter));
    EXPECT_TRUE(Key(list, Qt::Key_Delete));
    EXPECT_TRUE(Events().empty());

    list.SetItemIndex(2);
    EXPECT_TRUE(Key(list, Qt::Key_Return));
    EXPECT_TRUE(Key(list, Qt::Key_Delete));
    EXPECT_EQ(Events(), (std::vector<std::string>{"change 2", "open 2", "delete 2"}));

    // Without handlers the keys are still consumed.
    list.OnOpen = nullptr;
    list.OnDelete = nullptr;
    EXPECT_TRUE(Key(list, Qt::Key_Return));
    EXPECT_TRUE(Key(list, Qt::Key_Delete));
}

// Mouse
// -----

TEST_F(EntryList, LeftClickSelectsAndBelowTheRowsSelectsNothing)
{
    TEntryList& list = MakeList(MakeEntries(3));
    Events().clear();
    Click(list, RowPoint(2));
    Click(list, RowPoint(1), Qt::RightButton);  // the right button does not select
    // Row 2 is still selected, so this click raises nothing. Had the right click selected row 1,
    // the log would hold "change 1" and a second "change 2".
    Click(list, RowPoint(2));
    EXPECT_EQ(list.ItemIndex(), 2);
    // Three rows end at 4 + 3 × 62 = 190, so y 250 is empty space, and a click there clears the
    // selection.
    Click(list, QPoint(120, 250));
    EXPECT_EQ(list.ItemIndex(), -1);
    EXPECT_EQ(Events(), (std::vector<std::string>{"change 2", "change -1"}));
}

TEST_F(EntryList, PressTakesTheKeyboardFocus)
{
    TEntryList& list = MakeList(MakeEntries(3));
    // Only a widget in a shown window can hold the keyboard focus, so the form must be shown
    // before focus is checked.
    ShowForm();
    list.clearFocus();
    ASSERT_FALSE(list.hasFocus());
    // The right button is used because it selects nothing, which shows that taking the focus does
    // not depend on selecting a row.
    Click(list, RowPoint(0), Qt::RightButton);
    EXPECT_TRUE(list.hasFocus());
}

TEST_F(EntryList, DoubleClickOpensTheRowUnderTheMouse)
{
    TEntryList& list = MakeList(MakeEntries(10));
    Events().clear();
    DoubleClick(list, RowPoint(1));
    EXPECT_EQ(Events(), (std::vector<std::string>{"change 1", "open 1"}));

    // Double clicks on the scroll bar page through the list; they open nothing.
    Events().clear();
    // The point is on the strip and far below the thumb, so the presses act on the scroll bar. Row
    // 1 stays selected, and a double click that opened the selected row wherever it landed would
    // show up in the log.
    DoubleClick(list, QPoint(355, 280));
    EXPECT_EQ(list.ItemIndex(), 1);
    EXPECT_TRUE(Events().empty());
}

TEST_F(EntryList, DoubleClickBelowTheRowsOpensNothing)
{
    TEntryList& list = MakeList(MakeEntries(3));
    // Row 0 is selected first so that a list opening a stale selection would be caught. The first
    // click of the pair clears it, and the double click then finds no row.
    list.SetItemIndex(0);
    Events().clear();
    DoubleClick(list, QPoint(120, 250));
    EXPECT_EQ(Events(), (std::vector<std::string>{"change -1"}));
}

TEST_F(EntryList, HoverFollowsTheMouse)
{
    TEntryList& list = MakeList(MakeEntries(3));
    Move(list, RowPoint(1));
    EXPECT_EQ(list.HoverIndex(), 1);
    Move(list, QPoint(120, 250));
    EXPECT_EQ(list.HoverIndex(), -1);
    Move(list, RowPoint(2));
    // Once the mouse has left, no move event arrives to clear the hover, so the leave event has to
    // do it.
    SendLeave(list);
    EXPECT_EQ(list.HoverIndex(), -1);
}

TEST_F(EntryList, ClickAboveTheThumbJumpsThenDraggingContinues)
{
    TEntryList& list = MakeList(MakeEntries(10));
    Key(list, Qt::Key_End);
    ASSERT_EQ(list.ScrollY(), 324);
    ASSERT_EQ(list.ThumbTop(), 155);  // round(157 × 324 / 328)

    // The press lies above the thumb, which starts at 155, so the list first jumps and then treats
    // the rest of the gesture as a drag.
    SendMouse(list, QEvent::MouseButtonPress, QPoint(355, 50), Qt::LeftButton, Qt::LeftButton);
    EXPECT_TRUE(list.Dragging());
    EXPECT_EQ(list.ScrollY(), 55);   // round(328 × 50 / 300) = round(54.67)
    EXPECT_EQ(list.ItemIndex(), 9);  // the scroll bar selects nothing

    // The drag goes on from the jump: 30 pixels move the content by 328 × 30 / 157.
    Move(list, QPoint(355, 80), Qt::LeftButton);
    EXPECT_EQ(list.ScrollY(), 118);
    // Counted from the press at y 50, this is 10 pixels up: 55 - 328 × 10 / 157 = 34.1, so 34.
    Move(list, QPoint(200, 40), Qt::LeftButton);  // leaving the strip does not end the drag
    EXPECT_EQ(list.ScrollY(), 34);
    EXPECT_EQ(list.HoverIndex(), -1);  // no hover during a drag
    Move(list, QPoint(200, -400), Qt::LeftButton);
    EXPECT_EQ(list.ScrollY(), 0);

    // The release arrives far outside the widget and must still end the drag. The next move then
    // sets the hover again and leaves the scroll alone.
    SendMouse(list, QEvent::MouseButtonRelease, QPoint(200, -400), Qt::LeftButton, Qt::NoButton);
    EXPECT_FALSE(list.Dragging());
    Move(list, RowPoint(1));
    EXPECT_EQ(list.ScrollY(), 0);
    EXPECT_EQ(list.HoverIndex(), 1);
}

TEST_F(EntryList, GrabbingTheThumbDoesNotJump)
{
    TEntryList& list = MakeList(MakeEntries(10));
    // y 143 is the thumb's top plus its height and still counts as the thumb. A press taken as
    // beside it would jump to round(328 × 143 / 300) = 156.
    SendMouse(list, QEvent::MouseButtonPress, QPoint(350, 143), Qt::LeftButton, Qt::LeftButton);
    EXPECT_TRUE(list.Dragging());
    EXPECT_EQ(list.ScrollY(), 0);
    // 157 pixels is the thumb's whole travel, 300 - 143, so dragging it that far covers the full
    // scroll range.
    Move(list, QPoint(350, 143 + 157), Qt::LeftButton);
    EXPECT_EQ(list.ScrollY(), 328);
    EXPECT_EQ(list.ThumbTop(), 157);
    SendMouse(list, QEvent::MouseButtonRelease, QPoint(350, 300), Qt::LeftButton, Qt::NoButton);

    // Below the thumb: a jump to the proportional place.
    list.SetItemIndex(0);
    // Row 0 starts below 4 pixels of padding, so coming from 328 the least scroll that shows it
    // whole is 4, not 0.
    ASSERT_EQ(list.ScrollY(), 4);
    // The right button works the scroll bar, although it does not select rows.
    SendMouse(list, QEvent::MouseButtonPress, QPoint(350, 250), Qt::RightButton, Qt::RightButton);
    EXPECT_EQ(list.ScrollY(), 273);  // round(328 × 250 / 300) = round(273.33)
    SendMouse(list, QEvent::MouseButtonRelease, QPoint(350, 250), Qt::RightButton, Qt::NoButton);
    EXPECT_FALSE(list.Dragging());
}

// SetEntries
// ----------

TEST_F(EntryList, SetEntriesKeepsTheGivenEntry)
{
    const std::vector<TVaultEntry*> entries = MakeEntries(10);
    TEntryList& list = MakeList(entries);
    list.SetItemIndex(5);
    Events().clear();

    // Present at the same place: still selected, no event.
    list.SetEntries(entries, entries[5]);
    EXPECT_EQ(list.ItemIndex(), 5);
    EXPECT_TRUE(Events().empty());

    // Present at another place: selected there.
    const std::vector<TVaultEntry*> fewer(entries.begin() + 3, entries.end());
    // The first three entries are gone, so the kept one moves from index 5 to 2. It is the same
    // entry, but the new index alone is enough to raise OnChange.
    list.SetEntries(fewer, entries[5]);
    EXPECT_EQ(list.ItemIndex(), 2);
    EXPECT_EQ(list.Selected(), entries[5]);

    // Absent: nothing selected.
    const std::vector<TVaultEntry*> without(entries.begin(), entries.begin() + 5);
    list.SetEntries(without, entries[5]);
    EXPECT_EQ(list.ItemIndex(), -1);
    EXPECT_EQ(list.Selected(), nullptr);
    EXPECT_EQ(list.Count(), 5);
    EXPECT_EQ(Events(), (std::vector<std::string>{"change 2", "change -1"}));

    // Absent with nothing selected before: nothing changed, nothing raised.
    Events().clear();
    list.SetEntries(without, entries[5]);
    EXPECT_TRUE(Events().empty());
}

TEST_F(EntryList, SetEntriesWithoutAnEntryToKeepAlwaysRaises)
{
    const std::vector<TVaultEntry*> entries = MakeEntries(4);
    TEntryList& list = MakeList(entries);
    Events().clear();
    list.SetEntries(entries);
    // The index was -1 before both calls and stays -1. Without an entry to keep OnChange is raised
    // anyway, unlike the call above that names an absent entry.
    list.SetEntries({});
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Selected(), nullptr);
    EXPECT_EQ(Events(), (std::vector<std::string>{"change -1", "change -1"}));
}

TEST_F(EntryList, AnotherEntryAtTheSamePlaceIsAChangeOfSelection)
{
    const std::vector<TVaultEntry*> entries = MakeEntries(4);
    TEntryList& list = MakeList(entries);
    list.SetItemIndex(1);
    Events().clear();
    const std::vector<TVaultEntry*> swapped{entries[0], entries[2], entries[1], entries[3]};
    // The index stays 1 while the entry behind it changes, so comparing indexes alone would miss
    // this change.
    list.SetEntries(swapped, entries[2]);
    EXPECT_EQ(list.ItemIndex(), 1);
    EXPECT_EQ(list.Selected(), entries[2]);
    EXPECT_EQ(Events(), (std::vector<std::string>{"change 1"}));
}

TEST_F(EntryList, SetEntriesClampsTheScrollAndShowsTheKeptEntry)
{
    const std::vector<TVaultEntry*> entries = MakeEntries(10);
    TEntryList& list = MakeList(entries);
    Wheel(list, -1200);
    ASSERT_EQ(list.ScrollY(), 328);
    list.SetEntries(std::vector<TVaultEntry*>(entries.begin(), entries.begin() + 6));
    EXPECT_EQ(list.ScrollY(), 80);  // 6 × 62 + 8 - 300
    list.SetEntries(std::vector<TVaultEntry*>(entries.begin(), entries.begin() + 3));
    EXPECT_EQ(list.ScrollY(), 0);

    // Naming an entry to keep also scrolls it into view, here from 0. The calls before named none
    // and only brought the scroll back into range.
    list.SetEntries(entries, entries[8]);
    EXPECT_EQ(list.ScrollY(), 262);  // row 8 ends at 562, the bottom edge
}

// Paint
// -----

// The avatar of row 0 (centre 44, 35; radius 19).
QImage AvatarOf(QWidget& list)
{
    // The square starts at 44 - 19 = 25 and 35 - 19 = 16, and its side of 2 × 19 + 1 = 39 takes in
    // both edges of the circle.
    return list.grab().toImage().copy(QRect(25, 16, 39, 39));
}

// Vertical extent of non-backdrop pixels in the text column of row 0.
std::pair<int, int> TextInkRows(QWidget& list)
{
    const QImage image = list.grab().toImage();
    int first = -1;
    int last = -1;
    // One differing pixel marks a line as inked. The row must be neither selected nor hovered,
    // since its fill would count as text, and a row without text gives {-1, -1}.
    for (int y = 4; y < 66; ++y) {
        for (int x = 77; x < 340; ++x) {
            if (FromQColor(image.pixelColor(x, y)) != Palette.Background) {
                first = first < 0 ? y : first;
                last = y;
                break;
            }
        }
    }
    return {first, last};
}

TEST_F(EntryList, AvatarShowsTheIconOrTheInitial)
{
    const auto avatar = [&](const TEntryTexts& texts) { return AvatarOf(MakeList({AddEntry(texts)})); };
    const QImage initial = avatar({"Zeta", "", "", "", "", "#10B981"});
    EXPECT_EQ(avatar({"Zeta", "", "", "", "nosuch", "#10B981"}), initial);  // unknown icon: the initial
    EXPECT_EQ(avatar({"  zeta", "", "", "", "", "#10B981"}), initial);      // trimmed, upper-cased
    const QImage lock = avatar({"Zeta", "", "", "", "lock", "#10B981"});
    EXPECT_NE(lock, initial);
    EXPECT_EQ(avatar({"Zeta", "", "", "", "LOCK", "#10B981"}), lock);

    // A title of spaces shows "?": the same as a title that is "?".
    const QImage spaces = avatar({"   ", "", "", "", "", "#10B981"});
    EXPECT_EQ(spaces, avatar({"?", "", "", "", "", "#10B981"}));
    EXPECT_NE(spaces, initial);

    // The circle in the entry's colour, else the automatic colour of the title.
    TEntryList& coloured = MakeList({AddEntry({"Zeta", "", "", "", "", "#10B981"})});
    // The point is 14 pixels left of the centre, inside the circle but beside the letter. #10B981
    // is 16, 185, 129.
    EXPECT_PIXEL(coloured, 30, 35, RgbColor(16, 185, 129));
    // A colour text that is not valid hex is treated like a missing one and falls back to the
    // title's colour.
    TEntryList& automatic = MakeList({AddEntry({"Work", "", "", "", "", "#ZZZZZZ"})});
    EXPECT_PIXEL(automatic, 30, 35, AutoColor(QStringLiteral("Work")));
}

TEST_F(EntryList, DetailLineIsUsernameElseAddressElseCategory)
{
    const auto render = [&](const TEntryTexts& texts) { return MakeList({AddEntry(texts)}).grab().toImage(); };
    const QImage username = render({"Mail", "alice"});
    EXPECT_EQ(render({"Mail", "", "alice"}), username);
    EXPECT_EQ(render({"Mail", "", "", "alice"}), username);
    EXPECT_EQ(render({"Mail", "alice", "example.org", "Work"}), username);
    // A different name must give a different picture; otherwise the equal pictures above could
    // come from a detail line that is not drawn at all.
    EXPECT_NE(render({"Mail", "bob"}), username);
}

TEST_F(EntryList, TitleAloneIsCentredInItsRow)
{
    const auto [aloneTop, aloneBottom] = TextInkRows(MakeList({AddEntry({"Mail"})}));
    // A row without ink gives -1, which would make the comparisons below meaningless.
    ASSERT_GE(aloneTop, 0);
    EXPECT_NEAR((aloneTop + aloneBottom) / 2.0, 35.0, 3.0);

    const auto [pairTop, pairBottom] = TextInkRows(MakeList({AddEntry({"Mail", "alice"})}));
    // A second line pushes the title up and adds ink below it, so the text reaches further both
    // ways than the lone title.
    EXPECT_LT(pairTop, aloneTop);
    EXPECT_GT(pairBottom, aloneBottom);
}

TEST_F(EntryList, ThePasswordIsNeverDrawn)
{
    // The entry has no username, address or category, so a detail line that fell back to the
    // password would change the picture.
    const QImage without = MakeList({AddEntry({"Mail"})}).grab().toImage();
    EXPECT_EQ(MakeList({AddEntry({"Mail", "", "", "", "", "", "hunter2"})}).grab().toImage(), without);
}

TEST_F(EntryList, SelectionHoverAndThumbFills)
{
    TEntryList& list = MakeList(MakeEntries(10));
    list.SetItemIndex(1);
    Move(list, RowPoint(2));
    EXPECT_PIXEL(list, 12, RowPoint(1).y(), Palette.AccentSoft);
    EXPECT_PIXEL(list, 12, RowPoint(2).y(), Palette.SurfaceAlt);
    EXPECT_PIXEL(list, 12, RowPoint(0).y(), Palette.Background);
    EXPECT_PIXEL(list, 5, RowPoint(1).y(), Palette.Background);

    const TColor thumb = MixColor(Palette.TextFaint, Palette.Background, 0.4f);
    EXPECT_PIXEL(list, 355, 70, thumb);
    EXPECT_PIXEL(list, 355, 200, Palette.Background);
    // x 350 belongs to the strip that takes mouse presses, as the drag tests show, but the painted
    // thumb is narrower and does not reach it.
    EXPECT_PIXEL(list, 350, 70, Palette.Background);

    // Scrolled: the fills move with their rows.
    Wheel(list, -60);
    // RowPoint ignores the scroll, so the 31 pixels of half a notch are taken off by hand.
    EXPECT_PIXEL(list, 12, RowPoint(1).y() - 31, Palette.AccentSoft);
}

TEST_F(EntryList, KeyboardFocusRingsTheRowTheKeysActOn)
{
    TEntryList& list = MakeList(MakeEntries(10));
    TEntryList& empty = MakeList({});
    // The second list goes below the first, which ends at 300, and the form grows to hold both. It
    // gives the focus somewhere to go and shows the ring of a list without rows.
    empty.move(0, 310);
    Form().resize(480, 620);
    ShowForm();
    const int left = 8;  // the fills' left edge

    list.setFocus();
    ASSERT_TRUE(list.hasFocus());
    EXPECT_PIXEL(list, left, RowPoint(0).y(), Palette.Accent);  // nothing selected: the first row
    list.SetItemIndex(1);
    EXPECT_PIXEL(list, left, RowPoint(1).y(), Palette.Accent);
    // Three pixels further in the selection fill shows again, so the ring is a thin edge and not a
    // new fill.
    EXPECT_PIXEL(list, left + 3, RowPoint(1).y(), Palette.AccentSoft);
    EXPECT_PIXEL(list, left, RowPoint(0).y(), Palette.Background);

    // Moving the focus takes the ring off row 1 but leaves it selected. The empty list has no row
    // to mark, so its ring runs near its own left edge.
    empty.setFocus();
    EXPECT_PIXEL(list, left, RowPoint(1).y(), Palette.AccentSoft);
    EXPECT_PIXEL(empty, 2, 150, Palette.Accent);
}

TEST_F(EntryList, EmptyStateShowsItsPictureAndTexts)
{
    TEntryList& list = MakeList({});
    EXPECT_EQ(list.EmptyTitle(), QStringLiteral("No entries yet"));
    EXPECT_EQ(list.EmptyHint(), QStringLiteral("Click + to add your first password or key."));
    EXPECT_PIXEL(list, 180, 85, Palette.SurfaceAlt);  // the circle, above the key
    // Both points lie on the vertical middle line, 360 / 2 = 180, and the circle's top edge falls
    // between y 70 and y 85.
    EXPECT_PIXEL(list, 180, 70, Palette.Background);

    const QImage before = list.grab().toImage();
    list.SetEmptyText(QStringLiteral("Nothing here"), QStringLiteral("This category has no entries."));
    EXPECT_EQ(list.EmptyTitle(), QStringLiteral("Nothing here"));
    const QImage after = list.grab().toImage();
    EXPECT_NE(before, after);
    // The picture stays; only the texts below the middle change.
    EXPECT_EQ(before.copy(0, 0, 360, 150), after.copy(0, 0, 360, 150));
}

}  // namespace
