// The entry sequence's gate: the cryptographic self-test that runs before any window exists.
#pragma once

#include "crypto/VaultCrypto.h"

#include <optional>
#include <string>

class QApplication;

// The text shown when check `label` failed: the label, a CR LF line break and the closing sentence.
std::string SelfTestFailureMessage(const std::string& label);

// Runs the self-test over `primitives`. Returns nothing when every check passed, otherwise the
// message for the user. An exception from a primitive is reported as a failure of the check that
// raised it, with the exception's message in brackets; nothing escapes.
std::optional<std::string> CheckPrimitivesBeforeStart(const TSelfTestPrimitives& primitives);

// Shows the start-up error in a modal box with the error icon and a single OK button.
void ShowStartUpError(const std::string& message);

// Steps after the application object exists: the self-test, then either the error box (result 1)
// or the main window and the message loop (result 0 once the window has closed).
int RunEntrySequence(QApplication& app, const TSelfTestPrimitives& primitives);
