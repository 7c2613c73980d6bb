// TAutoLock: when the vault locks by itself. An idle timer, restarted by every keyboard or mouse
// input anywhere in the program, expires after a full period without input; other triggers (the
// window minimised) come in through Request. Either way the vault locks only when MayLockNow
// allows it (no dialog of the program open): an idle expiry is then put off by a full period,
// any other trigger is dropped.
#pragma once

#include <QObject>

#include <functional>

class QTimer;

inline constexpr int AutoLockInterval = 300000;  // ms, 5 minutes

// Why the vault is about to lock by itself.
enum class TLockTrigger { ltIdle, ltMinimised };

class TAutoLock : public QObject {
    Q_OBJECT

public:
    // Watches the input of the whole application from now on; the timer runs once Start is called.
    explicit TAutoLock(QObject* parent, int interval = AutoLockInterval);

    // Whether locking now is allowed; locking is always allowed while this is empty.
    std::function<bool()> MayLockNow;
    // Locks the vault.
    std::function<void(TLockTrigger)> OnLock;

    // The idle timer runs only while a vault is open.
    void Start();
    void Stop();
    bool Running() const;
    // The idle timer's expiry (tests call it in place of waiting five minutes).
    void Timeout();
    // Any other trigger: locks at once when allowed. Returns whether it locked.
    bool Request(TLockTrigger trigger);

    QTimer* Timer() const { return timer_; }

private:
    QTimer* timer_;
};
