// TSessionWatch: tells when the desktop session is about to leave the user's hands, so that the
// vault can lock first. It listens on D-Bus for the screen savers of the desktops (the
// freedesktop.org one, which KDE provides, and GNOME's, MATE's and Cinnamon's own) turning active,
// for the login manager's Lock signal to this session, and for its PrepareForSleep(true) before the
// machine suspends or hibernates. Before a suspend it holds the login manager's "delay" inhibitor,
// so the vault is locked before the machine sleeps, and lets go once it has reported.
//
// A bus or a service that is missing (no session bus, no login manager, as under a bare X server)
// is no error: those signals simply never come.
#pragma once

#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>
#include <QObject>
#include <QString>

// What happened in the session.
enum class TSessionEvent {
    seScreenLocked,  // a screen saver became active, or the login manager locked the session
    seSleeping,      // the machine is about to suspend or hibernate
};

class TSessionWatch : public QObject {
    Q_OBJECT

public:
    // Watches the user's session bus and the system bus.
    explicit TSessionWatch(QObject* parent = nullptr);
    // Watches the given connections (tests give private buses, or unconnected ones).
    TSessionWatch(const QDBusConnection& sessionBus, const QDBusConnection& systemBus, QObject* parent = nullptr);
    ~TSessionWatch() override;

    // The login manager's object path of this session; empty until it is known (or without one).
    const QString& SessionPath() const { return sessionPath_; }
    // Whether the sleep delay inhibitor is held now.
    bool HoldsSleepDelay() const { return sleepDelay_.isValid(); }

signals:
    // Raised once for each event; receivers lock at once (a direct connection runs before a held
    // sleep delay is let go).
    void SessionLeaving(TSessionEvent event);

private slots:
    void OnScreenSaverActive(bool active);
    void OnSessionLock();
    void OnPrepareForSleep(bool sleeping);

private:
    void Watch();
    void FindSession();
    void TakeSleepDelay();

    QDBusConnection sessionBus_;
    QDBusConnection systemBus_;
    QString sessionPath_;
    QDBusUnixFileDescriptor sleepDelay_;
};
