/*
 * Shows section headers and selectable rows in one column and turns mouse and keyboard input into
 * a selection and menu requests. No row positions are stored: hit testing and both paint passes
 * add up RowHeight from the top of the list, so they agree as long as they all start at ListTop.
 * Clicks and navigation keys end in SetItemIndex, which raises OnChange, while Clear and SelectKey
 * change the selection without raising it. An index of -1 means no row, for the selection and the
 * hover alike. Owner handlers are copied to a local before they run, because they may rebuild or
 * free the list.
 */
#include "controls/NavList.h"

#include "controls/Accessibility.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

namespace {

// Design measures (96 dpi), passed through Scale where used.
constexpr int ListTop = 4;
constexpr int HeaderHeight = 34;
constexpr int ItemHeight = 36;

// The focus ring uses these same insets and radius, so it follows the edge of the selection fill.
constexpr int FillInsetX = 10;  // selection and hover fill, from each side
constexpr int FillInsetY = 2;
constexpr int FillRadius = 8;
constexpr float FocusPen = 2.0f;  // the ring around the selected row while the list has the focus

constexpr int IconLeft = 22;
constexpr int IconSize = 17;

// In a list 220 wide at 96 dpi the button spans 172 to 198. Captions end at 164
// (CaptionRightInset) and counts at 198 (CountRightInset), so the button clears the caption and
// ends flush with the counts.
constexpr int MoreFromRight = 48;  // the "more" button's left edge, from the right edge
constexpr int MoreButtonWidth = 26;
constexpr int MoreInsetY = 6;
constexpr int MoreRadius = 6;
// 4 + 18 + 4 makes up the button width of 26, which centres the icon; a change to one of the three
// needs the others adjusted.
constexpr int MoreIconInset = 4;
constexpr int MoreIconSize = 18;
constexpr float MoreHoverMix = 0.12f;

constexpr int HeaderTextLeft = 22;
constexpr int HeaderTextTop = 10;
constexpr int HeaderTextRightInset = 16;
constexpr int CaptionLeft = 50;
constexpr int CaptionRightInset = 56;
constexpr int CountLeftInset = 60;  // from the right edge
constexpr int CountRightInset = 22;

constexpr int HeaderFontSize = 8;
constexpr int CaptionFontSize = 10;
constexpr int CountFontSize = 9;

// Section headers show their caption with the ASCII letters in upper case; other letters stay.
QString AsciiUpper(const QString& text)
{
    QString result = text;
    for (QChar& c : result) {
        // Each letter is replaced by exactly one other, so the length stays the same; a full
        // Unicode upper-casing could lengthen the text, as with ß.
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z')) {
            c = QChar(c.unicode() - 'a' + 'A');
        }
    }
    return result;
}

// A hovered row's fill. In the light theme SurfaceAlt is all but the sidebar's own colour (1.02:1),
// so the hover takes the next stronger role there, the colour of borders.
TColor HoverFill()
{
    return DarkTheme ? Palette.SurfaceAlt : Palette.Border;
}

}  // namespace

TNavList::TNavList(QWidget* parent) : TThemedControl(parent)
{
    // Hover and the "more" button follow the mouse without a button held.
    setMouseTracking(true);
    // Reached with Tab; a click selects a row without moving the keyboard focus, as before.
    setFocusPolicy(Qt::TabFocus);
}

void TNavList::Clear()
{
    // The indexes are reset together with the rows, since code such as OpenSelectedMenu checks
    // only for a negative index before it reads the row.
    items_.clear();
    itemIndex_ = -1;
    hoverIndex_ = -1;
    hoverMore_ = false;
    update();
    NotifyRowsChanged(*this);
}

void TNavList::AddItem(const QString& caption, const QString& key, int glyph, int count, bool hasMenu)
{
    // The fields take count before glyph, the reverse of the parameter order; both parameters are
    // int, so the compiler would not notice a swap.
    items_.push_back(TNavItem{caption, key, count, glyph, false, hasMenu});
    update();
}

void TNavList::AddHeader(const QString& caption)
{
    // The empty key is no danger to SelectKey, which skips headers before it compares keys.
    items_.push_back(TNavItem{caption, QString(), 0, 0, true, false});
}

