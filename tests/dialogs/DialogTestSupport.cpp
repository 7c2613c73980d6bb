/*
 * Lets tests drive modal dialogs from inside the dialogs' own event loops. A test queues an action
 * first and then makes the blocking call that shows the dialog; the action waits for the dialog to
 * become active and sends it keys and clicks. The fixture supplies the owner window, a fixed theme
 * and scale, and a watchdog that ends a dialog nobody closed. Waits poll a condition up to a
 * shared limit and return as soon as it holds.
 */
#include "DialogTestSupport.h"

#include <QPointer>
#include <QTest>

namespace {

constexpr int WaitMilliseconds = 5000;
// Counted from the end of SetUp over the whole test, so it has to exceed several full waits of
// WaitMilliseconds.
constexpr int WatchdogMilliseconds = 30000;

// Prefers the control that really has the keyboard focus, then the one the dialog remembers while
// it is not active, then the dialog itself, so the result is never null.
QWidget* FocusTarget(TThemedDialog& dialog)
{
    if (QWidget* focused = QApplication::focusWidget(); focused != nullptr && focused->window() == &dialog) {
        return focused;
    }
    if (QWidget* focused = dialog.focusWidget()) {
        return focused;
    }
    return &dialog;
}

}  // namespace

void DialogTest::SetUp()
{
    LoadPalette(true);
    SetScaleDpiForTesting(96);
    owner_ = std::make_unique<QWidget>();
    owner_->setGeometry(100, 80, 1000, 760);
    owner_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(owner_.get()));
    // Settled first, so that the owner's activation cannot arrive after a dialog's.
    owner_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(owner_.get()));

    watchdog_ = std::make_unique<QTimer>();
    watchdog_->setSingleShot(true);
    // The timer fires inside the open dialog's event loop. Nested dialogs are closed from the
    // innermost outwards, and the limit of five keeps the loop finite if one refuses to close.
    QObject::connect(watchdog_.get(), &QTimer::timeout, [] {
        for (int i = 0; i < 5 && QApplication::activeModalWidget() != nullptr; ++i) {
            ADD_FAILURE() << "a dialog was left open";
            QApplication::activeModalWidget()->close();
        }
    });
    watchdog_->start(WatchdogMilliseconds);
}

void DialogTest::TearDown()
{
    // The watchdog goes first, so it cannot fire while the rest is taken down. The hooks, scale
    // and palette are then set again so that one test's changes do not reach the next.
    watchdog_.reset();
    owner_.reset();
    SetUrlOpenerForTesting({});
    SetPasswordGeneratorForTesting({});
    SetScaleDpiForTesting(0);
    LoadPalette(true);
}

void OnNextDialog(TDialogAction action, const QWidget* outer)
{
    // A zero timer fires only once an event loop runs, which is normally that of the dialog the
    // caller shows next. The action is moved into the lambda because this function has returned by
    // then.
    QTimer::singleShot(0, [action = std::move(action), outer] {
        QPointer<TThemedDialog> dialog;
        const bool shown = QTest::qWaitFor(
            [&] {
                dialog = qobject_cast<TThemedDialog*>(QApplication::activeModalWidget());
                // While a nested dialog is still opening, the outer one is the active modal widget
                // and would otherwise be taken for it.
                return dialog != nullptr && dialog != outer && dialog->isVisible();
            },
            WaitMilliseconds);
        if (!shown) {
            ADD_FAILURE() << "no dialog was shown";
            return;
        }
        // Keys go to the focused control, as they do for a user.
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == dialog; }, WaitMilliseconds))
            << "the dialog is not the active window";
        action(*dialog);
    });
}

void PressKey(TThemedDialog& dialog, Qt::Key key)
{
    QTest::keyClick(FocusTarget(dialog), key);
}

void TypeText(TThemedDialog& dialog, const QString& text)
{
    // One key per code point, carrying its text, as a keyboard or an input method delivers it
    // (QTest::keyClicks knows Latin-1 only).
    for (const char32_t codePoint : text.toUcs4()) {
        const QString typed = QString::fromUcs4(&codePoint, 1);
        // Qt's codes for letter keys are those of the capitals, so 'a' is sent as Qt::Key_A with
        // the text "a". Other scripts have no such mapping and are carried by the text alone.
        const auto key = codePoint < 128 ? Qt::Key(typed.toUpper().at(0).unicode()) : Qt::Key_unknown;
        QTest::sendKeyEvent(QTest::Click, FocusTarget(dialog), key, typed, Qt::NoModifier);
    }
}

void FocusOn(QWidget& widget)
{
    widget.setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(QTest::qWaitFor([&] { return widget.hasFocus(); }, WaitMilliseconds));
}

void ClickOn(QWidget& widget)
{
    QTest::mouseClick(&widget, Qt::LeftButton, Qt::NoModifier, widget.rect().center());
}

bool WaitClosed(const QWidget& dialog)
{
    return QTest::qWaitFor([&] { return !dialog.isVisible(); }, WaitMilliseconds);
}

QString ErrorText(const QWidget& dialog)
{
    const auto* line = dialog.findChild<TTextLabel*>(QStringLiteral("error"));
    // A missing line gives a marker text, so a test that expects an empty error cannot pass by
    // accident.
    return line == nullptr ? QStringLiteral("<no error line>") : line->Caption();
}
