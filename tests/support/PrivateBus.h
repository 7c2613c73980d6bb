// A D-Bus daemon of the test's own (dbus-daemon --session), and fake desktop services on it: the
// screen savers and the login manager, which emit their signals when the test says so. The tests
// point both the session and the system bus at the one private daemon.
#pragma once

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QObject>
#include <QProcess>
#include <QString>

#include <memory>
#include <vector>

class TPrivateBus {
public:
    // Starts the daemon; Address() is empty when it could not be started.
    TPrivateBus();
    ~TPrivateBus();
    TPrivateBus(const TPrivateBus&) = delete;
    TPrivateBus& operator=(const TPrivateBus&) = delete;

    const QString& Address() const { return address_; }
    // A new connection of its own to the daemon.
    QDBusConnection Connect(const QString& name) const;

private:
    QProcess daemon_;
    QString address_;
};

// The login manager's Manager object: GetSession("auto") names the fake session, Inhibit hands out
// the read end of a pipe whose write end the fake keeps, so a test can see when it is closed.
class TFakeLogin : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")

public:
    TFakeLogin();
    ~TFakeLogin() override;

    // Whether every copy of the last handed-out inhibitor descriptor is closed.
    bool DelayReleased() const;
    int Inhibits() const { return inhibits_; }

public slots:
    QDBusObjectPath GetSession(const QString& id);
    QDBusUnixFileDescriptor Inhibit(const QString& what, const QString& who, const QString& why, const QString& mode);

private:
    int writeEnd_ = -1;
    int inhibits_ = 0;
};

inline const char* const FakeSessionPath = "/org/freedesktop/login1/session/_31";

// The services of a desktop session on one connection: it owns the names of the screen savers and
// of the login manager and emits their signals.
class TFakeDesktop {
public:
    explicit TFakeDesktop(const TPrivateBus& bus);
    ~TFakeDesktop();

    TFakeLogin& Login() { return login_; }
    QDBusConnection& Connection() { return connection_; }

    // org.freedesktop.ScreenSaver's ActiveChanged at /org/freedesktop/ScreenSaver (GNOME's and
    // the others' at their own paths; KDE's at /ScreenSaver).
    void ScreenSaverActive(const QString& service, const QString& path, bool active);
    // org.freedesktop.login1.Session.Lock at the path.
    void SessionLock(const QString& path = FakeSessionPath);
    // org.freedesktop.login1.Manager.PrepareForSleep.
    void PrepareForSleep(bool sleeping);

private:
    QDBusConnection connection_;
    TFakeLogin login_;
};

// Sends a signal from `connection` and waits until the daemon has passed it on.
void SendAndFlush(QDBusConnection& connection, const QString& path, const QString& interface, const QString& name,
                  const QVariantList& arguments);