void TNavList::SetItemIndex(int index)
{
    // An index outside the list clears the selection, whereas a header's index, tested next,
    // leaves the selection as it was.
    if (index < -1 || index >= int(items_.size())) {
        index = -1;
    }
    if (index >= 0 && items_[std::size_t(index)].IsHeader) {
        return;
    }
    if (index == itemIndex_) {
        return;
    }
    // Stored before the handler runs, so that SelectedKey already answers for the new row inside
    // OnChange.
    itemIndex_ = index;
    update();
    NotifyCurrentItem(*this, index);
    if (OnChange) {
        const TNotifyEvent handler = OnChange;
        // Nothing may touch a member after this call, as the list may be gone by then.
        handler();
    }
}

QString TNavList::SelectedKey() const
{
    if (itemIndex_ < 0 || itemIndex_ >= int(items_.size())) {
        return QString();
    }
    return items_[std::size_t(itemIndex_)].Key;
}

void TNavList::SelectKey(const QString& key)
{
    // The first of several rows with the same key wins. If no key matches, the first row that is
    // not a header is taken, and a list without such a row ends up with -1.
    int found = -1;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (!items_[i].IsHeader && items_[i].Key == key) {
            found = int(i);
            break;
        }
    }
    // Otherwise the first row, which the owner always makes a selectable one; a header there is
    // passed over, since a header is never selected.
    for (std::size_t i = 0; found < 0 && i < items_.size(); ++i) {
        if (!items_[i].IsHeader) {
            found = int(i);
        }
    }
    itemIndex_ = found;
    update();
    NotifyCurrentItem(*this, itemIndex_);
}

int TNavList::RowHeight(int index) const
{
    // An index outside the list gets the height of an ordinary row rather than failing.
    const bool header = index >= 0 && index < int(items_.size()) && items_[std::size_t(index)].IsHeader;
    return Scale(header ? HeaderHeight : ItemHeight);
}

int TNavList::RowTop(int index) const
{
    // Sums the heights of the rows before this one. With a header first, at 96 dpi, row 1 starts
    // at 4 + 34 = 38 and row 2 at 38 + 36 = 74.
    int top = Scale(ListTop);
    for (int i = 0; i < index && i < int(items_.size()); ++i) {
        top += RowHeight(i);
    }
    return top;
}

int TNavList::RowAt(int y) const
{
    int top = Scale(ListTop);
    for (std::size_t i = 0; i < items_.size(); ++i) {
        const int h = RowHeight(int(i));
        // The top edge belongs to the row and the bottom edge to the next one, so neighbouring
        // rows never both claim a pixel. A header reports -1 like empty space, which keeps it from
        // being hovered or clicked.
        if (top <= y && y < top + h) {
            return items_[i].IsHeader ? -1 : int(i);
        }
        top += h;
    }
    return -1;
}

int TNavList::MoreX() const
{
    return width() - Scale(MoreFromRight);
}

int TNavList::MoreWidth()
{
    return Scale(MoreButtonWidth);
}

bool TNavList::InMoreZone(int x) const
{
    return MoreX() <= x && x < MoreX() + MoreWidth();
}

void TNavList::SetHover(int index, bool more)
{
    // Mouse moves arrive constantly with tracking on; only a change of row or of button zone costs
    // a repaint.
    if (index == hoverIndex_ && more == hoverMore_) {
        return;
    }
    hoverIndex_ = index;
    hoverMore_ = more;
    setCursor(index < 0 ? Qt::ArrowCursor : Qt::PointingHandCursor);
    update();
}

void TNavList::mouseMoveEvent(QMouseEvent* event)
{
    TThemedControl::mouseMoveEvent(event);
    const QPoint pos = event->position().toPoint();
    const int row = RowAt(pos.y());
    // The row test comes first because RowAt may return -1, which must not be used as an index.
    const bool more = row >= 0 && items_[std::size_t(row)].HasMenu && InMoreZone(pos.x());
    SetHover(row, more);
}

void TNavList::leaveEvent(QEvent* event)
{
    TThemedControl::leaveEvent(event);
    // Without this reset the last row would keep its hover fill, and its "more" button in place of
    // its count, after the mouse has left.
    hoverIndex_ = -1;
    hoverMore_ = false;
    update();
}

