// The window in the desktop session: the vault locks when the screen locks or the machine goes to
// sleep (signals of fake services on a private bus), unless the preference is off; a screen lock
// over a dialog closes the dialog first. The preferences take effect at once and persist; the tray
// icon keeps the program running with its window closed; another start's file is offered on the
// lock screen.
#include "MainWindowHarness.h"
#include "PrivateBus.h"

#include "controls/FieldCard.h"
#include "controls/ModernButton.h"
#include "controls/Slider.h"
#include "controls/TextLabel.h"
#include "controls/ToggleSwitch.h"
#include "dialogs/PreferencesDlg.h"
#include "lockscreen/LockScreen.h"
#include "mainwindow/DesktopIntegration.h"
#include "platform/SessionWatch.h"
#include "platform/TrayIcon.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

const std::vector<TEntrySpec> TwoEntries = {
    {"Mail", "me@example.org", "mail-secret", "mail.example.org", "Work"},
    {"Bank", "12345", "bank-secret", "", ""},
};

// The private bus of the whole program: the session and the system bus of every window made
// here. Started before the first window asks for a bus, stopped after the last test.
TPrivateBus* sharedBus = nullptr;

class BusEnvironment : public ::testing::Environment {
public:
    void TearDown() override
    {
        delete sharedBus;
        sharedBus = nullptr;
    }
};
[[maybe_unused]] const auto* const busEnvironment = ::testing::AddGlobalTestEnvironment(new BusEnvironment);

TPrivateBus& SharedBus()
{
    if (sharedBus == nullptr) {
        sharedBus = new TPrivateBus;
        qputenv("DBUS_SESSION_BUS_ADDRESS", sharedBus->Address().toUtf8());
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", sharedBus->Address().toUtf8());
    }
    return *sharedBus;
}

class DesktopTest : public MainWindowHarness {
protected:
    void SetUp() override
    {
        MainWindowHarness::SetUp();
        // Not skipped: the daemon is one of the project's dependencies (scripts/install-deps.sh).
        ASSERT_FALSE(SharedBus().Address().isEmpty()) << "dbus-daemon could not be started";
        desktop = std::make_unique<TFakeDesktop>(SharedBus());
    }
    void TearDown() override
    {
        TDesktopIntegration::SetTrayAvailableForTesting(-1);
        MainWindowHarness::TearDown();
        desktop.reset();
    }

    // The window is watching, also its own session's Lock.
    void WaitForWatch()
    {
        ASSERT_TRUE(
            QTest::qWaitFor([this] { return form->Desktop().SessionWatch()->SessionPath() == FakeSessionPath; }, 5000));
    }

    void ExpectLocked()
    {
        EXPECT_FALSE(form->Vault().IsOpen());
        EXPECT_TRUE(form->Vault().EncKey().empty());
        EXPECT_TRUE(form->LockScreen()->isVisible());
        EXPECT_TRUE(form->View()->Details()->PasswordCard()->Value().empty());
        EXPECT_TRUE(QGuiApplication::clipboard()->text().isEmpty());
    }

    std::unique_ptr<TFakeDesktop> desktop;
};

enum class TLeaving { ScreenSaver, GnomeScreenSaver, SessionLock, Sleep };

struct TLeavingCase {
    TLeaving Event;
    bool SettingOn;
};

void PrintTo(const TLeavingCase& leaving, std::ostream* out)
{
    const char* const names[] = {"screen saver", "GNOME screen saver", "session lock", "sleep"};
    *out << names[int(leaving.Event)] << (leaving.SettingOn ? ", on" : ", off");
}

class LeavingTest : public DesktopTest, public ::testing::WithParamInterface<TLeavingCase> {
protected:
    void Emit(TLeaving event)
    {
        switch (event) {
        case TLeaving::ScreenSaver:
            desktop->ScreenSaverActive("org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver", true);
            break;
        case TLeaving::GnomeScreenSaver:
            desktop->ScreenSaverActive("org.gnome.ScreenSaver", "/org/gnome/ScreenSaver", true);
            break;
        case TLeaving::SessionLock:
            desktop->SessionLock();
            break;
        case TLeaving::Sleep:
            desktop->PrepareForSleep(true);
            break;
        }
    }
};

