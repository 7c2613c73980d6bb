// TGridPicker: the grid shared by the icon picker and the swatch picker: cells of one size laid
// out in as many columns as the width holds, a selected and a hovered cell, selection with any
// mouse button or the arrow keys, and a change event.
#pragma once

#include "controls/ThemedControl.h"

#include <QPoint>
#include <QRect>

class TGridPicker : public TThemedControl {
    Q_OBJECT

public:
    int CellCount() const { return cellCount_; }
    // Index of the chosen cell; 0 is the letter or automatic cell.
    int Selected() const { return selected_; }
    // Cell under the mouse, -1 for none.
    int Hovered() const { return hovered_; }

    // Clamps the index to the cells; when it differs from the selection, stores it, repaints and
    // raises OnChange.
    void SetSelected(int index);

    // Columns that fit the width (gaps only between cells), at least one.
    int Columns() const;
    // Cell i in the grid, whether or not it lies inside the control.
    QRect CellRect(int index) const;
    // The first cell containing the point, -1 for a point in a gap or outside every cell.
    int HitTest(QPoint point) const;

    // Raised after every change of the selection through SetSelected (mouse, keys or owner).
    TNotifyEvent OnChange;

protected:
    // cellSize and gap in design pixels. Tab stop, mouse tracking for the hover.
    TGridPicker(QWidget* parent, int cellCount, int cellSize, int gap);

    int CellSize() const;

    // Changes the selection without raising OnChange (loading an entry); repaints.
    void SelectSilently(int index);

    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    int ClampIndex(int index) const;

    int cellCount_;
    int cellSize_;  // design pixels
    int gap_;       // design pixels
    int selected_ = 0;
    int hovered_ = -1;
};