void TNavList::mousePressEvent(QMouseEvent* event)
{
    TThemedControl::mousePressEvent(event);
    const QPoint pos = event->position().toPoint();
    const int row = RowAt(pos.y());
    if (row < 0) {
        return;
    }
    // The row as it was clicked: the selection handler may rebuild the list or even free it.
    const TNavItem clicked = items_[std::size_t(row)];
    // Both menu positions are worked out before the selection changes, while the row indexes still
    // refer to the rows that were clicked. This one lies at the row's bottom edge, in line with
    // the left side of the "more" button.
    const QPoint menuAtMore = mapToGlobal(QPoint(MoreX(), RowTop(row) + RowHeight(row)));
    const QPoint menuAtClick = mapToGlobal(pos);
    QPointer<TNavList> self(this);

    // A right click selects the row too, before its menu opens.
    SetItemIndex(row);
    // The pointer is tested first, since OnItemMenu is itself a member of a list that may have
    // been freed. A click on the row already selected raises no OnChange but still gets this far,
    // so its menu opens.
    if (self == nullptr || !clicked.HasMenu || !OnItemMenu) {
        return;
    }
    const TItemMenuEvent handler = OnItemMenu;
    if (event->button() == Qt::RightButton) {
        handler(clicked.Key, menuAtClick);
    } else if (event->button() == Qt::LeftButton && InMoreZone(pos.x())) {
        // Under the "more" button, whether or not it was drawn at that moment.
        handler(clicked.Key, menuAtMore);
    }
}

int TNavList::SelectableFrom(int from, int step) const
{
    // The starting index is itself a candidate, and one outside the list gives -1 at once. Callers
    // can therefore pass itemIndex_ - 1 or the last index of an empty list unchecked.
    for (int i = from; i >= 0 && i < int(items_.size()); i += step) {
        if (!items_[std::size_t(i)].IsHeader) {
            return i;
        }
    }
    return -1;
}

void TNavList::OpenSelectedMenu()
{
    // A keyboard request opens the menu at the same place as a click on the "more" button.
    if (itemIndex_ < 0 || !items_[std::size_t(itemIndex_)].HasMenu || !OnItemMenu) {
        return;
    }
    const TItemMenuEvent handler = OnItemMenu;
    handler(items_[std::size_t(itemIndex_)].Key,
            mapToGlobal(QPoint(MoreX(), RowTop(itemIndex_) + RowHeight(itemIndex_))));
}

void TNavList::keyPressEvent(QKeyEvent* event)
{
    const int last = int(items_.size()) - 1;
    // -2 means the key does not navigate and goes to the base class; -1 means it does but found no
    // row, and the key is still consumed.
    int target = -2;
    switch (event->key()) {
    case Qt::Key_Up:
        // With no selection, Up and Down both take the first selectable row. With a header at 0
        // and row 1 selected, Up searches from 0, passes the header and gets -1, so row 1 stays
        // selected.
        target = itemIndex_ < 0 ? SelectableFrom(0, 1) : SelectableFrom(itemIndex_ - 1, -1);
        break;
    case Qt::Key_Down:
        target = itemIndex_ < 0 ? SelectableFrom(0, 1) : SelectableFrom(itemIndex_ + 1, 1);
        break;
    case Qt::Key_Home:
        target = SelectableFrom(0, 1);
        break;
    case Qt::Key_End:
        target = SelectableFrom(last, -1);
        break;
    case Qt::Key_Menu:
        event->accept();
        OpenSelectedMenu();
        return;
    case Qt::Key_F10:
        // Shift must be the only modifier; F10 alone or with others goes to the base class.
        if (event->modifiers() == Qt::ShiftModifier) {
            event->accept();
            OpenSelectedMenu();
            return;
        }
        break;
    default:
        break;
    }
    if (target == -2) {
        TThemedControl::keyPressEvent(event);
        return;
    }
    event->accept();
    // At either end the selection stays where it is.
    if (target >= 0) {
        SetItemIndex(target);
    }
}

void TNavList::focusInEvent(QFocusEvent* event)
{
    TThemedControl::focusInEvent(event);
    update();
    // Reports the current row again even though it has not changed, because focus has only now
    // reached the list.
    NotifyCurrentItem(*this, itemIndex_);
}

