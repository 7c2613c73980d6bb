/*
 * Lays out a fixed number of equal square cells in rows and keeps one of them selected, by mouse
 * or arrow keys. PlaceGrid sizes the widget, and Columns later works the column count back out of
 * that width, so drawing positions, hit tests and the Up and Down keys share one layout. Mouse and
 * keyboard input both end in SetSelected, which limits the index, repaints and raises OnChange.
 * SelectSilently does the same without OnChange.
 */
#include "controls/GridPicker.h"

#include "controls/Accessibility.h"

#include <QKeyEvent>
#include <QMouseEvent>

#include <algorithm>

TGridPicker::TGridPicker(QWidget* parent, int cellCount, int cellSize, int gap, int focusGrow)
    : TThemedControl(parent), cellCount_(cellCount), cellSize_(cellSize), gap_(gap), focusGrow_(focusGrow)
{
    // Tab stop; a click takes the focus explicitly (also with the right button).
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, move events would arrive only while a button is held, and hovering would
    // not show.
    setMouseTracking(true);
}

int TGridPicker::CellSize() const
{
    return Scale(cellSize_);
}

// Needs at least one cell: std::clamp requires that the upper bound is not below the lower.
int TGridPicker::ClampIndex(int index) const
{
    return std::clamp(index, 0, cellCount_ - 1);
}

void TGridPicker::SetSelected(int index)
{
    const int clamped = ClampIndex(index);
    if (clamped == selected_) {
        return;
    }
    // Stored before the handler runs, so that the handler already reads the new selection.
    selected_ = clamped;
    update();
    NotifyCurrentItem(*this, selected_);
    if (OnChange) {
        // A copy, so that a handler may replace OnChange while it runs.
        const TNotifyEvent handler = OnChange;
        handler();
    }
}

void TGridPicker::SelectSilently(int index)
{
    selected_ = ClampIndex(index);
    update();
    NotifyCurrentItem(*this, selected_);
}

int TGridPicker::Columns() const
{
    const int pitch = Scale(cellSize_) + Scale(gap_);
    // The last column has no gap after it, so one gap is added before dividing. With a pitch of 44
    // (36 + 8) and 300 between the margins, 308 / 44 gives 7 columns.
    return std::max((width() - 2 * margin_ + Scale(gap_)) / pitch, 1);
}

// x, y and gridWidth describe the cells themselves; the widget extends margin_ further on each
// side. Rows round up: 20 cells in 7 columns take 3.
void TGridPicker::PlaceGrid(int x, int y, int gridWidth)
{
    margin_ = Scale(focusGrow_);
    const int cell = Scale(cellSize_);
    const int gap = Scale(gap_);
    const int columns = std::max((gridWidth + gap) / (cell + gap), 1);
    const int rows = (cellCount_ + columns - 1) / columns;
    // The height the cells take as they are laid out, each measure scaled once.
    const int gridHeight = rows * cell + (rows - 1) * gap;
    setGeometry(x - margin_, y - margin_, gridWidth + 2 * margin_, gridHeight + 2 * margin_);
}

QRect TGridPicker::CellRect(int index) const
{
    const int columns = Columns();
    const int pitch = Scale(cellSize_) + Scale(gap_);
    const int cell = Scale(cellSize_);
    return QRect(margin_ + (index % columns) * pitch, margin_ + (index / columns) * pitch, cell, cell);
}

int TGridPicker::HitTest(QPoint point) const
{
    for (int i = 0; i < cellCount_; ++i) {
        // QRect::contains includes left and top, excludes right and bottom edges of the cell.
        if (CellRect(i).contains(point)) {
            return i;
        }
    }
    // A point in a gap or the margin hits no cell, so a press there takes the focus but keeps the
    // selection.
    return -1;
}

void TGridPicker::mouseMoveEvent(QMouseEvent* event)
{
    TThemedControl::mouseMoveEvent(event);
    const int hit = HitTest(event->position().toPoint());
    setCursor(hit >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
    if (hit != hovered_) {
        hovered_ = hit;
        update();
    }
}

void TGridPicker::leaveEvent(QEvent* event)
{
    TThemedControl::leaveEvent(event);
    hovered_ = -1;
    update();
}

void TGridPicker::mousePressEvent(QMouseEvent* event)
{
    TThemedControl::mousePressEvent(event);
    if (isEnabled() && focusPolicy() != Qt::NoFocus) {
        setFocus(Qt::MouseFocusReason);
    }
    const int hit = HitTest(event->position().toPoint());
    if (hit >= 0) {
        SetSelected(hit);
    }
}

void TGridPicker::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Left:
        SetSelected(selected_ - 1);
        break;
    case Qt::Key_Right:
        SetSelected(selected_ + 1);
        break;
    case Qt::Key_Up:
        SetSelected(selected_ - Columns());
        break;
    case Qt::Key_Down:
        // Limited, not wrapped: with 20 cells in 7 columns, Down from 15 asks for 22 and lands on
        // 19.
        SetSelected(selected_ + Columns());
        break;
    default:
        // Enter, Escape and the rest go on to the dialog.
        TThemedControl::keyPressEvent(event);
        return;
    }
    // Accepted even when the selection could not move, so arrow keys at the ends do not reach the
    // parent.
    event->accept();
}

void TGridPicker::focusInEvent(QFocusEvent* event)
{
    TThemedControl::focusInEvent(event);
    update();
    NotifyCurrentItem(*this, selected_);
}

void TGridPicker::focusOutEvent(QFocusEvent* event)
{
    TThemedControl::focusOutEvent(event);
    update();
}
