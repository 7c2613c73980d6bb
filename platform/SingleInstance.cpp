#include "platform/SingleInstance.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QUrl>

namespace {

const QByteArray ShowRequest = "show";
const QByteArray OpenRequest = "open ";
const QByteArray ShownAnswer = "shown ";
// A line longer than this is no request of ours: the connection is dropped.
constexpr qsizetype MaxLine = 16 * 1024;

QByteArray Encode(const QString& path)
{
    return QUrl::toPercentEncoding(path, "/");
}

QString Decode(const QByteArray& text)
{
    return QUrl::fromPercentEncoding(text);
}

// The line read so far up to its line break; empty while it is incomplete.
QByteArray TakeLine(QLocalSocket& socket)
{
    if (!socket.canReadLine()) {
        return {};
    }
    QByteArray line = socket.readLine(MaxLine);
    if (line.endsWith('\n')) {
        line.chop(1);
    }
    return line;
}

}  // namespace

QString InstanceSocketName()
{
#ifdef Q_OS_WIN
    return QStringLiteral("Keyhollow-instance-") + qEnvironmentVariable("USERNAME");
#else
    // Qt makes the runtime folder the user's alone (0700), or refuses one that is not.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) + "/Keyhollow";
    QDir().mkpath(folder);
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return folder + "/instance";
#endif
}

// The server
// ----------

TInstanceServer::TInstanceServer(const QString& name, QObject* parent)
    : QObject(parent), server_(new QLocalServer(this))
{
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(name)) {
        // A socket file nobody listens on any more (the last instance crashed).
        QLocalServer::removeServer(name);
        if (!server_->listen(name)) {
            error_ = server_->errorString();
        }
    }
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server_->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] { Serve(socket); });
            Serve(socket);
        }
    });
}

TInstanceServer::~TInstanceServer() = default;

bool TInstanceServer::Listening() const
{
    return server_->isListening();
}

void TInstanceServer::Serve(QLocalSocket* socket)
{
    if (!socket->canReadLine()) {
        if (socket->bytesAvailable() > MaxLine) {
            socket->abort();
        }
        return;
    }
    const QByteArray line = TakeLine(*socket);
    QString file;
    if (line.startsWith(OpenRequest)) {
        file = QDir::cleanPath(Decode(line.mid(OpenRequest.size())));
        if (!QFileInfo(file).isAbsolute()) {
            file.clear();
        }
    } else if (line != ShowRequest) {
        socket->abort();
        return;
    }
    const QString shown = OnRequest ? OnRequest(file) : QString();
    socket->write(ShownAnswer + Encode(shown) + '\n');
    socket->disconnectFromServer();
}

// A start
// -------

namespace {

// The answer of the instance on `name`: nullopt-like outcomes as TInstanceOutcome.
TInstanceOutcome AskRunning(const QString& name, const QString& file, int timeout, QString& answer)
{
    QLocalSocket socket;
    socket.connectToServer(name);
    const QDeadlineTimer deadline(timeout);
    if (!socket.waitForConnected(int(deadline.remainingTime()))) {
        // Nobody listens (no socket, or one left by a crashed instance).
        return TInstanceOutcome::ioFirst;
    }
    const QByteArray request = file.isEmpty() ? ShowRequest : OpenRequest + Encode(file);
    socket.write(request + '\n');
    socket.flush();
    while (!socket.canReadLine()) {
        if (deadline.hasExpired() || !socket.waitForReadyRead(int(deadline.remainingTime()))) {
            if (socket.canReadLine()) {
                break;
            }
            return TInstanceOutcome::ioNoAnswer;
        }
    }
    const QByteArray line = TakeLine(socket);
    if (!line.startsWith(ShownAnswer)) {
        return TInstanceOutcome::ioNoAnswer;
    }
    answer = Decode(line.mid(ShownAnswer.size()));
    return TInstanceOutcome::ioHandedOver;
}

}  // namespace

TInstanceClaim ClaimInstance(const QString& name, const QString& file, int timeout)
{
    TInstanceClaim claim;
    // Between asking and listening no other start may do the same. A start that cannot get the
    // lock in time goes on without it.
    std::unique_ptr<QLockFile> lock;
    if (QFileInfo(name).isAbsolute()) {
        lock = std::make_unique<QLockFile>(name + ".lock");
        lock->tryLock(timeout);
    }
    claim.Outcome = AskRunning(name, file, timeout, claim.Answer);
    if (claim.Outcome == TInstanceOutcome::ioFirst) {
        claim.Server = std::make_unique<TInstanceServer>(name);
    }
    return claim;
}
