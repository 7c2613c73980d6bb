/*
 * Puts every control test in the same surroundings and lets it look at and act on widgets
 * directly. SetUp fixes theme and scale before the form exists, and TearDown undoes this after the
 * form is gone. Pixels are read by painting the widget into an image, which works without showing
 * it, and events are sent straight to the widget, past the window system.
 */
#include "ControlsTestSupport.h"

#include <QApplication>
#include <QEnterEvent>
#include <QImage>
#include <QMouseEvent>
#include <QPixmap>
#include <QTest>

void ControlsTest::SetUp()
{
    LoadPalette(true);
    SetScaleDpiForTesting(96);
    form_ = std::make_unique<QWidget>();
    form_->resize(480, 320);
}

void ControlsTest::TearDown()
{
    // Frees the form and its controls first, so none of them is alive when scale and theme change.
    form_.reset();
    SetScaleDpiForTesting(0);
    LoadPalette(true);
}

void ControlsTest::ShowForm()
{
    form_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
    form_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get()));
}

TColor PixelOf(QWidget& widget, int x, int y)
{
    const QImage image = widget.grab().toImage();
    const qreal ratio = image.devicePixelRatio();
    // The image has physical pixels, so at a ratio of 2 the point (10, 5) is read at (20, 10).
    return FromQColor(image.pixelColor(int(x * ratio), int(y * ratio)));
}

std::string Rgb(TColor colour)
{
    return std::to_string(RedOf(colour)) + ", " + std::to_string(GreenOf(colour)) + ", " +
           std::to_string(BlueOf(colour));
}

void SendMouse(QWidget& widget, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons held)
{
    QMouseEvent event(type, QPointF(pos), widget.mapToGlobal(QPointF(pos)), button, held, Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

void SendEnter(QWidget& widget)
{
    const QPointF inside(1, 1);
    QEnterEvent event(inside, inside, widget.mapToGlobal(inside));
    QApplication::sendEvent(&widget, &event);
}

void SendLeave(QWidget& widget)
{
    QEvent event(QEvent::Leave);
    QApplication::sendEvent(&widget, &event);
}
