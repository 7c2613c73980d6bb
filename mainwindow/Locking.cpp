// Locking the vault: by hand (the lock button, Ctrl+L, "Open or create another vault..."), after
// five minutes without keyboard or mouse input, and when the window is minimised.
#include "mainwindow/MainForm.h"

#include "controls/EntryHeader.h"
#include "controls/EntryList.h"
#include "controls/FieldCard.h"
#include "theme/Theme.h"

#include <QApplication>
#include <QEvent>
#include <QMenu>
#include <QPointer>
#include <QTimer>

namespace {

bool IsUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
        return true;
    default:
        return false;
    }
}

// Sees every event of the application before its receiver and restarts the auto-lock timer on
// each keyboard or mouse input, so a full period begins anew. It never consumes an event. The
// timer is watched through a guarded pointer because the filter may outlive it while the window
// is being torn down.
class TUserInputWatch : public QObject {
public:
    TUserInputWatch(QTimer* timer, QObject* parent) : QObject(parent), timer_(timer) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (timer_ != nullptr && timer_->isActive() && IsUserInput(event->type())) {
            timer_->start();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QPointer<QTimer> timer_;
};

}  // namespace

void TMainForm::InstallAutoLock()
{
    // Exactly five minutes: a coarse timer may fire up to 5 % early.
    autoLockTimer_->setTimerType(Qt::PreciseTimer);
    connect(autoLockTimer_, &QTimer::timeout, this, [this] { AutoLockTimeout(); });
    // Installed after the window's own filter, so it sees every input first.
    qApp->installEventFilter(new TUserInputWatch(autoLockTimer_, this));
}

void TMainForm::Lock()
{
    if (!vault.IsOpen()) {
        return;
    }
    ClearClipboard();
    settingsMenu_->hide();
    categoryMenu_->hide();
    entryList_->SetEntries({}, nullptr);
    // The details pane keeps copies of the last entry's fields; none may outlive the vault.
    usernameCard_->SetValue("");
    passwordCard_->SetValue("");
    websiteCard_->SetValue("");
    notesCard_->SetValue("");
    entryHeader_->SetEntry(QString(), QString(), QString(), 0, NoColor);
    vault.Close();
    ShowLockScreen();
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

void TMainForm::AutoLockTimeout()
{
    if (!vault.IsOpen()) {
        autoLockTimer_->stop();
        return;
    }
    if (IsActiveForLocking()) {
        Lock();
    } else {
        autoLockTimer_->start();
    }
}

void TMainForm::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMinimized) != 0 && vault.IsOpen() &&
        IsActiveForLocking()) {
        Lock();
    }
}
