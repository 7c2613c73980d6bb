// Shared helpers of the control tests: one QApplication for the whole program, a form to place
// controls on, pixel reading and synthetic mouse events.
#pragma once

#include "controls/ModernControls.h"

#include <gtest/gtest.h>

#include <QEvent>
#include <QPoint>
#include <QWidget>

#include <memory>
#include <string>

// A fixture with a plain top-level form in the dark theme at 96 dpi. Controls are created as
// children of Form() and freed with it.
class ControlsTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    QWidget& Form() { return *form_; }
    // Shows the form and waits until it is exposed and active, for tests that need the focus.
    void ShowForm();

private:
    std::unique_ptr<QWidget> form_;
};

// The colour of one pixel of the widget as it paints now (device-independent coordinates).
TColor PixelOf(QWidget& widget, int x, int y);

// "R, G, B" of a colour, for readable failure messages.
std::string Rgb(TColor colour);

// Mouse events delivered straight to the widget, as Qt delivers them while a button is held.
void SendMouse(QWidget& widget, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons held);
void SendEnter(QWidget& widget);
void SendLeave(QWidget& widget);

// Expects the pixel to be exactly the colour.
#define EXPECT_PIXEL(widget, x, y, colour) EXPECT_EQ(Rgb(PixelOf(widget, x, y)), Rgb(colour))
