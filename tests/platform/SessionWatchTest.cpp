// The session watch against a private bus with fake desktop services: each signal that means the
// user left (a screen saver turning active, the session locked, the machine going to sleep) is
// reported once; look-alikes (inactive, another session, waking up, a sender that does not own the
// service's name) are not; and with no bus at all nothing fails.
#include "PrivateBus.h"

#include "platform/SessionWatch.h"

#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace {

struct TSignalCase {
    const char* Name;
    std::function<void(TFakeDesktop& desktop, QDBusConnection& stranger)> Emit;
    std::optional<TSessionEvent> Expected;
};

void PrintTo(const TSignalCase& signalCase, std::ostream* out)
{
    *out << signalCase.Name;
}

const TSignalCase SignalCases[] = {
    {"freedesktop screen saver active",
     [](TFakeDesktop& d, QDBusConnection&) {
         d.ScreenSaverActive("org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver", true);
     },
     TSessionEvent::seScreenLocked},
    {"KDE screen saver active",
     [](TFakeDesktop& d, QDBusConnection&) {
         d.ScreenSaverActive("org.freedesktop.ScreenSaver", "/ScreenSaver", true);
     },
     TSessionEvent::seScreenLocked},
    {"MATE screen saver active",
     [](TFakeDesktop& d, QDBusConnection&) {
         d.ScreenSaverActive("org.mate.ScreenSaver", "/org/mate/ScreenSaver", true);
     },
     TSessionEvent::seScreenLocked},
    {"screen saver inactive",
     [](TFakeDesktop& d, QDBusConnection&) {
         d.ScreenSaverActive("org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver", false);
     },
     std::nullopt},
    {"this session locked", [](TFakeDesktop& d, QDBusConnection&) { d.SessionLock(); }, TSessionEvent::seScreenLocked},
    {"another session locked",
     [](TFakeDesktop& d, QDBusConnection&) { d.SessionLock("/org/freedesktop/login1/session/_32"); }, std::nullopt},
    {"going to sleep", [](TFakeDesktop& d, QDBusConnection&) { d.PrepareForSleep(true); }, TSessionEvent::seSleeping},
    {"waking up", [](TFakeDesktop& d, QDBusConnection&) { d.PrepareForSleep(false); }, std::nullopt},
    {"a stranger's screen saver signal",
     [](TFakeDesktop&, QDBusConnection& stranger) {
         SendAndFlush(stranger, "/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver", "ActiveChanged", {true});
     },
     std::nullopt},
    {"a stranger's sleep signal",
     [](TFakeDesktop&, QDBusConnection& stranger) {
         SendAndFlush(stranger, "/org/freedesktop/login1", "org.freedesktop.login1.Manager", "PrepareForSleep", {true});
     },
     std::nullopt},
};

class SessionWatchTest : public ::testing::TestWithParam<TSignalCase> {
protected:
    static void SetUpTestSuite() { bus = new TPrivateBus; }
    static void TearDownTestSuite()
    {
        delete bus;
        bus = nullptr;
    }

    void SetUp() override
    {
        // Not skipped: the daemon is one of the project's dependencies (scripts/install-deps.sh).
        ASSERT_FALSE(bus->Address().isEmpty()) << "dbus-daemon could not be started";
        desktop = std::make_unique<TFakeDesktop>(*bus);
        const QString name = QString("kh-watch-%1").arg(++connections);
        // Two connections, as a session and a system bus are.
        watch = std::make_unique<TSessionWatch>(bus->Connect(name + "-session"), bus->Connect(name + "-system"));
        QObject::connect(watch.get(), &TSessionWatch::SessionLeaving,
                         [this](TSessionEvent event) { events.push_back(event); });
        ASSERT_TRUE(QTest::qWaitFor([this] { return watch->SessionPath() == FakeSessionPath; }, 5000));
        ASSERT_TRUE(QTest::qWaitFor([this] { return watch->HoldsSleepDelay(); }, 5000));
    }

    void TearDown() override
    {
        const QString name = QString("kh-watch-%1").arg(connections);
        watch.reset();
        desktop.reset();
        QDBusConnection::disconnectFromBus(name + "-session");
        QDBusConnection::disconnectFromBus(name + "-system");
    }

    // A signal every watch reports, sent after the one under test: once it has come, anything
    // sent before it has come too.
    void Sentinel() { desktop->ScreenSaverActive("org.gnome.ScreenSaver", "/org/gnome/ScreenSaver", true); }

    static inline TPrivateBus* bus = nullptr;
    static inline int connections = 0;
    std::unique_ptr<TFakeDesktop> desktop;
    std::unique_ptr<TSessionWatch> watch;
    std::vector<TSessionEvent> events;
};

TEST_P(SessionWatchTest, ReportsOnlyWhatMeansTheUserLeft)
{
    QDBusConnection stranger = bus->Connect(QString("kh-stranger-%1").arg(connections));
    GetParam().Emit(*desktop, stranger);
    Sentinel();
    std::vector<TSessionEvent> expected;
    if (GetParam().Expected) {
        expected.push_back(*GetParam().Expected);
    }
    expected.push_back(TSessionEvent::seScreenLocked);
    EXPECT_TRUE(QTest::qWaitFor([&] { return events.size() >= expected.size(); }, 5000));
    EXPECT_EQ(events, expected);
    QDBusConnection::disconnectFromBus(stranger.name());
}

INSTANTIATE_TEST_SUITE_P(Signals, SessionWatchTest, ::testing::ValuesIn(SignalCases));

using SleepDelayTest = SessionWatchTest;

TEST_F(SleepDelayTest, TheMachineMaySleepOnceReportedAndTheDelayIsTakenAgainOnWaking)
{
    EXPECT_FALSE(desktop->Login().DelayReleased());
    desktop->PrepareForSleep(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !events.empty(); }, 5000));
    // Held while the receivers lock; let go a moment later, without the machine waiting longer.
    EXPECT_TRUE(QTest::qWaitFor([&] { return desktop->Login().DelayReleased(); }, 5000));
    EXPECT_FALSE(watch->HoldsSleepDelay());

    const int inhibits = desktop->Login().Inhibits();
    desktop->PrepareForSleep(false);
    EXPECT_TRUE(QTest::qWaitFor([&] { return watch->HoldsSleepDelay(); }, 5000));
    EXPECT_EQ(desktop->Login().Inhibits(), inhibits + 1);
    EXPECT_FALSE(desktop->Login().DelayReleased());
}

TEST(SessionWatchWithoutBus, NothingFailsAndNothingIsReported)
{
    // No daemon listens there: neither connection is made.
    const QString nowhere = "unix:path=/nonexistent/keyhollow-no-bus";
    TSessionWatch watch(QDBusConnection::connectToBus(nowhere, "kh-none-session"),
                        QDBusConnection::connectToBus(nowhere, "kh-none-system"));
    int reported = 0;
    QObject::connect(&watch, &TSessionWatch::SessionLeaving, [&reported] { ++reported; });
    QTest::qWait(100);
    EXPECT_EQ(reported, 0);
    EXPECT_TRUE(watch.SessionPath().isEmpty());
    EXPECT_FALSE(watch.HoldsSleepDelay());

    // The user's own buses, which the tests' environment points nowhere.
    TSessionWatch defaults;
    EXPECT_FALSE(defaults.HoldsSleepDelay());
    QDBusConnection::disconnectFromBus("kh-none-session");
    QDBusConnection::disconnectFromBus("kh-none-system");
}

}  // namespace
