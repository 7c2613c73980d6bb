// TEntryList: the scrolling list of vault entries in the middle of the main window.
#pragma once

#include "controls/ThemedControl.h"
#include "store/VaultStore.h"

#include <QString>

#include <span>
#include <vector>

// A small label drawn under an entry's title in place of its detail line: the text in the colour
// of a palette role, on a soft fill of that colour.
struct TEntryLabel {
    QString Text;
    int Role = prTextMuted;  // TPaletteRole
};

// One 62-pixel row per entry: a round avatar (the entry's icon, else its initial) in the entry's
// colour, the title and one line of detail. Selection by mouse and keyboard, hover, wheel
// scrolling by whole rows, a scroll bar of its own that can be dragged, opening (double click,
// Enter), a delete request (Delete) and an empty state with a headline and a hint.
//
// The list refers to entries it does not own: the vault owns them, and the owner reloads the list
// (or empties it) before any listed entry is freed. Only the title, username, address, category,
// icon and colour of an entry are read; never its password.
class TEntryList : public TThemedControl {
    Q_OBJECT

public:
    // Empty, nothing selected, a tab stop, the default empty texts.
    explicit TEntryList(QWidget* parent = nullptr);

    // Replaces the rows by the entries of source, in order (an empty source empties the list).
    // keep, when given and listed, stays selected, else nothing is selected. Raises OnChange when
    // the selection differs from before, and always when no entry to keep is given.
    void SetEntries(std::span<TVaultEntry* const> source, const TVaultEntry* keep = nullptr);

    // Selects the row (limited to -1 ... last row), scrolls it into view and raises OnChange,
    // only when the index changes.
    void SetItemIndex(int index);
    // The selected entry, or nullptr.
    TVaultEntry* Selected() const;
    int Count() const { return int(entries_.size()); }
    const std::vector<TVaultEntry*>& Entries() const { return entries_; }

    // Labels for the rows, in the order of the entries (a row past the end has none); cleared by
    // SetEntries. A row with labels shows them under its title instead of its detail line.
    void SetLabels(std::vector<std::vector<TEntryLabel>> labels);
    const std::vector<std::vector<TEntryLabel>>& Labels() const { return labels_; }

    // The texts and the glyph of the empty state; repaints.
    void SetEmptyText(const QString& title, const QString& hint, int glyph = glKey);
    const QString& EmptyTitle() const { return emptyTitle_; }
    const QString& EmptyHint() const { return emptyHint_; }
    int EmptyGlyph() const { return emptyGlyph_; }

    // Scrolls the least distance that shows the whole row; nothing for a negative index.
    void EnsureVisible(int index);

    int ItemIndex() const { return itemIndex_; }
    int HoverIndex() const { return hoverIndex_; }
    int ScrollY() const { return scrollY_; }
    bool Dragging() const { return dragging_; }

    // Geometry (device pixels)
    static int RowHeight();
    int ContentHeight() const;
    int MaxScroll() const;
    // Top of the row as it is drawn now (scrolled).
    int RowTop(int index) const;
    // The row at y, or -1 above the first row and below the last.
    int RowAt(int y) const;
    // Rows moved by Page Up and Page Down.
    int PageSize() const;
    // The rows a paint draws; an empty range (first > last) when there are none.
    int FirstVisibleRow() const;
    int LastVisibleRow() const;

    // The scroll bar, shown only when the content is taller than the list.
    bool ScrollBarShown() const;
    int ThumbHeight() const;
    int ThumbTop() const;
    // The strip where the mouse grabs the scroll bar: x >= ScrollStripLeft().
    int ScrollStripLeft() const;

    TNotifyEvent OnChange;  // the selection changed (or the list was reloaded)
    TNotifyEvent OnOpen;    // open the selected entry (double click, Enter)
    TNotifyEvent OnDelete;  // delete the selected entry (Delete)

protected:
    void PaintShapes(TLayer& layer) override;
    void PaintText(QPainter& canvas) override;

    void resizeEvent(QResizeEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void ClampScroll();
    void SetScrollY(int scrollY);
    void Raise(const TNotifyEvent& event);
    void PaintEmptyShapes(TLayer& layer);
    void PaintEmptyText(QPainter& canvas);
    // The labels of a row laid out from textLeft to textRight. When they do not all fit, the
    // last ones give way to a "+N" label that counts them.
    struct TPlacedLabel {
        QRect Rect;
        TEntryLabel Label;
    };
    std::vector<TPlacedLabel> PlaceLabels(int row, int textLeft, int textRight) const;

    std::vector<TVaultEntry*> entries_;
    int itemIndex_ = -1;
    int hoverIndex_ = -1;
    int scrollY_ = 0;
    bool dragging_ = false;
    int dragStartY_ = 0;
    int dragStartScroll_ = 0;
    // The last press went to the scroll bar: the double click it starts opens nothing.
    bool pressOnScrollBar_ = false;
    std::vector<std::vector<TEntryLabel>> labels_;
    QString emptyTitle_;
    QString emptyHint_;
    int emptyGlyph_ = glKey;
};