TEST_P(LeavingTest, LocksLikeTheLockButtonUnlessTurnedOff)
{
    OpenVaultWith(TwoEntries);
    WaitForWatch();
    QAction* item = form->Desktop().ScreenLockAction();
    EXPECT_EQ(item->text(), "Lock when the screen locks");
    EXPECT_TRUE(item->isCheckable());
    EXPECT_TRUE(item->isChecked());
    EXPECT_TRUE(form->VaultCommands().SettingsMenu()->actions().contains(item));
    if (!GetParam().SettingOn) {
        item->trigger();
        EXPECT_FALSE(item->isChecked());
        EXPECT_TRUE(ReadSettings().contains("LockOnScreenLock=0"));
    }
    form->EntryCommands().CopyPassword();
    ASSERT_FALSE(QGuiApplication::clipboard()->text().isEmpty());

    Emit(GetParam().Event);
    if (GetParam().SettingOn) {
        ASSERT_TRUE(QTest::qWaitFor([this] { return !form->Vault().IsOpen(); }, 5000));
        ExpectLocked();
    } else {
        QTest::qWait(200);
        EXPECT_TRUE(form->Vault().IsOpen());
        EXPECT_FALSE(QGuiApplication::clipboard()->text().isEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Events, LeavingTest,
    ::testing::Values(TLeavingCase{TLeaving::ScreenSaver, true}, TLeavingCase{TLeaving::GnomeScreenSaver, true},
                      TLeavingCase{TLeaving::SessionLock, true}, TLeavingCase{TLeaving::Sleep, true},
                      TLeavingCase{TLeaving::ScreenSaver, false}, TLeavingCase{TLeaving::SessionLock, false},
                      TLeavingCase{TLeaving::Sleep, false}));

TEST_F(DesktopTest, AScreenLockOverADialogClosesItAndThenLocks)
{
    OpenVaultWith(TwoEntries);
    WaitForWatch();
    bool lockedUnderTheDialog = false;
    Expect("Preferences", [&](TThemedDialog&) {
        desktop->ScreenSaverActive("org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver", true);
        // The signal comes while the dialog is open and closes it; the vault must not close while
        // the dialog's function has not returned (this action still runs inside it).
        (void)QTest::qWaitFor([] { return QApplication::activeModalWidget() == nullptr; }, 5000);
        QTest::qWait(300);
        lockedUnderTheDialog = !form->Vault().IsOpen();
    });
    form->Desktop().EditPreferences();
    EXPECT_TRUE(AllDialogsCame());
    EXPECT_FALSE(lockedUnderTheDialog);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !form->Vault().IsOpen(); }, 5000));
    ExpectLocked();
    // Closed as cancelled: nothing of it was saved.
    EXPECT_FALSE(ReadSettings().contains("[Preferences]"));
}

TEST_F(DesktopTest, ChosenPreferencesTakeEffectAtOnceAndAreReadBack)
{
    OpenVaultWith(TwoEntries);
    EXPECT_TRUE(form->Desktop().PreferencesAction()->text() == QString::fromUtf8("Preferences\u2026"));

    // Cancelled: the file stays as it was, without the section.
    Expect("Preferences", [](TThemedDialog& dialog) { Cancel(dialog); });
    form->Desktop().PreferencesAction()->trigger();
    ASSERT_TRUE(AllDialogsCame());
    EXPECT_FALSE(ReadSettings().contains("[Preferences]"));

    Expect("Preferences", [](TThemedDialog& dialog) {
        auto& preferences = static_cast<TPreferencesDialog&>(dialog);
        EXPECT_TRUE(preferences.ScreenLockSwitch()->Checked());
        EXPECT_TRUE(preferences.MinimiseSwitch()->Checked());
        EXPECT_EQ(preferences.IdleText()->Caption(), "5 minutes");
        EXPECT_EQ(preferences.ClipboardText()->Caption(), "20 seconds");
        preferences.MinimiseSwitch()->Click();
        preferences.IdleSlider()->SetPosition(90);  // beyond the range: 60
        preferences.ClipboardSlider()->SetPosition(45);
        EXPECT_EQ(preferences.IdleText()->Caption(), "60 minutes");
        EXPECT_EQ(preferences.ClipboardText()->Caption(), "45 seconds");
        Press(dialog);
    });
    form->Desktop().EditPreferences();
    ASSERT_TRUE(AllDialogsCame());

    EXPECT_EQ(form->AutoLock().Timer()->interval(), 60 * 60000);
    EXPECT_TRUE(form->AutoLock().Running());
    EXPECT_TRUE(Message().endsWith(QString::fromUtf8("  ·  auto-lock after 60 min")));
    const QString ini = ReadSettings();
    for (const char* line : {"[Preferences]", "LockOnScreenLock=1", "LockOnMinimise=0", "IdleMinutes=60",
                             "ClipboardSeconds=45", "TrayIcon=0"}) {
        EXPECT_TRUE(ini.contains(line)) << line;
    }

    // The copy now stays 45 s.
    form->EntryCommands().CopyPassword();
    Tick(44000);
    EXPECT_FALSE(QGuiApplication::clipboard()->text().isEmpty());
    Tick(1200);
    EXPECT_TRUE(QGuiApplication::clipboard()->text().isEmpty());

    // Minimising no longer locks.
    form->showMinimized();
    QTest::qWait(50);
    EXPECT_TRUE(form->Vault().IsOpen());

    // A new window reads them back.
    form.reset();
    MakeForm();
    EXPECT_EQ(form->AutoLock().Timer()->interval(), 60 * 60000);
    EXPECT_EQ(form->Clipboard().Countdown(), 45000u);
    EXPECT_FALSE(form->Settings().Preferences.LockOnMinimise);
}

