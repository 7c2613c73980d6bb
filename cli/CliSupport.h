// The command-line tool's building blocks that need no terminal and no vault file: exit codes,
// the error that carries one, JSON text, terminal-safe text, title matching and the search for
// the vault the window used last. No Qt.
#pragma once

#include "VaultStore.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// Exit codes
// ----------

enum class TExitCode : int {
    ecOk = 0,
    ecError = 1,          // anything that went wrong and is none of the below
    ecUsage = 2,          // an unknown command or option, a missing or surplus argument
    ecWrongPassword = 3,  // the master password does not open the vault (or the file was altered)
    ecNotFound = 4,       // no entry matches the title
    ecAmbiguous = 5       // several entries match the title
};

// A failure with the message for the user and the code the tool exits with.
class ECliError : public std::runtime_error {
public:
    ECliError(TExitCode code, const std::string& message) : std::runtime_error(message), code_(code) {}
    TExitCode Code() const noexcept { return code_; }

private:
    TExitCode code_;
};

// Text output
// -----------

// Appends the text as a JSON string in quotes: '"', '\\' and control characters escaped, bytes that
// are not valid UTF-8 replaced by U+FFFD, so that the output is always valid JSON.
void AppendJsonString(TSecretString& out, std::string_view text);

// The text made safe for a terminal: every control character (escape, DEL, the C1 controls, and
// tab and line breaks unless `keepLineBreaks` keeps LF) becomes a space and bytes that are not
// valid UTF-8 become U+FFFD, so that a field cannot move the cursor, change colours or break a
// line into two records.
TSecretString TerminalSafe(std::string_view text, bool keepLineBreaks = false);

// A Modified value as the local date and time "yyyy-mm-dd hh:mm" (`withT`: "yyyy-mm-ddThh:mm:ss");
// empty for 0 and for values that are no date between the years 1 and 9999.
std::string FormatModified(double modified, bool withT = false);

// The number of characters (Unicode code points) of a UTF-8 text.
std::size_t CodePointCount(std::string_view text) noexcept;

// Title matching
// --------------

// The entries a title names: every entry whose title equals it without regard to ASCII case; when
// there is none, every entry whose title contains it (ASCII case ignored). Positions in vault order.
std::vector<std::int32_t> MatchTitle(const TVault& vault, std::string_view title);

// The one entry the title names. Raises ECliError ecNotFound when none matches and ecAmbiguous,
// listing the candidates' titles, when several do.
std::int32_t FindOneEntry(const TVault& vault, std::string_view title);

// The vault the window used last
// ------------------------------

// The folder the window keeps settings.ini in: $XDG_DATA_HOME/Keyhollow (a relative or empty
// XDG_DATA_HOME is ignored, as the base directory rules say), else $HOME/.local/share/Keyhollow;
// the older "KeyhollowData" beside it when only that one exists. With a trailing '/'; empty when
// neither variable gives a folder.
std::string SettingsFolder();

// The value of LastFile in the [Vault] section of an INI text (the window's reader rules: lines
// trimmed, ';' and '#' lines are comments, the last value of a repeated key wins); empty when absent.
std::string LastFileFromIni(std::string_view iniText);

// The vault the window offers: LastFile of settings.ini, else vault.khw in the settings folder (a
// path below the older folder follows it to the new one, as the window does). Empty when there
// is no settings folder at all.
std::string DefaultVaultPath();
