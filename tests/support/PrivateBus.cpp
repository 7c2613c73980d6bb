/*
 * Gives tests a D-Bus daemon of their own with fake desktop services on it. TPrivateBus starts the
 * daemon and connects clients by the address it printed, so it has to outlive the work done on
 * those connections. TFakeDesktop claims the service names on one such connection, exports the
 * fake login manager there, and emits desktop signals through SendAndFlush, which waits until the
 * daemon has dealt with them.
 */
#include "PrivateBus.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>

#include <poll.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <atomic>
#include <csignal>

namespace {

const QStringList OwnedNames = {
    "org.freedesktop.ScreenSaver", "org.gnome.ScreenSaver",  "org.mate.ScreenSaver",
    "org.cinnamon.ScreenSaver",    "org.freedesktop.login1",
};

}  // namespace

TPrivateBus::TPrivateBus()
{
    daemon_.setProgram("dbus-daemon");
    // With --nofork the daemon stays the direct child of QProcess, so terminate and kill reach it;
    // the address goes to descriptor 1, standard output.
    daemon_.setArguments({"--session", "--nofork", "--print-address=1", "--nopidfile"});
    // Keeps warnings on standard error out of the line read as the address.
    daemon_.setProcessChannelMode(QProcess::SeparateChannels);
    // Ends with the test program, also when that crashes.
    daemon_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    daemon_.start();
    if (!daemon_.waitForStarted(5000)) {
        return;
    }
    // Output may arrive in pieces, so this waits for a complete line; it gives up when 5 seconds
    // pass without new data or the daemon ends.
    while (!daemon_.canReadLine() && daemon_.waitForReadyRead(5000)) {
    }
    address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
}

TPrivateBus::~TPrivateBus()
{
    if (daemon_.state() != QProcess::NotRunning) {
        daemon_.terminate();
        if (!daemon_.waitForFinished(3000)) {
            daemon_.kill();
            daemon_.waitForFinished(3000);
        }
    }
}

QDBusConnection TPrivateBus::Connect(const QString& name) const
{
    return QDBusConnection::connectToBus(address_, name);
}

// Login manager
// -------------

TFakeLogin::TFakeLogin() = default;

TFakeLogin::~TFakeLogin()
{
    if (writeEnd_ >= 0) {
        ::close(writeEnd_);
    }
}

// Only "auto" maps to the fake session; another id gets "/", a valid path that is not the
// session's.
QDBusObjectPath TFakeLogin::GetSession(const QString& id)
{
    return QDBusObjectPath(id == "auto" ? FakeSessionPath : "/");
}

QDBusUnixFileDescriptor TFakeLogin::Inhibit(const QString& what, const QString&, const QString&, const QString& mode)
{
    // Refused requests are counted too.
    ++inhibits_;
    if (what != "sleep" || mode != "delay") {
        return {};
    }
    int ends[2];
    if (::pipe(ends) != 0) {
        return {};
    }
    // Only the newest delay lock is tracked; the write end of an earlier one is dropped.
    if (writeEnd_ >= 0) {
        ::close(writeEnd_);
    }
    writeEnd_ = ends[1];
    // The original read end must be closed here, or this process would hold the pipe open and
    // DelayReleased would never see the client let go.
    QDBusUnixFileDescriptor readEnd(ends[0]);  // a copy of its own
    ::close(ends[0]);
    return readEnd;
}

bool TFakeLogin::DelayReleased() const
{
    if (writeEnd_ < 0) {
        return false;
    }
    // The write end of a pipe reports an error once no read end is open anywhere.
    pollfd watch{writeEnd_, POLLOUT, 0};
    // A zero timeout makes this a snapshot. While a reader exists, poll reports POLLOUT alone and
    // the result is false; after the last one closes, POLLERR makes it true.
    return ::poll(&watch, 1, 0) == 1 && (watch.revents & POLLERR) != 0;
}

// The desktop
// -----------

namespace {

// Qt returns the existing connection when a name is reused, so each desktop gets its own:
// "kh-fake-desktop-1", then "kh-fake-desktop-2".
QString UniqueConnectionName()
{
    static std::atomic<int> counter{0};
    return QStringLiteral("kh-fake-desktop-%1").arg(++counter);
}

}  // namespace

TFakeDesktop::TFakeDesktop(const TPrivateBus& bus) : connection_(bus.Connect(UniqueConnectionName()))
{
    for (const QString& name : OwnedNames) {
        connection_.registerService(name);
    }
    connection_.registerObject("/org/freedesktop/login1", &login_, QDBusConnection::ExportAllSlots);
}

TFakeDesktop::~TFakeDesktop()
{
    connection_.unregisterObject("/org/freedesktop/login1");
    for (const QString& name : OwnedNames) {
        connection_.unregisterService(name);
    }
    // Qt keeps a named connection in its own registry until it is disconnected by name.
    QDBusConnection::disconnectFromBus(connection_.name());
}

void TFakeDesktop::ScreenSaverActive(const QString& service, const QString& path, bool active)
{
    // The service name doubles as the interface name of the signal.
    SendAndFlush(connection_, path, service, "ActiveChanged", {active});
}

void TFakeDesktop::SessionLock(const QString& path)
{
    SendAndFlush(connection_, path, "org.freedesktop.login1.Session", "Lock", {});
}

void TFakeDesktop::PrepareForSleep(bool sleeping)
{
    SendAndFlush(connection_, "/org/freedesktop/login1", "org.freedesktop.login1.Manager", "PrepareForSleep",
                 {sleeping});
}

// On return the signal has left the daemon, but a Qt receiver in the calling thread still needs
// its event loop to run before its slot is called.
void SendAndFlush(QDBusConnection& connection, const QString& path, const QString& interface, const QString& name,
                  const QVariantList& arguments)
{
    QDBusMessage signal = QDBusMessage::createSignal(path, interface, name);
    signal.setArguments(arguments);
    connection.send(signal);
    // The daemon handles one sender's messages in order: once it has answered this call, it has
    // passed the signal on to everyone who listens.
    connection.call(QDBusMessage::createMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                   "org.freedesktop.DBus.Peer", "Ping"));
}
