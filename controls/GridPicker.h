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

    // Columns that fit the width inside the margins (gaps only between cells), at least one.
    int Columns() const;
    // Room on every side between the control's edges and its grid; 0 unless PlaceGrid set it.
    int Margin() const { return margin_; }
    // Places the control so that its grid starts at x, y (in the parent) and is gridWidth wide,
    // as tall as its rows need, with room around it for the focus ring, which is drawn outside
    // the selected cell: a cell in the first or last row or column keeps its whole ring.
    void PlaceGrid(int x, int y, int gridWidth);
    // Cell i in the grid, whether or not it lies inside the control.
    QRect CellRect(int index) const;
    // The first cell containing the point, -1 for a point in a gap or outside every cell.
    int HitTest(QPoint point) const;

    // Raised after every change of the selection through SetSelected (mouse, keys or owner).
    TNotifyEvent OnChange;

protected:
    // cellSize, gap and focusGrow (how far the focus ring reaches outside a cell) in design
    // pixels. Tab stop, mouse tracking for the hover.
    TGridPicker(QWidget* parent, int cellCount, int cellSize, int gap, int focusGrow);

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
    int cellSize_;    // design pixels
    int gap_;         // design pixels
    int focusGrow_;   // design pixels
    int margin_ = 0;  // device pixels
    int selected_ = 0;
    int hovered_ = -1;
};
