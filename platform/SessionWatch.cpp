#include "platform/SessionWatch.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

#include <QTimer>

#include <array>

namespace {

// The screen savers, each on the session bus under its own name and interface, all with a signal
// ActiveChanged(bool). KDE provides the freedesktop.org one (at /ScreenSaver and at
// /org/freedesktop/ScreenSaver), so every path of the service is watched.
struct TScreenSaver {
    const char* Service;
    const char* Interface;
};
constexpr std::array<TScreenSaver, 4> ScreenSavers = {{
    {"org.freedesktop.ScreenSaver", "org.freedesktop.ScreenSaver"},
    {"org.gnome.ScreenSaver", "org.gnome.ScreenSaver"},
    {"org.mate.ScreenSaver", "org.mate.ScreenSaver"},
    {"org.cinnamon.ScreenSaver", "org.cinnamon.ScreenSaver"},
}};

// How long the sleep delay is held after the event was raised, in ms.
constexpr int SleepDelayHold = 250;

const QString Login1Service = QStringLiteral("org.freedesktop.login1");
const QString Login1Path = QStringLiteral("/org/freedesktop/login1");
const QString Login1Manager = QStringLiteral("org.freedesktop.login1.Manager");
const QString Login1Session = QStringLiteral("org.freedesktop.login1.Session");

}  // namespace

TSessionWatch::TSessionWatch(QObject* parent)
    : TSessionWatch(QDBusConnection::sessionBus(), QDBusConnection::systemBus(), parent)
{
}

TSessionWatch::TSessionWatch(const QDBusConnection& sessionBus, const QDBusConnection& systemBus, QObject* parent)
    : QObject(parent), sessionBus_(sessionBus), systemBus_(systemBus)
{
    Watch();
}

TSessionWatch::~TSessionWatch() = default;

void TSessionWatch::Watch()
{
    if (sessionBus_.isConnected()) {
        for (const TScreenSaver& saver : ScreenSavers) {
            sessionBus_.connect(QLatin1String(saver.Service), QString(), QLatin1String(saver.Interface),
                                QStringLiteral("ActiveChanged"), this, SLOT(OnScreenSaverActive(bool)));
        }
    }
    if (systemBus_.isConnected()) {
        systemBus_.connect(Login1Service, Login1Path, Login1Manager, QStringLiteral("PrepareForSleep"), this,
                           SLOT(OnPrepareForSleep(bool)));
        FindSession();
        TakeSleepDelay();
    }
}

void TSessionWatch::FindSession()
{
    // "auto": the caller's own session, or, for a program started outside one (by the user's
    // service manager), the user's graphical session. Asked without waiting, so that a login
    // manager that is slow to answer never holds up the window.
    QDBusMessage call =
        QDBusMessage::createMethodCall(Login1Service, Login1Path, Login1Manager, QStringLiteral("GetSession"));
    call << QStringLiteral("auto");
    auto* watcher = new QDBusPendingCallWatcher(systemBus_.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* finished) {
        finished->deleteLater();
        const QDBusPendingReply<QDBusObjectPath> reply = *finished;
        if (reply.isError() || reply.value().path().isEmpty()) {
            return;
        }
        sessionPath_ = reply.value().path();
        systemBus_.connect(Login1Service, sessionPath_, Login1Session, QStringLiteral("Lock"), this,
                           SLOT(OnSessionLock()));
    });
}

void TSessionWatch::TakeSleepDelay()
{
    QDBusMessage call =
        QDBusMessage::createMethodCall(Login1Service, Login1Path, Login1Manager, QStringLiteral("Inhibit"));
    call << QStringLiteral("sleep") << QStringLiteral("Keyhollow") << QStringLiteral("Locking the vault")
         << QStringLiteral("delay");
    auto* watcher = new QDBusPendingCallWatcher(systemBus_.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* finished) {
        finished->deleteLater();
        const QDBusPendingReply<QDBusUnixFileDescriptor> reply = *finished;
        if (!reply.isError() && reply.value().isValid()) {
            sleepDelay_ = reply.value();
        }
    });
}

void TSessionWatch::OnScreenSaverActive(bool active)
{
    if (active) {
        emit SessionLeaving(TSessionEvent::seScreenLocked);
    }
}

void TSessionWatch::OnSessionLock()
{
    emit SessionLeaving(TSessionEvent::seScreenLocked);
}

void TSessionWatch::OnPrepareForSleep(bool sleeping)
{
    if (sleeping) {
        emit SessionLeaving(TSessionEvent::seSleeping);
        // The receivers have locked, or queued the lock behind a dialog they closed: a moment
        // later the machine may sleep. Closing the descriptor ends the delay (the login manager
        // also ends it by itself after its own maximum).
        QTimer::singleShot(SleepDelayHold, this, [this] { sleepDelay_ = QDBusUnixFileDescriptor(); });
    } else {
        // Awake again: hold a delay for the next suspend.
        TakeSleepDelay();
    }
}
