/*
 * Answers modal dialogs from timers that all belong to one owner object, polls_. One watch timer
 * runs for the life of the script, beside one poll for each expectation. They coordinate through a
 * property on the dialog itself: once it is marked as answered, no other poll acts on it. A
 * caption stays in pending_ until its poll finds the dialog or runs out of time, which is how
 * Watch tells expected dialogs from strangers, and AllAnswered finally compares the counters.
 */
#include "ModalScript.h"

#include "controls/InputFrame.h"
#include "controls/ModernButton.h"
#include "controls/TextLabel.h"
#include "dialogs/ThemedDialogs.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

namespace {

constexpr int PollMilliseconds = 5;
constexpr int DialogWaitMilliseconds = 5000;
constexpr int WatchdogMilliseconds = 20000;

const char* const AnsweredProperty = "keyhollowTestAnswered";
const char* const SeenProperty = "keyhollowTestSeen";

// With nested dialogs this is the innermost one, so an outer dialog is out of reach until the
// inner one closes.
TThemedDialog* OpenDialog()
{
    auto* dialog = qobject_cast<TThemedDialog*>(QApplication::activeModalWidget());
    return dialog != nullptr && dialog->isVisible() ? dialog : nullptr;
}

}  // namespace

TModalScript::TModalScript() : polls_(std::make_unique<QObject>())
{
    auto* watch = new QTimer(polls_.get());
    watch->setInterval(PollMilliseconds);
    QObject::connect(watch, &QTimer::timeout, [this] { Watch(); });
    watch->start();
}

// Destroying polls_ deletes the timers parented to it, so none can fire with a dangling this.
TModalScript::~TModalScript() = default;

void TModalScript::Expect(const QString& caption, TDialogAction action)
{
    ++expected_;
    pending_ << caption;
    auto* poll = new QTimer(polls_.get());
    poll->setInterval(PollMilliseconds);
    // The time runs from the call to Expect, not from the command that shows the dialog; slow work
    // between the two uses up the 5000 ms.
    const QDeadlineTimer deadline(DialogWaitMilliseconds);
    QObject::connect(poll, &QTimer::timeout, poll, [this, poll, caption, deadline, action = std::move(action)] {
        TThemedDialog* dialog = OpenDialog();
        // The mark keeps two expectations with the same caption from answering one dialog; the
        // second waits for another dialog object.
        if (dialog != nullptr && !dialog->property(AnsweredProperty).toBool() && dialog->windowTitle() == caption) {
            // The poll is stopped and the bookkeeping done before the action runs, because the
            // action may open a nested dialog whose event loop would fire this timer again.
            // deleteLater is needed as the timer is still emitting.
            poll->stop();
            poll->deleteLater();
            dialog->setProperty(AnsweredProperty, true);
            pending_.removeOne(caption);
            ++answered_;
            action(*dialog);
        } else if (deadline.hasExpired()) {
            poll->stop();
            poll->deleteLater();
            pending_.removeOne(caption);
            ADD_FAILURE() << "no dialog \"" << caption.toStdString() << "\" was shown";
        }
    });
    poll->start();
}

void TModalScript::Watch()
{
    TThemedDialog* dialog = OpenDialog();
    if (dialog == nullptr || dialog->property(AnsweredProperty).toBool()) {
        if (dialog != nullptr) {
            // Answered but still open: the watchdog closes it should the answer have left it so.
            if (!dialog->property(SeenProperty).isValid()) {
                dialog->setProperty(SeenProperty, QDeadlineTimer(WatchdogMilliseconds).deadline());
            } else if (QDeadlineTimer(dialog->property(SeenProperty).toLongLong()).hasExpired()) {
                ADD_FAILURE() << "a dialog was left open: " << dialog->windowTitle().toStdString();
                dialog->reject();
            }
        }
        return;
    }
    // An expected dialog is left to its own poll. Captions are held once per expectation: after
    // two calls for "X", each answer removes one, and a third "X" counts as unexpected.
    if (!pending_.contains(dialog->windowTitle())) {
        // Marked before cancelling, so that a later tick cannot record the same dialog twice.
        dialog->setProperty(AnsweredProperty, true);
        unexpected_ << dialog->windowTitle();
        Cancel(*dialog);
    }
}

::testing::AssertionResult TModalScript::AllAnswered()
{
    (void)QTest::qWaitFor([this] { return answered_ == expected_ || pending_.isEmpty(); }, DialogWaitMilliseconds);
    if (!unexpected_.isEmpty()) {
        return ::testing::AssertionFailure() << "unexpected dialogs: " << unexpected_.join(", ").toStdString();
    }
    // An expectation that timed out leaves pending_ without raising answered_, so the wait can end
    // early with, say, "1 of 2 dialogs came".
    if (answered_ != expected_) {
        return ::testing::AssertionFailure() << answered_ << " of " << expected_ << " dialogs came";
    }
    return ::testing::AssertionSuccess();
}

void TModalScript::Press(TThemedDialog& dialog)
{
    dialog.PrimaryButton()->Click();
}

void TModalScript::PressButton(TThemedDialog& dialog, const QString& caption)
{
    for (TModernButton* button : dialog.findChildren<TModernButton*>()) {
        if (button->Caption() == caption && button->isVisible()) {
            button->Click();
            return;
        }
    }
    // Rejecting the dialog after the failure lets its exec() return instead of leaving the test
    // inside it.
    ADD_FAILURE() << "no button " << caption.toStdString() << " in " << dialog.windowTitle().toStdString();
    dialog.reject();
}

void TModalScript::Cancel(TThemedDialog& dialog)
{
    // A hidden Cancel button is treated like a missing one.
    if (TModernButton* cancel = dialog.CancelButton(); cancel != nullptr && cancel->isVisible()) {
        cancel->Click();
    } else {
        dialog.reject();
    }
}

// The search covers nested children and does not check visibility, so hidden labels are included.
QStringList TModalScript::Texts(const TThemedDialog& dialog)
{
    QStringList texts;
    for (const TTextLabel* label : dialog.findChildren<TTextLabel*>()) {
        texts << label->Caption();
    }
    return texts;
}

// The name is matched against the Qt object name. The check is not fatal, so after a miss the
// caller receives null.
TInputFrame* TModalScript::Input(const TThemedDialog& dialog, const char* name)
{
    auto* input = dialog.findChild<TInputFrame*>(QLatin1String(name));
    EXPECT_NE(input, nullptr) << "no input " << name;
    return input;
}
