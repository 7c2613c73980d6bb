// Driving the program's modal dialogs from a test. A dialog's exec() runs its own event loop;
// timers keep firing there, so the script polls for the dialog it expects and answers it from
// inside that loop. Each expectation has its own poll, so an answer may open a nested dialog
// that a later expectation answers while the first answer is still running.
//
//   script.Expect("Delete entry?", [](TThemedDialog& d) { TModalScript::Press(d); });
//   form->DeleteEntry();
//   EXPECT_TRUE(script.AllAnswered());
//
// A dialog that nobody expects is recorded and cancelled at once; a dialog left open for long
// (a test that went wrong) is reported and closed by the watchdog, so no run can hang.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

class TInputFrame;
class TThemedDialog;

using TDialogAction = std::function<void(TThemedDialog& dialog)>;

class TModalScript {
public:
    TModalScript();
    ~TModalScript();

    // Runs the action on the next modal dialog with this caption. Call it before the command that
    // shows the dialog (from inside an action for a nested one).
    void Expect(const QString& caption, TDialogAction action);
    // Every expected dialog came (waiting a little for the last ones) and no other one.
    ::testing::AssertionResult AllAnswered();
    const QStringList& Unexpected() const { return unexpected_; }

    // Answers
    static void Press(TThemedDialog& dialog);   // the primary button
    static void Cancel(TThemedDialog& dialog);  // the Cancel button, or closing a box without one
    // The button with this caption (a failure when there is none).
    static void PressButton(TThemedDialog& dialog, const QString& caption);
    // The texts of the dialog's labels (title, message), in order.
    static QStringList Texts(const TThemedDialog& dialog);
    static TInputFrame* Input(const TThemedDialog& dialog, const char* name);

private:
    void Watch();

    std::unique_ptr<QObject> polls_;
    QStringList pending_;
    QStringList unexpected_;
    int expected_ = 0;
    int answered_ = 0;
};
