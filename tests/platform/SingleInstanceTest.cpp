// One instance per user: a start with nobody listening listens itself; a later start hands its
// file to it and gets back what the window shows; a running instance that does not answer, a
// socket left behind by a crashed one, and requests that are not ours.
#include "platform/SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <mutex>

namespace {

// The running instance: its server lives in a thread of its own, as the window's would in its
// own process, so that a start in the test's thread can wait for its answer.
class TRunningInstance {
public:
    explicit TRunningInstance(const QString& name)
    {
        context_.moveToThread(&thread_);
        thread_.start();
        QMetaObject::invokeMethod(
            &context_,
            [this, name] {
                claim_ = ClaimInstance(name, QString(), 1000);
                if (claim_.Server) {
                    claim_.Server->OnRequest = [this](const QString& file) {
                        const std::lock_guard<std::mutex> lock(mutex_);
                        requests_.push_back(file);
                        if (!file.isEmpty()) {
                            shown_ = file;
                        }
                        return shown_;
                    };
                }
            },
            Qt::BlockingQueuedConnection);
    }
    ~TRunningInstance()
    {
        QMetaObject::invokeMethod(
            &context_, [this] { claim_.Server.reset(); }, Qt::BlockingQueuedConnection);
        thread_.quit();
        thread_.wait();
    }

    bool Listening() const { return claim_.Outcome == TInstanceOutcome::ioFirst && claim_.Server->Listening(); }
    QStringList Requests() const
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        return requests_;
    }

private:
    QThread thread_;
    QObject context_;
    TInstanceClaim claim_;
    mutable std::mutex mutex_;
    QStringList requests_;
    QString shown_ = "/home/alex/.local/share/Keyhollow/vault.khw";
};

class SingleInstanceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        name = folder.filePath("instance");
    }

    QTemporaryDir folder;
    QString name;
};

TEST_F(SingleInstanceTest, TheFirstListensAndALaterStartHandsItsFileOver)
{
    TRunningInstance first(name);
    ASSERT_TRUE(first.Listening());

    const TInstanceClaim withFile = ClaimInstance(name, "/media/stick/other vault.khw");
    EXPECT_EQ(withFile.Outcome, TInstanceOutcome::ioHandedOver);
    EXPECT_EQ(withFile.Server, nullptr);
    EXPECT_EQ(withFile.Answer, "/media/stick/other vault.khw");

    // Without a file the window only comes to the front and keeps what it shows.
    const TInstanceClaim plain = ClaimInstance(name, QString());
    EXPECT_EQ(plain.Outcome, TInstanceOutcome::ioHandedOver);
    EXPECT_EQ(plain.Answer, "/media/stick/other vault.khw");
    EXPECT_EQ(first.Requests(), QStringList({"/media/stick/other vault.khw", ""}));
}

TEST_F(SingleInstanceTest, TheSocketAndItsFolderAreTheUsersAlone)
{
    qputenv("XDG_RUNTIME_DIR", folder.path().toUtf8());
    const QString userName = InstanceSocketName();
    qunsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(userName, folder.filePath("Keyhollow/instance"));
    EXPECT_EQ(QFileInfo(folder.filePath("Keyhollow")).permissions() & 0x0077, 0);

    TRunningInstance first(userName);
    ASSERT_TRUE(first.Listening());
    // Neither group nor others may connect (QFileDevice's bits: 0x00X0 group, 0x000X others).
    EXPECT_EQ(QFileInfo(userName).permissions() & 0x0077, 0);
}

TEST_F(SingleInstanceTest, AnInstanceThatDoesNotAnswerIsReportedAndNotReplaced)
{
    // Accepts the connection (the system does, while the program is stuck) and never answers.
    QLocalServer stuck;
    ASSERT_TRUE(stuck.listen(name));
    const TInstanceClaim claim = ClaimInstance(name, "/tmp/a.khw", 300);
    EXPECT_EQ(claim.Outcome, TInstanceOutcome::ioNoAnswer);
    EXPECT_EQ(claim.Server, nullptr);
    EXPECT_TRUE(stuck.isListening());
}

TEST_F(SingleInstanceTest, ASocketLeftByACrashedInstanceIsTakenOver)
{
    // A socket file nobody listens on: bound, then its owner is gone.
    const int left = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(left, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(name);
    std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()));
    ASSERT_EQ(::bind(left, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ::close(left);
    ASSERT_TRUE(QFileInfo::exists(name));

    const TInstanceClaim claim = ClaimInstance(name, QString(), 1000);
    EXPECT_EQ(claim.Outcome, TInstanceOutcome::ioFirst);
    ASSERT_NE(claim.Server, nullptr);
    EXPECT_TRUE(claim.Server->Listening());
}

TEST_F(SingleInstanceTest, RequestsThatAreNotOursReachNobody)
{
    TRunningInstance first(name);
    ASSERT_TRUE(first.Listening());
    struct TCase {
        QByteArray Request;
        bool Answered;
    };
    const TCase cases[] = {
        {"delete everything\n", false},
        {"open relative/vault.khw\n", true},  // answered, but the file is dropped
        {QByteArray(20000, 'x'), false},
    };
    for (const TCase& request : cases) {
        QLocalSocket socket;
        socket.connectToServer(name);
        ASSERT_TRUE(socket.waitForConnected(1000));
        socket.write(request.Request);
        socket.flush();
        // The instance either answers one line or drops the connection.
        QByteArray answer;
        while (socket.state() == QLocalSocket::ConnectedState && !socket.canReadLine() &&
               socket.waitForReadyRead(2000)) {
        }
        answer = socket.readAll();
        EXPECT_EQ(answer.startsWith("shown "), request.Answered) << request.Request.left(30).toStdString();
    }
    EXPECT_EQ(first.Requests(), QStringList({""}));
}

}  // namespace
