/*
 * Routes desktop events and preference changes into the main window that owns this object. Changes
 * from the menu item and from the dialog both pass through SetPreferences(), which stores the
 * clamped values and lets Apply() push them into the check item, the auto-lock, the clipboard
 * countdown and the tray icon. Session events and a close that hides the window become lock
 * requests to the auto-lock, which gets CloseDialogs() as its hook for modal dialogs. Offer()
 * serves another start and tries to lock an open vault before it shows a new file on the lock
 * screen.
 */
#include "mainwindow/DesktopIntegration.h"

#include "dialogs/PreferencesDlg.h"
#include "lockscreen/LockScreen.h"
#include "mainwindow/MainForm.h"
#include "platform/SessionWatch.h"
#include "platform/TrayIcon.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QMenu>

namespace {

// -1: ask the desktop; 0 or 1: the tests' answer.
int trayAvailableForTesting = -1;

bool TrayAvailable()
{
    return trayAvailableForTesting < 0 ? TTrayIcon::Available() : trayAvailableForTesting != 0;
}

constexpr int MinuteMs = 60000;
constexpr int SecondMs = 1000;

}  // namespace

void TDesktopIntegration::SetTrayAvailableForTesting(int available)
{
    trayAvailableForTesting = available;
}

TDesktopIntegration::TDesktopIntegration(TMainForm& form) : QObject(&form), form_(form)
{
    // Beside the other command that leaves the open vault, before About.
    QMenu* menu = form_.VaultCommands().SettingsMenu();
    // Ends up as the last separator of the menu. With no separator it stays null, and Qt then
    // appends the new items at the end.
    QAction* before = nullptr;
    for (QAction* action : menu->actions()) {
        if (action->isSeparator()) {
            before = action;
        }
    }
    screenLockAction_ = new QAction("Lock when the screen locks", menu);
    screenLockAction_->setCheckable(true);
    // Connected to triggered, which setChecked() does not emit, so Apply() can update the check
    // mark without coming back here.
    connect(screenLockAction_, &QAction::triggered, this, [this](bool checked) {
        TPreferences preferences = Preferences();
        preferences.LockOnScreenLock = checked;
        SetPreferences(preferences);
    });
    preferencesAction_ = new QAction(QString::fromUtf8("Preferences\u2026"), menu);
    connect(preferencesAction_, &QAction::triggered, this, [this] { EditPreferences(); });
    menu->insertSeparator(before);
    menu->insertAction(before, screenLockAction_);
    menu->insertAction(before, preferencesAction_);

    form_.AutoLock().CloseDialogs = [this] { CloseDialogs(); };
    watch_ = new TSessionWatch(this);
    connect(watch_, &TSessionWatch::SessionLeaving, this, &TDesktopIntegration::OnSessionLeaving);
    form_.installEventFilter(this);
    Apply();
}

TDesktopIntegration::~TDesktopIntegration() = default;

const TPreferences& TDesktopIntegration::Preferences() const
{
    return form_.Settings().Preferences;
}

void TDesktopIntegration::SetPreferences(const TPreferences& preferences)
{
    // Stored before Apply(), which reads the values back from the settings, so the clamped numbers
    // are the ones that take effect and are saved.
    form_.MutableSettings().Preferences = Clamped(preferences);
    Apply();
    form_.SaveSettings();
    form_.UpdateStatus();
}

void TDesktopIntegration::EditPreferences()
{
    TPreferences preferences = Preferences();
    if (ShowPreferencesDialog(&form_, preferences, TrayAvailable())) {
        SetPreferences(preferences);
    }
}

void TDesktopIntegration::Apply()
{
    const TPreferences& preferences = Preferences();
    screenLockAction_->setChecked(preferences.LockOnScreenLock);
    form_.AutoLock().SetInterval(preferences.IdleMinutes * MinuteMs);
    // A running auto-lock is started again with the new interval; a stopped one stays stopped.
    if (form_.AutoLock().Running()) {
        form_.AutoLock().Start();
    }
    form_.Clipboard().SetCountdown(std::uint64_t(preferences.ClipboardSeconds) * SecondMs);

    const bool showTray = preferences.TrayIcon && TrayAvailable();
    // Created at the first need and kept from then on; turning the preference off only hides it.
    if (showTray && tray_ == nullptr) {
        tray_ = new TTrayIcon(QApplication::windowIcon(), "Keyhollow", this);
        tray_->OnShow = [this] { BringToFront(); };
        tray_->OnLock = [this] { form_.Lock(); };
        // Refreshed each time the menu is about to open, since the session may have opened or
        // closed in between.
        connect(tray_->Menu(), &QMenu::aboutToShow, this, [this] { tray_->SetLockEnabled(form_.Session().IsOpen()); });
        tray_->OnQuit = [this] {
            // The window may be hidden in the tray, where closing it ends no event loop by itself.
            form_.Quit();
            // The event loop is ended only once the window reports that it is quitting.
            if (form_.Quitting()) {
                QCoreApplication::quit();
            }
        };
    }
    if (tray_ != nullptr) {
        tray_->SetVisible(showTray);
    }
}

void TDesktopIntegration::OnSessionLeaving(TSessionEvent event)
{
    if (!Preferences().LockOnScreenLock || !form_.Session().IsOpen()) {
        return;
    }
    form_.AutoLock().Request(event == TSessionEvent::seSleeping ? TLockTrigger::ltSleep : TLockTrigger::ltSessionLock);
}

void TDesktopIntegration::CloseDialogs()
{
    // Each closed dialog returns "cancelled" to the command that showed it; the next modal one
    // (a dialog over a dialog) comes up as active in its place.
    for (int i = 0; i < 16; ++i) {
        // Asked anew in each pass; the limit of 16 passes ends the loop even if a dialog stays
        // open.
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr) {
            return;
        }
        if (auto* dialog = qobject_cast<QDialog*>(modal)) {
            dialog->reject();
        } else {
            modal->close();
        }
    }
}

void TDesktopIntegration::BringToFront()
{
    if (form_.isMinimized()) {
        form_.showNormal();
    } else {
        form_.show();
    }
    form_.raise();
    form_.activateWindow();
}

QString TDesktopIntegration::Offer(const QString& file)
{
    BringToFront();
    if (!file.isEmpty() && QApplication::activeModalWidget() == nullptr) {
        // Nothing is opened without the password: the lock screen offers the file.
        // Changes a failed save left unsaved are settled first; a user who stays keeps the vault.
        form_.Lock();
        // Still open after Lock() means that the vault was kept, so the file is not offered.
        if (!form_.Session().IsOpen()) {
            form_.LockScreen()->SetVaultFile(file);
            form_.LockScreen()->FocusPassword();
        }
    }
    return form_.Session().IsOpen() ? form_.Session().FileName() : form_.LockScreen()->VaultFile();
}

bool TDesktopIntegration::eventFilter(QObject* watched, QEvent* event)
{
    // A close that comes while quitting, or with no visible tray icon, goes through to the window
    // as usual.
    if (watched == &form_ && event->type() == QEvent::Close && !form_.Quitting() && tray_ != nullptr &&
        tray_->Visible()) {
        event->ignore();
        form_.hide();
        if (Preferences().LockOnMinimise) {
            form_.AutoLock().Request(TLockTrigger::ltMinimised);
        }
        return true;
    }
    return QObject::eventFilter(watched, event);
}
