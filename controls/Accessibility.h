// What assistive technology (a screen reader, a magnifier) learns about the owner-drawn controls.
//
// Qt knows its own widgets; ours paint themselves, so each control gets an accessible interface
// of its own: a role (button, check box, slider, list and list items, text, edit, status bar), a
// name from what the control shows or its tooltip, its states and its actions. A secret that is
// masked on screen is masked here too: neither its text nor its length is exposed.
//
// InstallAccessibility registers the interfaces once, before the first window is shown (the
// program's start and the test environment call it). The controls report their changes through
// the Notify functions; each does nothing while no assistive technology listens.
#pragma once

#include <QString>

class QWidget;

// Registers the interfaces of the owner-drawn controls with Qt; later calls do nothing.
void InstallAccessibility();

// The current row of a list control (a navigation or entry list, a picker) is now index (-1 for
// none): the row's selection, and the focus on it while the list has the keyboard focus.
void NotifyCurrentItem(QWidget& list, int index);
// The rows of a list control were replaced.
void NotifyRowsChanged(QWidget& list);
// A switch was turned on or off; a button's checked state changed.
void NotifyChecked(QWidget& control);
// A slider's position or a strength bar's score changed.
void NotifyValue(QWidget& control, int value);
// The text a control shows changed (a card's value, a header's title).
void NotifyNameChanged(QWidget& control);
// A message appeared in a status strip: it is announced as it appears.
void NotifyAnnouncement(QWidget& strip);

// The accessible name of a widget: its own accessible name, else the caption of an owner-drawn
// control, else its tooltip.
QString AccessibleNameOf(const QWidget& widget);
