// Helpers of the control sheets: a live window of real controls, put into the states a user
// would bring them to, rendered into a sheet image.
#pragma once

#include "Gallery.h"

#include <QPoint>
#include <QString>

#include <memory>
#include <utility>
#include <vector>

class QDialog;
class QImage;
class QWidget;
class TSurface;
class TTextLabel;

// A top-level window of the given design size with a Background surface as its root. Controls
// are created on Root() (or on cards inside it); Render shows the window off-screen, gives the
// focus to each registered focus cell in turn and renders everything into one image.
class TControlSheet {
public:
    TControlSheet(int designWidth, int designHeight);
    ~TControlSheet();

    TSurface& Root() { return *root_; }

    // A section heading (bold, faint, upper case as the program draws its section headers).
    TTextLabel* Heading(QWidget& parent, int x, int y, const QString& text);
    // A small caption in TextMuted.
    TTextLabel* Note(QWidget& parent, int x, int y, int width, const QString& text);
    // A rounded Surface card with a border, as field cards and dialogs show.
    TSurface* Card(QWidget& parent, int x, int y, int width, int height);

    // Renders `shown` once while `focus` has the keyboard focus (shown and focus may differ,
    // e.g. an input frame and its edit box).
    void AddFocusCell(QWidget* shown, QWidget* focus);

    // The sheet at the context's ratio times extraRatio, with the title drawn over the top.
    QImage Render(const TGalleryContext& context, qreal extraRatio, const QString& title);

private:
    std::unique_ptr<TSurface> root_;
    std::vector<std::pair<QWidget*, QWidget*>> focusCells_;
};

// Synthetic input that puts a control into a state.
void HoverWidget(QWidget& widget);
void PressWidget(QWidget& widget, QPoint at);

// Shows the dialog off-screen (not modally) until it is active, gives `focus` the keyboard focus
// (nullptr: the control that had it) so that it paints its ring, and renders the dialog onto the
// sheet at (x, y) with a thin outline for its edge and the note above it; then hides it again.
void PasteDialog(QImage& sheet, QDialog& dialog, int x, int y, const QString& note, QWidget* focus = nullptr);
