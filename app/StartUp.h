// The entry sequence's gate: the cryptographic self-test that runs before any window exists.
#pragma once

#include "crypto/VaultCrypto.h"

#include <QString>

#include <optional>
#include <string>

class QApplication;
class TInstanceServer;
struct TCommandLine;

// The text shown when check `label` failed: the label, a CR LF line break and the closing sentence.
std::string SelfTestFailureMessage(const std::string& label);

// Runs the self-test over `primitives`. Returns nothing when every check passed, otherwise the
// message for the user. An exception from a primitive is reported as a failure of the check that
// raised it, with the exception's message in brackets; nothing escapes.
std::optional<std::string> CheckPrimitivesBeforeStart(const TSelfTestPrimitives& primitives);

// Shows the start-up error in a modal box with the error icon and a single OK button.
void ShowStartUpError(const std::string& message);

// Steps after the application object exists: the self-test, then either the error box (result 1)
// or the main window and the message loop (result 0 once the window has closed). With a vault
// file the lock screen offers it; with a server, later starts hand their requests to the window.
int RunEntrySequence(QApplication& app, const TSelfTestPrimitives& primitives, const QString& vaultFile = QString(),
                     TInstanceServer* server = nullptr);

// The vault file of the command line as an absolute path (the first one given); empty for none.
QString VaultFileArgument(const TCommandLine& commandLine);

// What a start prints after handing its request to the running instance.
std::string HandedOverText(const QString& shownFile);
// The message box of a start whose running instance does not answer.
std::string NoAnswerMessage();

// One instance per user: hands the request to a running instance (result 0) or reports one that
// does not answer (result 1); otherwise this start listens from now on and runs the entry sequence.
int RunFirstOrHandOver(QApplication& app, const TCommandLine& commandLine, const TSelfTestPrimitives& primitives);
