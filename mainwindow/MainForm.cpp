/*
 * Builds the window from its parts and moves it between two states, locked and open. A password
 * submitted on the lock screen goes to Unlock, which opens the session and calls ShowVault; Lock,
 * the auto-lock and closing take the way back. The parts reach each other through callbacks set in
 * the constructor, so the order in which they are made matters. On every way out the view lets go
 * of its entries before the session closes, because it shows data that belongs to the open vault.
 */
#include "mainwindow/MainForm.h"

#include "controls/Brand.h"
#include "controls/EntryList.h"
#include "controls/ModernButton.h"
#include "controls/ToastBar.h"
#include "dialogs/ThemedDialogs.h"
#include "lockscreen/LockScreen.h"
#include "mainwindow/Browsing.h"
#include "mainwindow/DesktopIntegration.h"
#include "mainwindow/DetailsPane.h"
#include "mainwindow/HealthView.h"
#include "mainwindow/Shortcuts.h"
#include "mainwindow/VaultView.h"
#include "theme/BusyCursor.h"
#include "theme/SecretText.h"
#include "theme/Theme.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPalette>
#include <QScreen>
#include <QTimer>

namespace {

// Sizes before scaling; the constructor passes each through Scale().
constexpr int FormWidth = 1120;
constexpr int FormHeight = 700;
constexpr int FormMinWidth = 900;
constexpr int FormMinHeight = 560;

const QString AppTitle = "Keyhollow";
const QString CaptionSeparator = QString::fromUtf8(" — ");

}  // namespace

// Makes the parts in the order of their needs: the status line writes to the view's strip, the
// clipboard guard reports to the status line, and the command sets get both the view and the
// status line. The window starts locked.
TMainForm::TMainForm(QWidget* parent) : QWidget(parent)
{
    // Comes before the child widgets are made, so the saved theme is already in force when they
    // are built.
    LoadPalette(settings_.Values().Dark);

    setWindowTitle(AppTitle);
    setAutoFillBackground(true);
    setMinimumSize(Scale(FormMinWidth), Scale(FormMinHeight));
    resize(Scale(FormWidth), Scale(FormHeight));
    CentreOnScreen();

    // Both screens share one cell of the grid, so hiding one and showing the other switches the
    // state in place.
    auto* stack = new QGridLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    lockScreen_ = new TLockScreen(this);
    lockScreen_->OnSubmit = [this](TLockScreen&, const QString& vaultFile, const TSecretString& password,
                                   bool createMode) { Unlock(vaultFile, password, createMode); };
    stack->addWidget(lockScreen_, 0, 0);
    view_ = new TVaultView(this);
    view_->hide();
    stack->addWidget(view_, 0, 0);
    view_->ThemeButton()->OnClick = [this] { SwitchTheme(); };
    view_->LockButton()->OnClick = [this] { Lock(); };

    status_ = std::make_unique<TStatusLine>(*view_->StatusStrip());
    status_->Summary = [this] { return StatusSummary(); };
    // The summary takes the error look for as long as changes are unsaved, matching the text from
    // StatusSummary.
    status_->SummaryKind = [this] { return session_.Unsaved() ? tkError : tkSuccess; };
    clipboard_ = std::make_unique<TClipboardGuard>(*status_);
    session_.OnSaveFailed = [this](const QString& error) {
        // The change stays in memory; the next successful save writes it.
        ShowMessageDialog(this, "Saving failed", error, true);
    };

    // view_ and status_ are dereferenced here, so both must exist by now.
    const TCommandContext context{this, session_, *view_, *status_, settings_};
    entryCommands_ = std::make_unique<TEntryCommands>(context, *clipboard_);
    vaultCommands_ = std::make_unique<TVaultCommands>(context);
    unsavedChanges_ = std::make_unique<TUnsavedChanges>(context);
    vaultCommands_->OnLeaveVault = [this] { Lock(); };
    view_->Health().SetBreachListPath(settings_.Values().BreachListPath);
    view_->Health().OnBreachError = [this](const QString& message) { ShowStatus(message, tkError); };

    diskSync_ = std::make_unique<TDiskSync>(context, this);
    // A running message or a held strip is left alone; the conflict note then appears with the
    // next summary.
    diskSync_->OnConflictCopiesChanged = [this] {
        if (status_->RestoreAt() == 0 && !status_->Held()) {
            UpdateStatus();
        }
    };
    vaultCommands_->HasConflictCopy = [this] { return !diskSync_->ConflictCopies().isEmpty(); };
    vaultCommands_->OnMergeConflictCopy = [this] { diskSync_->MergeConflictCopy(); };
    session_.AskPassword = [this](const QString& message, TSecretString& password) {
        return ShowPasswordInputDialog(this, "Master password changed", message, "Merge", password);
    };
    // Keeps the id, not the pointer, because the merge may remove the entry. RefreshAfterMerge
    // looks it up again.
    session_.OnAboutToMerge = [this] {
        const TVaultEntry* selected = view_->SelectedEntry();
        mergeKeepId_ = selected != nullptr ? selected->Id : std::string();
    };
    session_.OnMerged = [this](const TMergeReport&) { RefreshAfterMerge(); };

    statusTimer_ = new QTimer(this);
    statusTimer_->setInterval(StatusTimerInterval);
    connect(statusTimer_, &QTimer::timeout, this, [this] { StatusTick(); });
    statusTimer_->start();

    // The filter sees the events of the whole application; eventFilter narrows them to the keys of
    // this window.
    qApp->installEventFilter(this);
    // Made after the key preview is installed, so that its input watch sees every key first.
    autoLock_ = new TAutoLock(this);
    autoLock_->MayLockNow = [this] { return IsActiveForLocking(); };
    // Nobody may be at the window to answer: unsaved changes go to the recovery file.
    autoLock_->OnLock = [this](TLockTrigger) {
        // Must come before LockNow, which closes the session that holds the unsaved changes.
        unsavedChanges_->KeepForRecovery();
        LockNow();
    };
    desktop_ = new TDesktopIntegration(*this);

    // Last, because it stops the auto-lock and releases the view, so both must have been made.
    ShowLockScreen();
}