TEST_F(DesktopTest, WithoutATrayTheOptionSaysSoAndStaysOff)
{
    OpenVaultWith(TwoEntries);
    TDesktopIntegration::SetTrayAvailableForTesting(0);
    Expect("Preferences", [](TThemedDialog& dialog) {
        auto& preferences = static_cast<TPreferencesDialog&>(dialog);
        EXPECT_FALSE(preferences.TraySwitch()->isEnabled());
        EXPECT_FALSE(preferences.TraySwitch()->Checked());
        EXPECT_EQ(preferences.TrayNote()->Caption(), "This desktop has no system tray.");
        Press(dialog);
    });
    form->Desktop().EditPreferences();
    ASSERT_TRUE(AllDialogsCame());
    EXPECT_EQ(form->Desktop().TrayIcon(), nullptr);

    // A tray preference left from a desktop that had one behaves as off: closing closes.
    TPreferences preferences = form->Settings().Preferences;
    preferences.TrayIcon = true;
    form->Desktop().SetPreferences(preferences);
    EXPECT_EQ(form->Desktop().TrayIcon(), nullptr);
    form->close();
    EXPECT_FALSE(form->isVisible());
    EXPECT_FALSE(form->Vault().IsOpen());
}

TEST_F(DesktopTest, WithTheTrayIconClosingHidesAndLocksAndQuitCloses)
{
    OpenVaultWith(TwoEntries);
    TDesktopIntegration::SetTrayAvailableForTesting(1);
    TPreferences preferences = form->Settings().Preferences;
    preferences.TrayIcon = true;
    form->Desktop().SetPreferences(preferences);
    TTrayIcon* tray = form->Desktop().TrayIcon();
    ASSERT_NE(tray, nullptr);
    EXPECT_TRUE(tray->Visible());
    QStringList items;
    for (QAction* action : tray->Menu()->actions()) {
        if (!action->isSeparator()) {
            items << action->text();
        }
    }
    EXPECT_EQ(items, QStringList({"Show", "Lock", "Quit"}));

    form->close();
    EXPECT_FALSE(form->isVisible());
    EXPECT_FALSE(form->Vault().IsOpen());  // as minimising does

    tray->OnShow();
    EXPECT_TRUE(form->isVisible());
    Submit(TestPassword);
    ASSERT_TRUE(form->Vault().IsOpen());
    tray->OnLock();
    EXPECT_FALSE(form->Vault().IsOpen());

    tray->OnQuit();
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(form->Quitting());
}

TEST_F(DesktopTest, AnotherStartsFileIsOfferedOnTheLockScreenOfTheWindowInFront)
{
    OpenVaultWith(TwoEntries);
    const QString other = Home() + "/elsewhere/other.khw";
    form->showMinimized();
    // Minimising locked; unlock again behind the minimised window to have an open vault.
    form->showNormal();
    Submit(TestPassword);
    ASSERT_TRUE(form->Vault().IsOpen());
    TPreferences preferences = form->Settings().Preferences;
    preferences.LockOnMinimise = false;
    form->Desktop().SetPreferences(preferences);
    form->showMinimized();
    ASSERT_TRUE(form->Vault().IsOpen());

    // Without a file: only to the front.
    EXPECT_EQ(form->Desktop().Offer(QString()), VaultFile());
    EXPECT_FALSE(form->isMinimized());
    EXPECT_TRUE(form->Vault().IsOpen());

    // With a file: locked first, as leaving for another vault does; nothing is opened.
    form->showMinimized();
    form->EntryCommands().CopyPassword();
    EXPECT_EQ(form->Desktop().Offer(other), other);
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(form->isMinimized());
    ExpectLocked();
    EXPECT_EQ(form->LockScreen()->VaultFile(), other);
    EXPECT_TRUE(form->LockScreen()->CreateMode());  // the file does not exist yet

    // With a dialog open the request waits for the user: the dialog and the vault stay.
    Submit(TestPassword);  // creates other.khw
    ASSERT_TRUE(form->Vault().IsOpen());
    QString shownOverDialog;
    Expect("Preferences", [&](TThemedDialog& dialog) {
        shownOverDialog = form->Desktop().Offer(VaultFile());
        Cancel(dialog);
    });
    form->Desktop().EditPreferences();
    ASSERT_TRUE(AllDialogsCame());
    EXPECT_EQ(shownOverDialog, other);
    EXPECT_TRUE(form->Vault().IsOpen());
}

}  // namespace
