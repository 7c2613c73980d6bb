// One running Keyhollow per user. The first start listens on a local socket in the user's runtime
// folder (a folder only the user may enter, the socket itself also only the user's); a later start
// finds it there, hands over the vault file it was given, reads the answer and ends. A local
// socket needs no session bus, so this works under a bare X server and in CI as well; on Windows
// Qt makes it a named pipe.
//
// The exchange is one line each way, UTF-8: the request "show" or "open " followed by the
// percent-encoded absolute path of a vault file; the answer "shown " followed by the
// percent-encoded path the window offers now.
#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QLocalServer;
class QLocalSocket;

// How long a later start waits for the running one to answer, in ms.
inline constexpr int InstanceAnswerTimeout = 5000;

// The socket's name: a full path in the runtime folder ($XDG_RUNTIME_DIR/Keyhollow/instance on
// Linux), whose folder is created (0700) when missing; a per-user pipe name on Windows.
QString InstanceSocketName();

// The listening side, in the running instance.
class TInstanceServer : public QObject {
    Q_OBJECT

public:
    // Listens on `name` (a stale socket left by a crashed instance is replaced).
    TInstanceServer(const QString& name, QObject* parent = nullptr);
    ~TInstanceServer() override;

    bool Listening() const;
    const QString& Error() const { return error_; }

    // A request: the file to offer (an absolute path), empty for none. Returns the path the window
    // offers after handling it.
    std::function<QString(const QString& file)> OnRequest;

private:
    void Serve(QLocalSocket* socket);

    QLocalServer* server_;
    QString error_;
};

// What a start finds.
enum class TInstanceOutcome {
    ioFirst,       // no other instance: this one now listens (Server is set)
    ioHandedOver,  // the running instance took the request (Answer is the file it offers)
    ioNoAnswer,    // an instance is there but did not answer in time
};

struct TInstanceClaim {
    TInstanceOutcome Outcome = TInstanceOutcome::ioFirst;
    std::unique_ptr<TInstanceServer> Server;
    QString Answer;
};

// Hands `file` (empty: none) to the instance listening on `name`, or, when none does, listens
// there itself. A lock file beside the socket keeps two starts at the same moment from both
// listening.
TInstanceClaim ClaimInstance(const QString& name, const QString& file, int timeout = InstanceAnswerTimeout);