// The filter goes first, so that no event reaches a half-destroyed window. The rest repeats the
// steps of closeEvent for a window destroyed without being closed, while the parts still exist.
TMainForm::~TMainForm()
{
    qApp->removeEventFilter(this);
    clipboard_->Clear();
    view_->Release();
    session_.Close();
}

// Centres within the area that panels and taskbars leave free: a window 1120 wide in an area 1920
// wide starting at 0 gets its left edge at 400. Without a primary screen the position is left as
// it is.
void TMainForm::CentreOnScreen()
{
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

// The two states
// --------------

void TMainForm::ShowLockScreen()
{
    // Nothing is left to lock, so the timer need not run until ShowVault starts it again.
    autoLock_->Stop();
    view_->hide();
    view_->Release();
    // Unlock stores the path after a successful open, so after locking the same file is offered
    // again.
    lockScreen_->SetVaultFile(settings_.Values().VaultPath);
    lockScreen_->show();
    setWindowTitle(AppTitle);
    // Not yet true when the constructor calls this; showEvent queues the focus then.
    if (isVisible()) {
        QueueFocusPassword();
    }
}

// Expects an open session, since the view and the caption are filled from it.
void TMainForm::ShowVault()
{
    lockScreen_->hide();
    lockScreen_->Reset();
    // Takes back the "Vault locked" name that LockNow gave for screen readers.
    lockScreen_->setAccessibleName(QString());
    view_->show();
    const QString fileName = QFileInfo(session_.FileName()).fileName();
    setWindowTitle(AppTitle + CaptionSeparator + fileName);
    view_->Show(session_.Vault(), fileName);
    diskSync_->Start();
    autoLock_->Start();
    // After the disk sync and the auto-lock have started, as the summary reads from both.
    UpdateStatus();
    view_->SearchBox()->FocusEditor();
}

// A zero timer runs once control is back in the event loop, after the current show or hide is
// done. The state may have changed by then, hence the test; with the vault open nothing happens.
void TMainForm::QueueFocusPassword()
{
    QTimer::singleShot(0, this, [this] {
        if (lockScreen_->isVisible()) {
            lockScreen_->FocusPassword();
        }
    });
}

// Opens or creates the vault. A failure is reported by exception and leaves the lock screen in
// place with the reason, ready for another try; settings and view are touched only after success.
void TMainForm::Unlock(const QString& vaultFile, const TSecretString& password, bool createMode)
{
    try {
        // Lives only inside the try block, so the busy cursor is gone before any error is shown.
        TBusyCursor busy;
        session_.Open(vaultFile, password, createMode);
    } catch (const EVaultAuthError&) {
        lockScreen_->SetBusy(false);
        lockScreen_->ShowError(QString::fromUtf8("Wrong password — or the file was modified."));
        return;
    } catch (const std::exception& error) {
        lockScreen_->SetBusy(false);
        lockScreen_->ShowError(QString::fromUtf8(error.what()));
        return;
    }

    // Stored only now, so a failed attempt does not replace the path of the last vault that
    // opened.
    settings_.Values().VaultPath = vaultFile;
    const bool saved = SaveSettings();
    ShowVault();
    unsavedChanges_->OfferRecovery();
    if (createMode) {
        ShowStatus(QString::fromUtf8("Vault created — add your first entry with +"), tkSuccess);
    }
    if (!saved) {
        // Shown again, last: the summary of the vault view has replaced it.
        ShowStatus("Settings could not be saved: " + settings_.Error(), tkError);
    }
}

// The order of the test matters: the user is asked only if a vault is open, and a refusal keeps it
// open.
void TMainForm::Lock()
{
    if (!session_.IsOpen() || !unsavedChanges_->ResolveBeforeLeaving()) {
        return;
    }
    LockNow();
}

// Without a question, so callers must have dealt with unsaved changes. The disk sync stops before
// the session closes, so that it does not work on a closed vault. A second call finds the session
// closed and does nothing.
void TMainForm::LockNow()
{
    if (!session_.IsOpen()) {
        return;
    }
    clipboard_->Clear();
    vaultCommands_->HideMenus();
    diskSync_->Stop();
    // The lists and the details pane keep copies of the vault's texts; none may outlive it.
    view_->Release();
    session_.Close();
    ShowLockScreen();
    // Heard by a screen reader as the lock screen takes over (the status strip went with the view).
    lockScreen_->setAccessibleName("Vault locked");
}

bool TMainForm::IsActiveForLocking() const
{
    // A dialog of the program over the window keeps the vault open. While another program has
    // the focus Qt reports no active window at all; the window then still counts as the
    // program's active one, so leaving the desk with the program in the background locks too.
    if (QApplication::activeModalWidget() != nullptr) {
        return false;
    }
    const QWidget* active = QApplication::activeWindow();
    return active == nullptr || active == this;
}

// Theme and settings
// ------------------

void TMainForm::ApplyTheme()
{
    // Starts from the current palette and changes only the window background, which auto-fill
    // paints.
    QPalette colours = palette();
    colours.setColor(QPalette::Window, ToQColor(Palette.Background));
    setPalette(colours);
    vaultCommands_->ApplyTheme();
    // The caption names the mode a click switches to, not the present one.
    view_->ThemeButton()->SetCaption(DarkTheme ? "Light mode" : "Dark mode");
    ApplyTitleBar(this);
    InvalidateTree(this);
}

void TMainForm::SwitchTheme()
{
    // Loaded first, because ApplyTheme reads the new palette and DarkTheme.
    LoadPalette(!DarkTheme);
    ApplyTheme();
    SaveSettings();
}

// The result lets Unlock show the error once more after the summary has covered it.
bool TMainForm::SaveSettings()
{
    if (settings_.Save()) {
        return true;
    }
    ShowStatus("Settings could not be saved: " + settings_.Error(), tkError);
    return false;
}

bool TMainForm::RecordBackup(const QString& vaultFile, const QString& backupFile)
{
    return settings_.RecordBackup(vaultFile, backupFile);
}

// The status strip
// ----------------

QString TMainForm::StatusSummary() const
{
    if (!session_.IsOpen()) {
        return {};
    }
    const int count = session_.Vault().Count();
    // The count comes first and the other facts follow, for example "3 items", then the last
    // backup, then the auto-lock time.
    QString text = count == 1 ? QString("1 item") : QString("%1 items").arg(count);
    if (session_.Unsaved()) {
        // Lasting, until a save succeeds: the changes live only in memory.
        text = QString::fromUtf8("Changes not saved (the next change or locking tries again)  ·  ") + text;
    }
    // Zero or less means that no backup of this file is on record.
    const double lastBackup = LastBackupOf(session_.FileName());
    if (lastBackup > 0) {
        text += QString::fromUtf8("  ·  last backup ") + FormatDayCount(lastBackup, false);
    } else {
        text += QString::fromUtf8("  ·  not backed up yet (Vault settings > Back up vault)");
    }
    // The interval is in milliseconds and the division drops the rest: 300000 gives 5, 90000 gives
    // 1.
    text += QString::fromUtf8("  ·  auto-lock after %1 min").arg(autoLock_->Timer()->interval() / 60000);
    // The summary callback is set before the disk sync is made, hence the test for null.
    if (diskSync_ != nullptr && !diskSync_->ConflictCopies().isEmpty()) {
        text += QString::fromUtf8("  ·  conflict copy found (Vault settings > Merge conflict copy)");
    }
    return text;
}

void TMainForm::RefreshAfterMerge()
{
    // Entries the merge removed are gone: no list may hold them while the new one is made.
    view_->EntryList()->SetEntries({}, nullptr);
    const TVaultEntry* keep = nullptr;
    TVault& vault = session_.Vault();
    // An empty id, when nothing was selected before the merge, ends the loop at once. If the entry
    // is gone, `keep` stays null as well.
    for (std::int32_t i = 0; i < vault.Count() && !mergeKeepId_.empty(); ++i) {
        if (vault.Entries(i).Id == mergeKeepId_) {
            keep = &vault.Entries(i);
            break;
        }
    }
    view_->FillNavigation();
    view_->RefreshList(keep);
    if (status_->RestoreAt() == 0 && !status_->Held()) {
        UpdateStatus();
    }
}

// While a copied text awaits clearing, the countdown owns the strip and the status line gets no
// tick, so the summary cannot come back over it.
void TMainForm::StatusTick()
{
    if (clipboard_->Pending()) {
        clipboard_->Tick();
        return;
    }
    status_->Tick();
}

// Browsing
// --------

void TMainForm::FillNavigation()
{
    view_->FillNavigation();
}

int TMainForm::CountInCategory(const QString& name) const
{
    return session_.Vault().CountInCategory(ToUtf8(name));
}

void TMainForm::RefreshList(const TVaultEntry* keep)
{
    view_->RefreshList(keep);
}

TVaultEntry* TMainForm::SelectedEntry() const
{
    return view_->SelectedEntry();
}

void TMainForm::ShowDetails()
{
    view_->ShowDetails();
}

// The flag is set before close(), so that code run during the close can tell quitting from the
// close box. A refused close takes it back; otherwise a later use of the close box would count as
// quitting.
void TMainForm::Quit()
{
    quitting_ = true;
    if (!close()) {
        quitting_ = false;
    }
}

// Window events
// -------------

void TMainForm::showEvent(QShowEvent* event)
{
    ApplyTheme();
    QWidget::showEvent(event);
    QueueFocusPassword();
}

// Ignoring the event makes close() return false, which Quit relies on. Once accepted, the steps
// are those of LockNow without the return to the lock screen.
void TMainForm::closeEvent(QCloseEvent* event)
{
    if (session_.IsOpen() && !unsavedChanges_->ResolveBeforeLeaving()) {
        event->ignore();
        return;
    }
    diskSync_->Stop();
    clipboard_->Clear();
    view_->Release();
    session_.Close();
    QWidget::closeEvent(event);
}

void TMainForm::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The state change also comes on maximising and restoring, so the minimised flag is tested
    // too.
    if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMinimized) != 0 && session_.IsOpen() &&
        Settings().Preferences.LockOnMinimise) {
        // Goes through the auto-lock, whose OnLock keeps unsaved changes for recovery instead of
        // asking at a minimised window.
        autoLock_->Request(TLockTrigger::ltMinimised);
    }
}