void TNavList::focusOutEvent(QFocusEvent* event)
{
    TThemedControl::focusOutEvent(event);
    update();
}

void TNavList::PaintShapes(TLayer& layer)
{
    const int w = width();
    int top = Scale(ListTop);
    // Stops at the first row that starts below the bottom edge; a row cut by that edge is still
    // painted.
    for (std::size_t i = 0; i < items_.size() && top < height(); ++i) {
        const TNavItem& item = items_[i];
        const int index = int(i);
        const int h = RowHeight(index);
        const auto y = float(top);
        const auto fh = float(h);
        // Advanced before the header test, so that a skipped header still takes up its height.
        // PaintText must step the same way, or captions would drift from their fills and icons.
        top += h;
        if (item.IsHeader) {
            continue;
        }

        const bool selected = index == itemIndex_;
        const bool hovered = index == hoverIndex_;
        if (selected || hovered) {
            FillRoundRect(layer, float(Scale(FillInsetX)), y + float(Scale(FillInsetY)), float(w - Scale(FillInsetX)),
                          y + fh - float(Scale(FillInsetY)), float(Scale(FillRadius)),
                          selected ? Palette.AccentSoft : HoverFill());
        }
        if (selected && hasFocus()) {
            StrokeRoundRect(layer, float(Scale(FillInsetX)), y + float(Scale(FillInsetY)), float(w - Scale(FillInsetX)),
                            y + fh - float(Scale(FillInsetY)), float(Scale(FillRadius)), Palette.Accent, FocusPen);
        }
        DrawIcon(layer, item.Glyph, float(Scale(IconLeft)), y + (fh - float(Scale(IconSize))) * 0.5f,
                 float(Scale(IconSize)), selected ? Palette.Accent : Palette.TextMuted);

        // Only the hovered row shows the button, with a fill of its own once the mouse is inside
        // its zone.
        if (item.HasMenu && hovered) {
            const auto moreX = float(MoreX());
            if (hoverMore_) {
                FillRoundRect(layer, moreX, y + float(Scale(MoreInsetY)), moreX + float(MoreWidth()),
                              y + fh - float(Scale(MoreInsetY)), float(Scale(MoreRadius)),
                              MixColor(Palette.SurfaceAlt, Palette.Text, MoreHoverMix));
            }
            DrawIcon(layer, glMore, moreX + float(Scale(MoreIconInset)), y + (fh - float(Scale(MoreIconSize))) * 0.5f,
                     float(Scale(MoreIconSize)), Palette.Text);
        }
    }
}

void TNavList::PaintText(QPainter& canvas)
{
    const int w = width();
    int top = Scale(ListTop);
    for (std::size_t i = 0; i < items_.size() && top < height(); ++i) {
        const TNavItem& item = items_[i];
        const int index = int(i);
        const int h = RowHeight(index);
        const int y = top;
        top += h;

        if (item.IsHeader) {
            // The text box starts 10 below the row's top, so the caption is centred in the lower
            // 24 of 34 and sits nearer the rows it introduces.
            DrawTextIn(
                canvas,
                RectLTRB(Scale(HeaderTextLeft), y + Scale(HeaderTextTop), w - Scale(HeaderTextRightInset), y + h),
                AsciiUpper(item.Caption), HeaderFontSize, true, Palette.TextFaint, ahLeft, avCenter, false, false);
            continue;
        }

        const bool selected = index == itemIndex_;
        const bool hovered = index == hoverIndex_;
        DrawTextIn(canvas, RectLTRB(Scale(CaptionLeft), y, w - Scale(CaptionRightInset), y + h), item.Caption,
                   CaptionFontSize, selected, (selected || hovered) ? Palette.Text : Palette.TextMuted, ahLeft,
                   avCenter, false, false);

        // The "more" button takes the count's place while a row with a menu is hovered.
        if (!(item.HasMenu && hovered) && item.Count >= 0) {
            DrawTextIn(canvas, RectLTRB(w - Scale(CountLeftInset), y, w - Scale(CountRightInset), y + h),
                       QString::number(item.Count), CountFontSize, false, Palette.TextFaint, ahRight, avCenter, false,
                       false);
        }
    }
}
