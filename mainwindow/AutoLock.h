// TAutoLock: when the vault locks by itself. An idle timer, restarted by every keyboard or mouse
// input anywhere in the program, expires after a full period without input; other triggers (the
// window minimised, the screen locked, the machine going to sleep) come in through Request. The
// vault locks only when MayLockNow allows it (no dialog of the program open): an idle expiry is
// then put off by a full period and minimising is dropped; a screen lock or sleep closes the
// dialogs (as cancelled, through CloseDialogs) and locks as soon as they are gone.
#pragma once

#include <QObject>

#include <functional>

class QTimer;

inline constexpr int AutoLockInterval = 300000;  // ms, 5 minutes

// Why the vault is about to lock by itself.
enum class TLockTrigger { ltIdle, ltMinimised, ltSessionLock, ltSleep };

class TAutoLock : public QObject {
    Q_OBJECT

public:
    // Watches the input of the whole application from now on; the timer runs once Start is called.
    explicit TAutoLock(QObject* parent, int interval = AutoLockInterval);

    // Whether locking now is allowed; locking is always allowed while this is empty.
    std::function<bool()> MayLockNow;
    // Locks the vault.
    std::function<void(TLockTrigger)> OnLock;
    // Closes every dialog of the program as if cancelled.
    std::function<void()> CloseDialogs;

    // The idle timer runs only while a vault is open.
    void Start();
    void Stop();
    bool Running() const;
    // The idle period in ms; a running timer starts it anew.
    void SetInterval(int interval);
    // The idle timer's expiry (tests call it in place of waiting five minutes).
    void Timeout();
    // Any other trigger: locks at once when allowed. Returns whether it locked now. A screen lock
    // or sleep that is not allowed now is kept until the closed dialogs are gone.
    bool Request(TLockTrigger trigger);
    // A screen lock or sleep waits for the dialogs to go.
    bool Pending() const;

    QTimer* Timer() const { return timer_; }

private:
    void RetryPending();

    QTimer* timer_;
    QTimer* retry_;
    TLockTrigger pendingTrigger_ = TLockTrigger::ltSessionLock;
    int retriesLeft_ = 0;
    int baseLoopLevel_ = 0;  // the event loop level of the window while no dialog is open
};
