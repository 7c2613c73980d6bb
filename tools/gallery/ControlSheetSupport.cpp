/*
 * Builds a window of live controls and turns it into one image, and does the same for single
 * dialogs pasted onto an existing sheet. Controls are made as children of the root surface, which
 * owns them, and are put into their states by synthetic events sent straight to them. Render then
 * shows the window, paints it once without focus and paints each registered focus cell again on
 * top. Both paths wait for the window to become active first, because focus takes effect only in
 * an active window.
 */
#include "ControlSheetSupport.h"

#include "controls/ModernControls.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace {

void Settle()
{
    // Handling events can post new ones, such as repaints after a focus change, so one pass may
    // not be enough.
    for (int i = 0; i < 5; ++i) {
        QApplication::processEvents();
    }
}

// Shows the window off-screen and waits (briefly) until it is active, so that focus sticks.
void ShowActive(QWidget& window)
{
    window.show();
    window.activateWindow();
    QElapsedTimer timer;
    timer.start();
    // After two seconds the code goes on with an inactive window rather than hang.
    while (!window.isActiveWindow() && timer.elapsed() < 2000) {
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    Settle();
}

}  // namespace

TControlSheet::TControlSheet(int designWidth, int designHeight) : root_(std::make_unique<TSurface>())
{
    root_->FillRole = prBackground;
    root_->resize(Scale(designWidth), Scale(designHeight));
}

// Defined here because the header only forward-declares TSurface, and unique_ptr needs the
// complete type to delete it.
TControlSheet::~TControlSheet() = default;

TTextLabel* TControlSheet::Heading(QWidget& parent, int x, int y, const QString& text)
{
    auto* label = new TTextLabel(&parent);
    label->setGeometry(Scale(x), Scale(y), Scale(600), Scale(20));
    label->FontSize = 8;
    label->Bold = true;
    label->ColorRole = prTextFaint;
    label->SetCaption(text.toUpper());
    return label;
}

TTextLabel* TControlSheet::Note(QWidget& parent, int x, int y, int width, const QString& text)
{
    auto* label = new TTextLabel(&parent);
    label->setGeometry(Scale(x), Scale(y), Scale(width), Scale(20));
    label->FontSize = 9;
    label->ColorRole = prTextMuted;
    label->SetCaption(text);
    return label;
}

TSurface* TControlSheet::Card(QWidget& parent, int x, int y, int width, int height)
{
    auto* card = new TSurface(&parent);
    card->FillRole = prSurface;
    card->Radius = Scale(14);
    card->HasBorder = true;
    card->setGeometry(Scale(x), Scale(y), Scale(width), Scale(height));
    return card;
}

void TControlSheet::AddFocusCell(QWidget* shown, QWidget* focus)
{
    // Plain pointers: both widgets must still exist when Render runs.
    focusCells_.emplace_back(shown, focus);
}

QImage TControlSheet::Render(const TGalleryContext& context, qreal extraRatio, const QString& title)
{
    ShowActive(*root_);
    // Showing a window focuses its first control; the plain render shows no focus at all.
    if (QWidget* focused = QApplication::focusWidget()) {
        focused->clearFocus();
    }
    Settle();

    const qreal ratio = context.DevicePixelRatio * extraRatio;
    // Rounded up so that no part of a pixel is cut off: 1035 at ratio 1.25 is 1293.75 and becomes
    // 1294.
    QImage sheet(int(std::ceil(root_->width() * ratio)), int(std::ceil(root_->height() * ratio)),
                 QImage::Format_ARGB32_Premultiplied);
    sheet.setDevicePixelRatio(ratio);
    // A new QImage holds undefined pixels, and the rounding can leave a strip that the root does
    // not cover.
    sheet.fill(ToQColor(Palette.Background));
    root_->render(&sheet);

    for (const auto& [shown, focus] : focusCells_) {
        focus->setFocus(Qt::TabFocusReason);
        Settle();
        // mapTo gives the cell's place within the root, so the focused picture lands exactly on
        // the unfocused one.
        shown->render(&sheet, shown->mapTo(root_.get(), QPoint(0, 0)));
        focus->clearFocus();
    }
    Settle();
    root_->hide();

    DrawSheetTitle(sheet, title, context);
    return sheet;
}

void HoverWidget(QWidget& widget)
{
    const QPointF inside(2, 2);
    QEnterEvent enter(inside, inside, widget.mapToGlobal(inside));
    QApplication::sendEvent(&widget, &enter);
}

void PressWidget(QWidget& widget, QPoint at)
{
    HoverWidget(widget);
    // The first LeftButton is the one that changed, the second the set now held down.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), widget.mapToGlobal(QPointF(at)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&widget, &press);
}

void PasteDialog(QImage& sheet, QDialog& dialog, int x, int y, const QString& note, QWidget* focus)
{
    constexpr int NoteOffset = 26;  // the note's line above the dialog
    // Read before show(), which may itself move the focus to the first control.
    if (focus == nullptr) {
        focus = dialog.focusWidget();
    }
    dialog.show();
    dialog.activateWindow();
    QElapsedTimer timer;
    timer.start();
    while (!dialog.isActiveWindow() && timer.elapsed() < 2000) {
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    if (focus != nullptr) {
        focus->setFocus();
    }
    Settle();
    SheetText(sheet, QRect(x, y - NoteOffset, dialog.width(), 20), note, 9, false, Palette.TextMuted);
    PasteWidget(sheet, dialog, x, y);
    QPainter painter(&sheet);
    painter.setPen(ToQColor(Palette.Border));
    // The pen is one unit wide and centred on the line, so the half-unit offset puts the outline
    // just outside the dialog and covers none of it.
    painter.drawRect(QRectF(x - 0.5, y - 0.5, dialog.width() + 1.0, dialog.height() + 1.0));
    painter.end();
    dialog.hide();
}