// Qt also passes key events through objects that are no widgets, such as the native window; the
// cast gives null for them, so one key press does not run a command there too. Dialogs have
// another window() and keep their keys.
bool TMainForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget != nullptr && widget->window() == this && HandleShortcut(static_cast<const QKeyEvent&>(*event))) {
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Returns true for each recognised shortcut, even if its command found nothing to do, so the
// focused widget does not get the key as well.
bool TMainForm::HandleShortcut(const QKeyEvent& key)
{
    // Nothing works while the lock screen shows.
    if (!session_.IsOpen()) {
        return false;
    }
    switch (ShortcutOf(key)) {
    case TShortcut::scNone:
        return false;
    case TShortcut::scNew:
        entryCommands_->NewEntry();
        break;
    case TShortcut::scEdit:
        entryCommands_->EditEntry();
        break;
    case TShortcut::scCopyUsername:
        entryCommands_->CopyUsername();
        break;
    case TShortcut::scCopyPassword:
        entryCommands_->CopyPassword();
        break;
    case TShortcut::scOpen:
        entryCommands_->OpenInBrowser();
        break;
    case TShortcut::scSearch:
        view_->FocusSearch();
        break;
    case TShortcut::scLock:
        Lock();
        break;
    case TShortcut::scClose:
        Quit();
        break;
    }
    return true;
}
