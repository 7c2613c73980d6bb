#include "mainwindow/AutoLock.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QThread>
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

// Sees every event of the application before its receiver and restarts the idle timer on each
// keyboard or mouse input, so a full period begins anew. It never consumes an event. The timer
// is watched through a guarded pointer because the filter may outlive it during tear-down.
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

// A screen lock or sleep over a dialog: how often and how many times the lock is tried again
// once the dialogs were told to close (their functions return on the way).
constexpr int RetryInterval = 50;  // ms
constexpr int RetryCount = 100;

bool LocksOverDialogs(TLockTrigger trigger)
{
    return trigger == TLockTrigger::ltSessionLock || trigger == TLockTrigger::ltSleep;
}

}  // namespace

TAutoLock::TAutoLock(QObject* parent, int interval)
    : QObject(parent), timer_(new QTimer(this)), retry_(new QTimer(this))
{
    retry_->setInterval(RetryInterval);
    retry_->setSingleShot(true);
    connect(retry_, &QTimer::timeout, this, [this] { RetryPending(); });
    timer_->setInterval(interval);
    // Exactly the period: a coarse timer may fire up to 5 % early.
    timer_->setTimerType(Qt::PreciseTimer);
    connect(timer_, &QTimer::timeout, this, [this] { Timeout(); });
    QCoreApplication::instance()->installEventFilter(new TUserInputWatch(timer_, this));
}

void TAutoLock::Start()
{
    baseLoopLevel_ = QThread::currentThread()->loopLevel();
    timer_->start();
}

void TAutoLock::Stop()
{
    timer_->stop();
}

bool TAutoLock::Running() const
{
    return timer_->isActive();
}

void TAutoLock::SetInterval(int interval)
{
    timer_->setInterval(interval);
}

void TAutoLock::Timeout()
{
    if (!MayLockNow || MayLockNow()) {
        timer_->stop();
        if (OnLock) {
            OnLock(TLockTrigger::ltIdle);
        }
    } else {
        timer_->start();
    }
}

bool TAutoLock::Request(TLockTrigger trigger)
{
    if (MayLockNow && !MayLockNow()) {
        if (LocksOverDialogs(trigger) && CloseDialogs) {
            // Locked only after the dialogs' functions have returned, never under them.
            CloseDialogs();
            pendingTrigger_ = trigger;
            retriesLeft_ = RetryCount;
            retry_->start();
        }
        return false;
    }
    retry_->stop();
    if (OnLock) {
        OnLock(trigger);
    }
    return true;
}

bool TAutoLock::Pending() const
{
    return retry_->isActive();
}

void TAutoLock::RetryPending()
{
    // A closed dialog is hidden at once, but its event loop ends only when the loop gets back to
    // it: the lock waits until the loops of the dialogs have ended (and, should it wait in vain,
    // locks when the retries run out).
    const bool loopsEnded = QThread::currentThread()->loopLevel() <= baseLoopLevel_ || retriesLeft_ <= 1;
    if ((!MayLockNow || MayLockNow()) && loopsEnded) {
        if (OnLock) {
            OnLock(pendingTrigger_);
        }
        return;
    }
    if (--retriesLeft_ > 0) {
        if (CloseDialogs) {
            CloseDialogs();
        }
        retry_->start();
    }
}
