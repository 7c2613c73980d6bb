// The parts the commands of keyhollow-cli share: the parsed command line, the output, the open
// vault and the commands themselves. Internal to the cli unit.
#pragma once

#include "CliSupport.h"
#include "Terminal.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

inline constexpr const char* ProgramName = "keyhollow-cli";
inline constexpr std::int32_t DefaultGeneratedLength = 20;  // the entry dialog's default
inline constexpr std::size_t MinMasterPasswordLength = 10;  // characters, as the window asks

// Wipes a text when it goes out of scope, also a short one held inside the object itself, where
// the zeroing allocator cannot reach.
class TWipeOnExit {
public:
    explicit TWipeOnExit(TSecretString& text) noexcept : text_(text) {}
    ~TWipeOnExit() { WipeString(text_); }
    TWipeOnExit(const TWipeOnExit&) = delete;
    TWipeOnExit& operator=(const TWipeOnExit&) = delete;

private:
    TSecretString& text_;
};

struct TCommandSpec;

// The parsed command line.
struct TArguments {
    const TCommandSpec* Command = nullptr;
    std::vector<std::string> Positional;
    std::map<std::string, std::string> Options;  // an option without an argument maps to ""

    bool Has(const std::string& name) const { return Options.count(name) != 0; }
    const std::string& Get(const std::string& name) const { return Options.at(name); }
};

// Raises ECliError ecUsage with the message and a pointer to --help.
[[noreturn]] void UsageError(const std::string& message);
bool AllDigits(std::string_view text);
// The number an option gives, `fallback` when it is absent or has no value; a usage error
// outside low to high.
std::int32_t NumberOption(const TArguments& arguments, const std::string& name, std::int32_t fallback, std::int32_t low,
                          std::int32_t high);

// Output
// ------

// What the run writes and how: colour only for a terminal that wants it.
struct TOutput {
    bool Json = false;
    bool Colour = false;
    bool Terminal = false;  // standard output is a terminal

    // Writes data to standard output; raises ECliError when it cannot.
    void Data(std::string_view text) const;
    std::string Bold(std::string_view text) const
    {
        return Colour ? "\x1b[1m" + std::string(text) + "\x1b[0m" : std::string(text);
    }
    std::string Warn(std::string_view text) const
    {
        return Colour ? "\x1b[33m" + std::string(text) + "\x1b[0m" : std::string(text);
    }
};

// A message on standard error, with a line break.
void Message(std::string_view text);

// Writes rows as columns: padded with a bold header on a terminal, tab-separated without a header
// otherwise (one record a line for scripts). The cells are made terminal-safe.
void WriteTable(const TOutput& output, const std::vector<std::string>& header,
                const std::vector<std::vector<TSecretString>>& rows);

// The vault
// ---------

struct TSession {
    TArguments Arguments;
    TOutput Output;
    TPasswordSource Passwords{-1};
    TVault Vault;
};

// Opens the vault --vault names (else the window's last vault) with the master password read
// from the session's source. A wrong password raises ECliError ecWrongPassword; a file that is
// no vault fails before the password is asked for.
void OpenVault(TSession& session);
// The positions in the vault's title order.
std::vector<std::int32_t> TitleOrder(const TVault& vault, const std::vector<std::int32_t>& indexes);

// Commands
// --------

// Entries (EntryCommands.cpp)
void ListEntries(TSession& session);
void ShowEntry(TSession& session);
void AddEntry(TSession& session);
void EditEntry(TSession& session);
void RemoveEntry(TSession& session);
void OneTimeCode(TSession& session);
void ListCategories(TSession& session);

// The vault as a whole, and the generator (VaultCommands.cpp)
void GenerateCommand(TSession& session);
void BackupCommand(TSession& session);
void ChangeMasterPassword(TSession& session);
void ImportCommand(TSession& session);
void ExportCommand(TSession& session);
void HealthCommand(TSession& session);
