// TNavList: the sidebar list of "All items", the category rows and their section headers.
#pragma once

#include "controls/ThemedControl.h"

#include <QPoint>
#include <QString>

#include <functional>
#include <vector>

// One row of the navigation list.
struct TNavItem {
    QString Caption;
    QString Key;    // the row's identity for its owner: a category name, a special key, or empty
    int Count = 0;  // shown at the right; a negative count shows no number
    int Glyph = 0;
    bool IsHeader = false;  // section header: not selectable, small upper-case text
    bool HasMenu = false;   // the row offers a menu (right click or its "more" button)
};

// Asks the owner to open the menu of the row with this key at a point in screen coordinates.
using TItemMenuEvent = std::function<void(const QString& key, QPoint screenPoint)>;

// Rows with an icon, a caption and a count, and section headers between them. The user selects a
// row with the mouse and opens a row's menu with the right button or the row's "more" button,
// which is drawn while the row is hovered. No scrolling (rows that do not fit are cut off).
// From the keyboard (the list is a tab stop) the arrow keys, Home and End move the selection over
// the selectable rows, and the menu key or Shift+F10 opens the selected row's menu under its
// "more" button.
class TNavList : public TThemedControl {
    Q_OBJECT

public:
    explicit TNavList(QWidget* parent = nullptr);

    // Removes every row; nothing selected or hovered afterwards; raises no event.
    void Clear();
    // Appends a selectable row and repaints.
    void AddItem(const QString& caption, const QString& key, int glyph, int count, bool hasMenu);
    // Appends a section header; the owner adds rows after it, which repaint.
    void AddHeader(const QString& caption);

    const std::vector<TNavItem>& Items() const { return items_; }
    int ItemIndex() const { return itemIndex_; }
    int HoverIndex() const { return hoverIndex_; }
    bool HoverMore() const { return hoverMore_; }

    // Selects the row and raises OnChange when the selection changes. An index outside the rows
    // selects nothing; a header index is ignored.
    void SetItemIndex(int index);
    // The key of the selected row; empty when nothing is selected.
    QString SelectedKey() const;
    // Selects the first selectable row whose key equals the text exactly, else the first row
    // (the first selectable one) when there are rows. Raises no OnChange (the owner restores its
    // own selection after a rebuild).
    void SelectKey(const QString& key);

    // Geometry (device pixels)
    // The selectable row at y; -1 over headers, above the first row and past the last.
    int RowAt(int y) const;
    int RowTop(int index) const;
    int RowHeight(int index) const;
    // Left edge of the "more" button zone, which spans MoreX() ... MoreX() + MoreWidth().
    int MoreX() const;
    static int MoreWidth();

    // Raised when the selection changes through the mouse or SetItemIndex.
    TNotifyEvent OnChange;
    // Raised to open a row's menu: at the click point for a right click, under the "more" button
    // (its left edge, at the row's bottom) for a left click in the "more" zone or the menu key.
    TItemMenuEvent OnItemMenu;

protected:
    void PaintShapes(TLayer& layer) override;
    void PaintText(QPainter& canvas) override;

    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    bool InMoreZone(int x) const;
    // The selectable row nearest to from in the direction step (+1 or -1), from included; -1
    // when there is none.
    int SelectableFrom(int from, int step) const;
    void OpenSelectedMenu();
    void SetHover(int index, bool more);

    std::vector<TNavItem> items_;
    int itemIndex_ = -1;
    int hoverIndex_ = -1;
    bool hoverMore_ = false;
};
