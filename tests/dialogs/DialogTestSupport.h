// Shared helpers of the dialog tests: one QApplication for the program, an owner window, and
// the driving of modal dialogs as a user would (keys to the focused control, mouse clicks).
#pragma once

#include "dialogs/EntryDlg.h"
#include "dialogs/ThemedDialogs.h"
#include "platform/UrlOpener.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

// Dark theme at 96 dpi, a shown owner window, and a watchdog that closes a dialog a failed test
// left open (and fails the test) so that a broken test cannot hang the run.
class DialogTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    QWidget& Owner() { return *owner_; }

private:
    std::unique_ptr<QWidget> owner_;
    std::unique_ptr<QTimer> watchdog_;
};

using TDialogAction = std::function<void(TThemedDialog& dialog)>;

// Runs the action on the next dialog to be shown modally: the active modal dialog that is not
// `outer` (pass the dialog that opens a nested one). Call it before the call that shows the
// dialog; the action runs inside the dialog's event loop.
void OnNextDialog(TDialogAction action, const QWidget* outer = nullptr);

// The dialog's child of that class and object name; fails the test when it is missing.
template <class T>
T* Child(const QWidget& dialog, const char* name)
{
    T* child = dialog.findChild<T*>(QLatin1String(name));
    EXPECT_NE(child, nullptr) << "no child named " << name;
    return child;
}

// A key pressed by the user: sent to the focused control of the dialog.
void PressKey(TThemedDialog& dialog, Qt::Key key);
// Text typed by the user into the focused control.
void TypeText(TThemedDialog& dialog, const QString& text);
// Gives the keyboard focus to the widget (as a click or Tab would) and waits until it has it.
void FocusOn(QWidget& widget);
// A left click in the middle of the widget.
void ClickOn(QWidget& widget);

// Waits until the dialog has closed.
bool WaitClosed(const QWidget& dialog);

// The caption of the dialog's error line.
QString ErrorText(const QWidget& dialog);
