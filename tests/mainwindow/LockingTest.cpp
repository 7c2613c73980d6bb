// Locking: the five triggers, what a lock leaves behind, the auto-lock timer and its input
// watch, and the rule that an open dialog keeps the vault open.
#include "MainWindowHarness.h"

#include "controls/EntryList.h"
#include "controls/FieldCard.h"
#include "controls/InputFrame.h"
#include "controls/ModernButton.h"
#include "controls/NavList.h"
#include "lockscreen/LockScreen.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTimer>

namespace {

// Both entries have a password, so the check for a filled password card holds whichever of them is
// selected after the unlock.
const std::vector<TEntrySpec> TwoEntries = {
    {"Mail", "me@example.org", "mail-secret", "mail.example.org", "Work"},
    {"Bank", "12345", "bank-secret", "", ""},
};

QAction* MenuAction(QMenu* menu, const QString& text)
{
    // The text must match exactly, including the dots at the end of a caption.
    for (QAction* action : menu->actions()) {
        if (action->text() == text) {
            return action;
        }
    }
    ADD_FAILURE() << "no menu item " << text.toStdString();
    return nullptr;
}

class LockingTest : public MainWindowHarness {
protected:
    // Describes the complete locked state, so each way of locking is held to the same result.
    // These are expectations and not assertions, so one run reports everything that was left
    // behind.
    void ExpectLocked()
    {
        EXPECT_FALSE(form->Vault().IsOpen());
        EXPECT_TRUE(form->Vault().EncKey().empty());
        EXPECT_TRUE(form->LockScreen()->isVisible());
        EXPECT_FALSE(form->View()->isVisible());
        EXPECT_FALSE(form->AutoLock().Timer()->isActive());
        EXPECT_EQ(form->View()->EntryList()->Count(), 0);
        EXPECT_EQ(form->SelectedEntry(), nullptr);
        EXPECT_EQ(form->windowTitle(), "Keyhollow");
        EXPECT_EQ(form->LockScreen()->VaultFile(), VaultFile());
        // The vault file exists, so the lock screen has to ask for its password and not offer to
        // create a vault.
        EXPECT_FALSE(form->LockScreen()->CreateMode());
        // No field of the last shown entry stays behind in the details pane.
        EXPECT_TRUE(form->View()->Details()->UsernameCard()->Value().empty());
        EXPECT_TRUE(form->View()->Details()->PasswordCard()->Value().empty());
        EXPECT_TRUE(form->View()->Details()->WebsiteCard()->Value().empty());
        EXPECT_TRUE(form->View()->Details()->NotesCard()->Value().empty());
    }
};

enum class TTrigger { LockButton, CtrlL, AnotherVaultMenu, AutoLock, Minimise };

class LockTriggerTest : public LockingTest, public ::testing::WithParamInterface<TTrigger> {};

TEST_P(LockTriggerTest, EveryTriggerRunsTheSameLock)
{
    OpenVaultWith(TwoEntries);
    // Makes sure there is something to clear; otherwise the empty cards checked after the lock
    // would prove nothing.
    ASSERT_FALSE(form->View()->Details()->PasswordCard()->Value().empty());
    switch (GetParam()) {
    case TTrigger::LockButton:
        QTest::mouseClick(form->View()->LockButton(), Qt::LeftButton);
        break;
    case TTrigger::CtrlL:
        // Sent to the entry list and not to the window, so the shortcut has to work while a
        // control inside the window receives the keys.
        QTest::keyClick(form->View()->EntryList(), Qt::Key_L, Qt::ControlModifier);
        break;
    case TTrigger::AnotherVaultMenu:
        MenuAction(form->VaultCommands().SettingsMenu(), "Open or create another vault...")->trigger();
        break;
    case TTrigger::AutoLock:
        // Calls the expiry directly instead of waiting out the five minutes of the timer.
        form->AutoLock().Timeout();
        break;
    case TTrigger::Minimise:
        form->showMinimized();
        break;
    }
    ExpectLocked();

    // Needed after the minimise case, where the window must be restored before the password is
    // entered; the other cases simply pass through it.
    form->showNormal();
    Submit(TestPassword);
    ASSERT_TRUE(form->Vault().IsOpen());
    EXPECT_TRUE(form->AutoLock().Timer()->isActive());
    EXPECT_EQ(form->View()->NavList()->ItemIndex(), 0);
    EXPECT_EQ(form->View()->EntryList()->Count(), 2);
}

// A new trigger needs a value here as well as a case in the switch above; without the value it
// would never run.
INSTANTIATE_TEST_SUITE_P(Triggers, LockTriggerTest,
                         ::testing::Values(TTrigger::LockButton, TTrigger::CtrlL, TTrigger::AnotherVaultMenu,
                                           TTrigger::AutoLock, TTrigger::Minimise));

TEST_F(LockingTest, LockClearsTheClipboardOnlyWhileItHoldsTheCopy)
{
    OpenVaultWith(TwoEntries);
    QClipboard* clipboard = QGuiApplication::clipboard();

    form->EntryCommands().CopyPassword();
    ASSERT_FALSE(clipboard->text().isEmpty());
    form->Lock();
    EXPECT_TRUE(clipboard->text().isEmpty());

    Submit(TestPassword);
    form->EntryCommands().CopyPassword();
    // Replaces the copied password with foreign text. The lock must compare what the clipboard
    // holds now and leave this text alone, though a copy was still pending.
    clipboard->setText("copied elsewhere meanwhile");
    form->Lock();
    EXPECT_EQ(clipboard->text(), "copied elsewhere meanwhile");

    // The countdown ended with the lock: the next unlock shows the summary, not a countdown.
    Submit(TestPassword);
    EXPECT_TRUE(Message().startsWith("2 items"));
}

TEST_F(LockingTest, AutoLockTimerRunsOnlyWhileAVaultIsOpen)
{
    WriteVault(VaultFile(), TwoEntries);
    MakeForm();
    ShowForm();
    EXPECT_FALSE(form->AutoLock().Timer()->isActive());
    // Input on the lock screen goes through the same watch as other input, but with no vault open
    // it must not start the timer.
    QTest::mouseMove(form->LockScreen(), QPoint(20, 20));
    QTest::keyClick(form->LockScreen()->PasswordBox()->Edit(), Qt::Key_A);
    EXPECT_FALSE(form->AutoLock().Timer()->isActive());
    // A stray expiry while locked does nothing.
    form->AutoLock().Timeout();
    EXPECT_FALSE(form->AutoLock().Timer()->isActive());

    // Removes the letter typed above, so that it cannot become part of the password.
    form->LockScreen()->PasswordBox()->Clear();
    Submit(TestPassword);
    EXPECT_TRUE(form->AutoLock().Timer()->isActive());
    // 300000 milliseconds are five minutes.
    EXPECT_EQ(form->AutoLock().Timer()->interval(), 300000);
}

TEST_F(LockingTest, KeyboardAndMouseInputRestartTheFullPeriod)
{
    OpenVaultWith(TwoEntries);
    QTimer* timer = form->AutoLock().Timer();

    using TInput = std::function<void()>;
    const std::vector<std::pair<const char*, TInput>> inputs = {
        {"mouse move", [&] { QTest::mouseMove(form->View()->EntryList(), QPoint(30, 30)); }},
        {"mouse click", [&] { QTest::mouseClick(form->View()->NavList(), Qt::LeftButton, {}, QPoint(40, 20)); }},
        {"key", [&] { QTest::keyClick(form->View()->SearchBox()->Edit(), Qt::Key_X); }},
    };
    for (const auto& [name, input] : inputs) {
        timer->start();
        // Lets the timer run down measurably. From 300000 ms about 299880 remain, and the
        // assertion wants at most 299900. An input that restarts the period brings the value back
        // near 300000, clearly above the earlier value plus 50; without a restart it would only
        // have fallen further.
        QTest::qWait(120);
        const int before = timer->remainingTime();
        ASSERT_LE(before, 300000 - 100) << name;
        input();
        EXPECT_TRUE(timer->isActive()) << name;
        EXPECT_GT(timer->remainingTime(), before + 50) << name;
    }
    // None of that locked the vault.
    EXPECT_TRUE(form->Vault().IsOpen());
}

TEST_F(LockingTest, ExpiryWithADialogOpenRestartsInsteadOfLocking)
{
    OpenVaultWith(TwoEntries);
    bool stayedOpen = false;
    int remaining = 0;
    Expect("About Keyhollow", [&](TThemedDialog& dialog) {
        // Stopped first, so a timer found running after the expiry can only have been started by
        // it.
        form->AutoLock().Timer()->stop();
        form->AutoLock().Timeout();
        stayedOpen = form->Vault().IsOpen();
        // The value -1 stands for a timer that is not running and fails the check for a full
        // period below.
        remaining = form->AutoLock().Timer()->isActive() ? form->AutoLock().Timer()->remainingTime() : -1;
        // Minimising with the dialog open does not lock either.
        form->setWindowState(form->windowState() | Qt::WindowMinimized);
        stayedOpen = stayedOpen && form->Vault().IsOpen();
        Press(dialog);
    });
    form->VaultCommands().ShowAbout();
    ASSERT_TRUE(AllDialogsCame());
    EXPECT_TRUE(stayedOpen);
    EXPECT_GT(remaining, 300000 - 1000);  // a full period again
    EXPECT_TRUE(form->Vault().IsOpen());

    // Once the dialog is gone the next expiry locks.
    form->showNormal();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    form->AutoLock().Timeout();
    ExpectLocked();
}

TEST_F(LockingTest, WindowInTheBackgroundStillLocks)
{
    OpenVaultWith(TwoEntries);
    // Another program has the focus: Qt knows no active window of this program then.
    QApplication::setActiveWindow(nullptr);
    ASSERT_EQ(QApplication::activeWindow(), nullptr);
    // An open dialog holds the lock back, but having no active window must not be mistaken for
    // that, or a vault left in the background would stay open.
    form->AutoLock().Timeout();
    EXPECT_FALSE(form->Vault().IsOpen());
}

TEST_F(LockingTest, OpenMenusCloseWithTheLock)
{
    OpenVaultWith(TwoEntries);
    form->View()->SettingsButton()->Click();
    // The menu may appear only after events have been processed, so the test waits for it;
    // otherwise the last check could pass on a menu that was never open.
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->VaultCommands().SettingsMenu()->isVisible(); }));
    form->AutoLock().Timeout();
    EXPECT_FALSE(form->Vault().IsOpen());
    EXPECT_FALSE(form->VaultCommands().SettingsMenu()->isVisible());
}

}  // namespace
