// The commands of keyhollow-cli: argument parsing, opening the vault and each command.
//
// Every text of an entry and every password passes through TSecretString and is written with
// write(2), so that no copy stays behind in a stdio buffer; passwords come only from the terminal,
// a descriptor or standard input, never from the arguments or the environment, which other
// processes can read.
#include "CommandLine.h"

#include "CliSupport.h"
#include "Interchange.h"
#include "OtpUri.h"
#include "PasswordHealth.h"
#include "Terminal.h"
#include "store/FileIO.h"
#include "store/TextRules.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#ifndef KEYHOLLOW_VERSION
#define KEYHOLLOW_VERSION "unknown"
#endif

namespace {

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

constexpr const char* ProgramName = "keyhollow-cli";
constexpr std::int32_t DefaultGeneratedLength = 20;  // the entry dialog's default
constexpr std::size_t MinMasterPasswordLength = 10;  // characters, as the window asks

// Commands and their options
// --------------------------

enum class TArgument { taNone, taRequired, taOptionalNumber };

struct TOptionSpec {
    const char* Name;
    TArgument Argument;
};

// Options every command accepts, before or after the command's name.
const TOptionSpec GlobalOptions[] = {{"vault", TArgument::taRequired}, {"password-fd", TArgument::taRequired},
                                     {"json", TArgument::taNone},      {"no-color", TArgument::taNone},
                                     {"help", TArgument::taNone},      {"version", TArgument::taNone}};

struct TCommandSpec {
    const char* Name;
    std::size_t MinArguments;
    std::size_t MaxArguments;
    std::vector<TOptionSpec> Options;
    const char* Usage;
    const char* Help;
};

const std::vector<TOptionSpec> EntryFieldOptions = {
    {"username", TArgument::taRequired}, {"url", TArgument::taRequired},  {"category", TArgument::taRequired},
    {"notes", TArgument::taRequired},    {"password", TArgument::taNone}, {"generate", TArgument::taOptionalNumber},
    {"no-symbols", TArgument::taNone}};

std::vector<TOptionSpec> WithTitleOption(std::vector<TOptionSpec> options)
{
    options.push_back({"title", TArgument::taRequired});
    return options;
}

const std::vector<TCommandSpec>& Commands()
{
    static const std::vector<TCommandSpec> commands = {
        {"ls",
         0,
         1,
         {{"category", TArgument::taRequired}},
         "ls [SEARCH] [--category NAME] [--json]",
         "Lists titles, usernames and categories in title order, never passwords. SEARCH keeps the\n"
         "entries whose title, username, website, category or notes contain it (ASCII letters in\n"
         "either case); --category keeps one category."},
        {"show",
         1,
         1,
         {{"field", TArgument::taRequired}},
         "show TITLE [--field NAME] [--json]",
         "Shows one entry without its password. --field prints one field exactly, followed by a\n"
         "line break: title, username, password, url, category, notes, otp (the one-time code's\n"
         "link) or modified. The password is printed only with --field password."},
        {"add", 1, 1, EntryFieldOptions,
         "add TITLE [--username U] [--url U] [--category C] [--notes N] [--password | --generate [LENGTH]]\n"
         "    [--no-symbols]",
         "Adds an entry. --password reads its password the way the master password is read (asked\n"
         "twice on a terminal); --generate makes one of LENGTH characters (8 to 128, default 20),\n"
         "with symbols unless --no-symbols. No two entries may have the same title."},
        {"edit", 1, 1, WithTitleOption(EntryFieldOptions),
         "edit TITLE [--title NEW] [--username U] [--url U] [--category C] [--notes N]\n"
         "    [--password | --generate [LENGTH]] [--no-symbols]",
         "Changes the fields given. A changed password joins the entry's password history."},
        {"rm",
         1,
         1,
         {{"yes", TArgument::taNone}},
         "rm TITLE [--yes]",
         "Removes an entry, after asking on a terminal; without a terminal --yes is required."},
        {"generate",
         0,
         0,
         {{"length", TArgument::taRequired}, {"no-symbols", TArgument::taNone}},
         "generate [--length N] [--no-symbols]",
         "Prints a new random password of N characters (8 to 128, default 20). Needs no vault."},
        {"totp", 1, 1, {}, "totp TITLE", "Prints the entry's current one-time code."},
        {"categories", 0, 0, {}, "categories [--json]", "Lists the categories and how many entries each holds."},
        {"backup",
         1,
         1,
         {},
         "backup DEST",
         "Writes a verified copy of the vault to DEST; when DEST is a folder, to\n"
         "Keyhollow-backup-YYYY-MM-DD.khw in it."},
        {"passwd",
         0,
         0,
         {},
         "passwd",
         "Changes the master password (at least 10 characters; asked twice on a terminal; from a\n"
         "descriptor or a pipe the current password is the first line and the new one the second)."},
        {"import",
         1,
         1,
         {},
         "import FILE.csv",
         "Adds the entries of a CSV export of KeePassXC, Bitwarden, Chrome, Firefox, 1Password,\n"
         "LastPass or KeePass 2, skipping those the vault already holds."},
        {"export",
         1,
         1,
         {},
         "export FILE.csv",
         "Writes every entry, passwords included, in plain text to a CSV file (KeePassXC layout)\n"
         "that only you may read."},
        {"health",
         0,
         0,
         {{"breaches", TArgument::taRequired}},
         "health [--breaches FILE] [--json]",
         "Lists the entries whose passwords are weak, reused, unchanged for more than a year or,\n"
         "with --breaches, found in a local list of breached-password SHA-1 hashes (\"HASH:COUNT\"\n"
         "lines ordered by hash)."},
    };
    return commands;
}

const TCommandSpec* FindCommand(std::string_view name)
{
    for (const TCommandSpec& command : Commands()) {
        if (name == command.Name) {
            return &command;
        }
    }
    return nullptr;
}

std::string ToolHelp()
{
    std::string text = std::string("Usage: ") + ProgramName +
                       " [--vault PATH] [--password-fd N] COMMAND [ARGUMENTS]\n\n"
                       "The Keyhollow vault from a terminal or a script.\n\nCommands:\n";
    for (const TCommandSpec& command : Commands()) {
        text += "  " + std::string(command.Usage) + "\n";
    }
    text += "\nOptions:\n"
            "  --vault PATH      the vault file (default: the file Keyhollow's window used last)\n"
            "  --password-fd N   read passwords from descriptor N, one a line\n"
            "  --json            machine-readable output (ls, show, categories, health)\n"
            "  --no-color        no colour even on a terminal (also NO_COLOR in the environment)\n"
            "  --help            this text; COMMAND --help describes one command\n"
            "  --version         the version\n\n"
            "The master password is read from the terminal without echo, else from --password-fd or\n"
            "standard input; never from the arguments or the environment.\n\n"
            "Exit codes: 0 ok, 1 error, 2 usage, 3 wrong master password (or a damaged file),\n"
            "4 no entry matches, 5 several entries match.\n";
    return text;
}

std::string CommandHelp(const TCommandSpec& command)
{
    return std::string("Usage: ") + ProgramName + " [--vault PATH] [--password-fd N] " + command.Usage + "\n\n" +
           command.Help + "\n";
}

// The parsed command line.
struct TArguments {
    const TCommandSpec* Command = nullptr;
    std::vector<std::string> Positional;
    std::map<std::string, std::string> Options;  // an option without an argument maps to ""

    bool Has(const std::string& name) const { return Options.count(name) != 0; }
    const std::string& Get(const std::string& name) const { return Options.at(name); }
};

[[noreturn]] void UsageError(const std::string& message)
{
    throw ECliError(TExitCode::ecUsage, message + "\nTry '" + ProgramName + " --help'.");
}

bool AllDigits(std::string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

const TOptionSpec* FindOption(std::string_view name, const TCommandSpec* command)
{
    for (const TOptionSpec& option : GlobalOptions) {
        if (name == option.Name) {
            return &option;
        }
    }
    if (command != nullptr) {
        for (const TOptionSpec& option : command->Options) {
            if (name == option.Name) {
                return &option;
            }
        }
    }
    return nullptr;
}

TArguments ParseArguments(int argc, char** argv)
{
    TArguments parsed;
    std::vector<std::string> positional;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
            if (parsed.Command == nullptr && positional.empty() && !optionsEnded) {
                parsed.Command = FindCommand(argument);
                if (parsed.Command == nullptr) {
                    if (argument == "help") {
                        positional.push_back(argument);
                        continue;
                    }
                    UsageError("Unknown command '" + std::string(TerminalSafe(argument)) + "'.");
                }
                continue;
            }
            positional.push_back(argument);
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        if (argument == "-h") {
            parsed.Options["help"] = "";
            continue;
        }
        if (argument.rfind("--", 0) != 0) {
            UsageError("Unknown option '" + std::string(TerminalSafe(argument)) + "'.");
        }
        std::string name = argument.substr(2);
        std::string value;
        bool hasValue = false;
        if (const std::size_t equals = name.find('='); equals != std::string::npos) {
            value = name.substr(equals + 1);
            name.resize(equals);
            hasValue = true;
        }
        const TOptionSpec* option = FindOption(name, parsed.Command);
        if (option == nullptr) {
            UsageError("Unknown option '--" + std::string(TerminalSafe(name)) + "'" +
                       (parsed.Command != nullptr ? std::string(" for ") + parsed.Command->Name : std::string()) + ".");
        }
        switch (option->Argument) {
        case TArgument::taNone:
            if (hasValue) {
                UsageError("The option --" + name + " takes no value.");
            }
            break;
        case TArgument::taRequired:
            if (!hasValue) {
                if (i + 1 >= argc) {
                    UsageError("The option --" + name + " needs a value.");
                }
                value = argv[++i];
            }
            break;
        case TArgument::taOptionalNumber:
            if (!hasValue && i + 1 < argc && AllDigits(argv[i + 1])) {
                value = argv[++i];
            }
            break;
        }
        if (parsed.Options.count(name) != 0) {
            UsageError("The option --" + name + " is given twice.");
        }
        parsed.Options[name] = value;
    }
    parsed.Positional = std::move(positional);
    return parsed;
}

std::int32_t NumberOption(const TArguments& arguments, const std::string& name, std::int32_t fallback, std::int32_t low,
                          std::int32_t high)
{
    if (!arguments.Has(name) || arguments.Get(name).empty()) {
        return fallback;
    }
    const std::string& text = arguments.Get(name);
    if (!AllDigits(text) || text.size() > 9 || std::stol(text) < low || std::stol(text) > high) {
        UsageError("The value of --" + name + " must be a number from " + std::to_string(low) + " to " +
                   std::to_string(high) + ".");
    }
    return static_cast<std::int32_t>(std::stol(text));
}

// Output
// ------

// What the run writes and how: colour only for a terminal that wants it.
struct TOutput {
    bool Json = false;
    bool Colour = false;
    bool Terminal = false;  // standard output is a terminal

    void Data(std::string_view text) const
    {
        if (!WriteAllTo(STDOUT_FILENO, text)) {
            throw ECliError(TExitCode::ecError, std::string("Could not write the output: ") + std::strerror(errno));
        }
    }
    std::string Bold(std::string_view text) const
    {
        return Colour ? "\x1b[1m" + std::string(text) + "\x1b[0m" : std::string(text);
    }
    std::string Warn(std::string_view text) const
    {
        return Colour ? "\x1b[33m" + std::string(text) + "\x1b[0m" : std::string(text);
    }
};

void Message(std::string_view text)
{
    WriteAllTo(STDERR_FILENO, std::string(text) + "\n");
}

// Writes rows as columns: padded with a bold header on a terminal, tab-separated without a header
// otherwise (one record a line for scripts). The cells are made terminal-safe.
void WriteTable(const TOutput& output, const std::vector<std::string>& header,
                const std::vector<std::vector<TSecretString>>& rows)
{
    TSecretString text;
    std::vector<std::vector<TSecretString>> safeRows;
    safeRows.reserve(rows.size());
    for (const auto& row : rows) {
        std::vector<TSecretString> safe;
        for (const TSecretString& cell : row) {
            safe.push_back(TerminalSafe(cell));
        }
        safeRows.push_back(std::move(safe));
    }
    if (!output.Terminal) {
        for (const auto& row : safeRows) {
            for (std::size_t column = 0; column < row.size(); ++column) {
                text += row[column];
                text += column + 1 < row.size() ? '\t' : '\n';
            }
        }
        output.Data(text);
        return;
    }
    std::vector<std::size_t> widths(header.size(), 0);
    for (std::size_t column = 0; column < header.size(); ++column) {
        widths[column] = header[column].size();
    }
    for (const auto& row : safeRows) {
        for (std::size_t column = 0; column < row.size() && column < widths.size(); ++column) {
            widths[column] = std::max(widths[column], CodePointCount(row[column]));
        }
    }
    const auto appendRow = [&](const auto& cells, bool bold) {
        for (std::size_t column = 0; column < cells.size(); ++column) {
            const std::string_view cell = cells[column];
            text += bold ? TSecretString(output.Bold(cell)) : TSecretString(cell);
            if (column + 1 < cells.size()) {
                text.append(widths[column] - CodePointCount(cell) + 2, ' ');
            }
        }
        text += '\n';
    };
    appendRow(header, true);
    for (const auto& row : safeRows) {
        appendRow(row, false);
    }
    output.Data(text);
}

// The vault
// ---------

struct TSession {
    TArguments Arguments;
    TOutput Output;
    TPasswordSource Passwords{-1};
    TVault Vault;
};

std::string VaultPath(const TArguments& arguments)
{
    if (arguments.Has("vault")) {
        if (arguments.Get("vault").empty()) {
            UsageError("The option --vault needs a file.");
        }
        return arguments.Get("vault");
    }
    const std::string path = DefaultVaultPath();
    if (path.empty()) {
        throw ECliError(TExitCode::ecError,
                        "No vault is known: neither HOME nor XDG_DATA_HOME is set. Use --vault PATH.");
    }
    return path;
}

void OpenVault(TSession& session)
{
    const std::string path = VaultPath(session.Arguments);
    if (!PathExists(path)) {
        throw ECliError(TExitCode::ecError, "There is no vault at " + path + ". Give one with --vault PATH.");
    }
    // The header is checked before the password is asked for, so that a file that is no vault
    // fails at once.
    {
        TBytes image = ReadWholeFile(path);
        try {
            CheckVaultHeader(image);
        } catch (const EVaultError& error) {
            WipeBytes(image);
            throw ECliError(TExitCode::ecError, path + ": " + error.what());
        }
        WipeBytes(image);
    }
    TSecretString password = session.Passwords.Read("Master password for " + path + ": ");
    const TWipeOnExit wipePassword(password);
    try {
        session.Vault.Open(path, password);
    } catch (const EVaultAuthError& error) {
        throw ECliError(TExitCode::ecWrongPassword, error.what());
    }
}

void SaveVault(TSession& session)
{
    session.Vault.Save();
}

std::vector<std::int32_t> TitleOrder(const TVault& vault, const std::vector<std::int32_t>& indexes)
{
    std::vector<std::int32_t> sorted = indexes;
    std::stable_sort(sorted.begin(), sorted.end(), [&](std::int32_t a, std::int32_t b) {
        return TitleBefore(vault.Entries(a).Title, vault.Entries(b).Title);
    });
    return sorted;
}

// Commands
// --------

void ListEntries(TSession& session)
{
    OpenVault(session);
    const TVault& vault = session.Vault;
    const TArguments& arguments = session.Arguments;
    const TSecretString search = arguments.Positional.empty() ? TSecretString() : AsciiLowered(arguments.Positional[0]);
    std::vector<std::int32_t> shown;
    for (std::int32_t i = 0; i < vault.Count(); ++i) {
        const TVaultEntry& entry = vault.Entries(i);
        if (arguments.Has("category") &&
            !SameAsciiNoCase(TrimControlAndSpace(entry.Category), TrimControlAndSpace(arguments.Get("category")))) {
            continue;
        }
        if (!search.empty() && !ContainsIgnoringAsciiCase(entry.Title, search) &&
            !ContainsIgnoringAsciiCase(entry.Username, search) && !ContainsIgnoringAsciiCase(entry.Url, search) &&
            !ContainsIgnoringAsciiCase(entry.Category, search) && !ContainsIgnoringAsciiCase(entry.Notes, search)) {
            continue;
        }
        shown.push_back(i);
    }
    shown = TitleOrder(vault, shown);

    if (session.Output.Json) {
        TSecretString json = "[";
        for (std::size_t k = 0; k < shown.size(); ++k) {
            const TVaultEntry& entry = vault.Entries(shown[k]);
            json += k == 0 ? "{\"title\":" : ",{\"title\":";
            AppendJsonString(json, entry.Title);
            json += ",\"username\":";
            AppendJsonString(json, entry.Username);
            json += ",\"url\":";
            AppendJsonString(json, entry.Url);
            json += ",\"category\":";
            AppendJsonString(json, entry.Category);
            json += "}";
        }
        json += "]\n";
        session.Output.Data(json);
        return;
    }
    std::vector<std::vector<TSecretString>> rows;
    for (const std::int32_t index : shown) {
        const TVaultEntry& entry = vault.Entries(index);
        rows.push_back({entry.Title, entry.Username, entry.Category});
    }
    WriteTable(session.Output, {"TITLE", "USERNAME", "CATEGORY"}, rows);
}

// The field --field names, or nullptr for "modified" (not a text field).
const TSecretString* NamedField(const TVaultEntry& entry, const std::string& name)
{
    if (name == "title") {
        return &entry.Title;
    }
    if (name == "username") {
        return &entry.Username;
    }
    if (name == "password") {
        return &entry.Password;
    }
    if (name == "url" || name == "website") {
        return &entry.Url;
    }
    if (name == "category") {
        return &entry.Category;
    }
    if (name == "notes") {
        return &entry.Notes;
    }
    if (name == "otp") {
        return &entry.Otp;
    }
    if (name == "modified") {
        return nullptr;
    }
    UsageError("Unknown field '" + std::string(TerminalSafe(name)) +
               "': use title, username, password, url, category, notes, otp or modified.");
}

void ShowEntry(TSession& session)
{
    const TArguments& arguments = session.Arguments;
    if (arguments.Has("field")) {
        NamedField(TVaultEntry(), arguments.Get("field"));  // an unknown name fails before the password is asked
    }
    OpenVault(session);
    const TVaultEntry& entry = session.Vault.Entries(FindOneEntry(session.Vault, arguments.Positional[0]));
    const TOutput& output = session.Output;

    if (arguments.Has("field")) {
        const std::string& name = arguments.Get("field");
        const TSecretString* field = NamedField(entry, name);
        TSecretString value = field != nullptr ? *field : TSecretString(FormatModified(entry.Modified, true));
        const TWipeOnExit wipeValue(value);
        TSecretString text;
        const TWipeOnExit wipeText(text);
        if (output.Json) {
            text = "{";
            AppendJsonString(text, name);
            text += ":";
            AppendJsonString(text, value);
            text += "}";
        } else {
            // Exactly the field into a pipe or a file; on a terminal without control characters.
            text = output.Terminal ? TerminalSafe(value, true) : value;
        }
        text += '\n';
        output.Data(text);
        return;
    }

    const std::string modified = FormatModified(entry.Modified, output.Json);
    if (output.Json) {
        TSecretString json = "{\"title\":";
        AppendJsonString(json, entry.Title);
        json += ",\"username\":";
        AppendJsonString(json, entry.Username);
        json += ",\"url\":";
        AppendJsonString(json, entry.Url);
        json += ",\"category\":";
        AppendJsonString(json, entry.Category);
        json += ",\"notes\":";
        AppendJsonString(json, entry.Notes);
        json += ",\"modified\":";
        if (modified.empty()) {
            json += "null";
        } else {
            AppendJsonString(json, modified);
        }
        json += ",\"hasPassword\":";
        json += entry.Password.empty() ? "false" : "true";
        json += ",\"hasOneTimeCode\":";
        json += entry.Otp.empty() ? "false" : "true";
        json += ",\"passwordHistory\":" + std::to_string(entry.History.size());
        json += "}\n";
        output.Data(json);
        return;
    }
    TSecretString text;
    const auto line = [&](const char* label, std::string_view value) {
        text += output.Bold(label);
        text += TerminalSafe(value);
        text += '\n';
    };
    line("Title:     ", entry.Title);
    line("Username:  ", entry.Username);
    line("Password:  ", entry.Password.empty() ? "(none)" : "(hidden; --field password prints it)");
    line("Website:   ", entry.Url);
    line("Category:  ", entry.Category);
    if (!entry.Otp.empty()) {
        line("One-time code: ", "yes (totp prints it)");
    }
    if (!modified.empty()) {
        line("Modified:  ", modified);
    }
    if (!entry.Notes.empty()) {
        text += output.Bold("Notes:");
        text += '\n';
        const TSecretString notes = TerminalSafe(entry.Notes, true);
        std::string_view rest = notes;
        while (!rest.empty()) {
            const std::size_t end = rest.find('\n');
            text += "  ";
            text += rest.substr(0, end);
            text += '\n';
            rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        }
    }
    output.Data(text);
}

bool TitleTaken(const TVault& vault, std::string_view title, const TVaultEntry* except)
{
    for (std::int32_t i = 0; i < vault.Count(); ++i) {
        if (&vault.Entries(i) != except && SameAsciiNoCase(vault.Entries(i).Title, title)) {
            return true;
        }
    }
    return false;
}

void CheckPasswordOptions(const TArguments& arguments)
{
    if (arguments.Has("password") && arguments.Has("generate")) {
        UsageError("Give either --password or --generate, not both.");
    }
    if (arguments.Has("no-symbols") && !arguments.Has("generate")) {
        UsageError("--no-symbols goes with --generate.");
    }
    NumberOption(arguments, "generate", DefaultGeneratedLength, GeneratorMinLength, GeneratorMaxLength);
}

// The new password that --password or --generate asks for; false when neither is given.
bool NewEntryPassword(TSession& session, TSecretString& password)
{
    const TArguments& arguments = session.Arguments;
    if (arguments.Has("generate")) {
        password = GeneratePassword(
            NumberOption(arguments, "generate", DefaultGeneratedLength, GeneratorMinLength, GeneratorMaxLength),
            !arguments.Has("no-symbols"));
        return true;
    }
    if (arguments.Has("password")) {
        password = session.Passwords.ReadNew("Password for the entry: ", "Repeat the password: ");
        return true;
    }
    return false;
}

// Sets the text fields the options give; returns true when one was given.
bool ApplyFieldOptions(const TArguments& arguments, TVaultEntry& entry)
{
    bool changed = false;
    const auto take = [&](const char* name, TSecretString& field, bool trim) {
        if (arguments.Has(name)) {
            const std::string_view value = arguments.Get(name);
            field = trim ? TrimControlAndSpace(value) : value;
            changed = true;
        }
    };
    take("username", entry.Username, true);
    take("url", entry.Url, true);
    take("category", entry.Category, true);
    take("notes", entry.Notes, false);
    return changed;
}

void AddEntry(TSession& session)
{
    const TArguments& arguments = session.Arguments;
    CheckPasswordOptions(arguments);
    const std::string_view title = TrimControlAndSpace(arguments.Positional[0]);
    if (title.empty()) {
        UsageError("The title must not be empty.");
    }
    OpenVault(session);
    if (TitleTaken(session.Vault, title, nullptr)) {
        throw ECliError(TExitCode::ecError, "An entry titled \"" + std::string(TerminalSafe(title)) +
                                                "\" already exists; change it with edit.");
    }
    auto entry = std::make_unique<TVaultEntry>();
    entry->Title = title;
    ApplyFieldOptions(arguments, *entry);
    NewEntryPassword(session, entry->Password);
    entry->Modified = LocalDayCountNow();
    const bool withoutPassword = entry->Password.empty();
    session.Vault.AddEntry(std::move(entry));
    SaveVault(session);
    Message("Added \"" + std::string(TerminalSafe(title)) + "\"" +
            (withoutPassword ? " without a password (--password or --generate gives it one)." : "."));
}

void EditEntry(TSession& session)
{
    const TArguments& arguments = session.Arguments;
    CheckPasswordOptions(arguments);
    static const char* const Changing[] = {"title", "username", "url", "category", "notes", "password", "generate"};
    if (std::none_of(std::begin(Changing), std::end(Changing), [&](const char* name) { return arguments.Has(name); })) {
        UsageError(
            "Nothing to change: give --title, --username, --url, --category, --notes, --password or --generate.");
    }
    const std::string_view newTitle = arguments.Has("title") ? TrimControlAndSpace(arguments.Get("title")) : "";
    if (arguments.Has("title") && newTitle.empty()) {
        UsageError("The title must not be empty.");
    }
    OpenVault(session);
    TVaultEntry& entry = session.Vault.Entries(FindOneEntry(session.Vault, arguments.Positional[0]));
    if (arguments.Has("title")) {
        if (TitleTaken(session.Vault, newTitle, &entry)) {
            throw ECliError(TExitCode::ecError,
                            "An entry titled \"" + std::string(TerminalSafe(newTitle)) + "\" already exists.");
        }
        entry.Title = newTitle;
    }
    ApplyFieldOptions(arguments, entry);
    const double now = LocalDayCountNow();
    TSecretString password;
    const TWipeOnExit wipePassword(password);
    if (NewEntryPassword(session, password)) {
        TSecretString previous = entry.Password;
        const TWipeOnExit wipePrevious(previous);
        entry.Password = password;
        RecordPasswordChange(entry, previous, now);
    }
    entry.Modified = now;
    SaveVault(session);
    Message("Changed \"" + std::string(TerminalSafe(entry.Title)) + "\".");
}

void RemoveEntry(TSession& session)
{
    const TArguments& arguments = session.Arguments;
    if (!arguments.Has("yes") && !IsTerminal(STDIN_FILENO)) {
        UsageError("rm asks before it removes; without a terminal give --yes.");
    }
    OpenVault(session);
    TVaultEntry& entry = session.Vault.Entries(FindOneEntry(session.Vault, arguments.Positional[0]));
    const std::string title(TerminalSafe(entry.Title));
    if (!arguments.Has("yes") && !AskYesNo("Remove \"" + title + "\"? [y/N] ")) {
        Message("Nothing was removed.");
        return;
    }
    session.Vault.DeleteEntry(&entry);
    SaveVault(session);
    Message("Removed \"" + title + "\".");
}

void GenerateCommand(TSession& session)
{
    const std::int32_t length =
        NumberOption(session.Arguments, "length", DefaultGeneratedLength, GeneratorMinLength, GeneratorMaxLength);
    if (session.Arguments.Has("length") && session.Arguments.Get("length").empty()) {
        UsageError("The option --length needs a number.");
    }
    TSecretString password = GeneratePassword(length, !session.Arguments.Has("no-symbols"));
    const TWipeOnExit wipePassword(password);
    password += '\n';
    session.Output.Data(password);
}

void OneTimeCode(TSession& session)
{
    OpenVault(session);
    const TVaultEntry& entry = session.Vault.Entries(FindOneEntry(session.Vault, session.Arguments.Positional[0]));
    if (entry.Otp.empty()) {
        throw ECliError(TExitCode::ecError, "\"" + std::string(TerminalSafe(entry.Title)) + "\" has no one-time code.");
    }
    const TOtpParameters parameters = ParseOtpUri(entry.Otp);
    const std::int64_t now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    TSecretString code = OtpCodeAt(parameters, now);
    const TWipeOnExit wipeCode(code);
    code += '\n';
    session.Output.Data(code);
    if (IsTerminal(STDERR_FILENO)) {
        Message("Valid for " + std::to_string(OtpSecondsLeft(parameters, now)) + " more seconds.");
    }
}

void ListCategories(TSession& session)
{
    OpenVault(session);
    std::vector<TSecretString> names;
    session.Vault.GetCategories(names);
    if (session.Output.Json) {
        TSecretString json = "[";
        for (std::size_t k = 0; k < names.size(); ++k) {
            json += k == 0 ? "{\"name\":" : ",{\"name\":";
            AppendJsonString(json, names[k]);
            json += ",\"count\":" + std::to_string(session.Vault.CountInCategory(names[k])) + "}";
        }
        json += "]\n";
        session.Output.Data(json);
        return;
    }
    std::vector<std::vector<TSecretString>> rows;
    for (const TSecretString& name : names) {
        rows.push_back({name, TSecretString(std::to_string(session.Vault.CountInCategory(name)))});
    }
    WriteTable(session.Output, {"CATEGORY", "ENTRIES"}, rows);
}

std::string TodaysBackupName()
{
    return "Keyhollow-backup-" + FormatModified(LocalDayCountNow()).substr(0, 10) + ".khw";
}

void BackupCommand(TSession& session)
{
    std::string target = session.Arguments.Positional[0];
    std::error_code ignored;
    if (std::filesystem::is_directory(target, ignored)) {
        target = (std::filesystem::path(target) / TodaysBackupName()).string();
    }
    OpenVault(session);
    session.Vault.BackupTo(target);
    Message("Wrote a verified backup to " + target + ".");
}

void ChangeMasterPassword(TSession& session)
{
    OpenVault(session);
    TSecretString password = session.Passwords.ReadNew("New master password: ", "Repeat the new master password: ");
    const TWipeOnExit wipePassword(password);
    if (CodePointCount(password) < MinMasterPasswordLength) {
        throw ECliError(TExitCode::ecError,
                        "The new password needs at least " + std::to_string(MinMasterPasswordLength) + " characters.");
    }
    session.Vault.ChangePassword(password);
    Message("The master password is changed.");
}

void ImportCommand(TSession& session)
{
    const std::string& file = session.Arguments.Positional[0];
    // The file is read and recognised before the password is asked for.
    TCsvTable table;
    try {
        table = ReadCsvFile(file);
    } catch (const ECsvError& error) {
        throw ECliError(TExitCode::ecError, file + ": " + error.what());
    }
    const TCsvLayout layout = RecognizeCsvLayout(table);
    if (layout == TCsvLayout::clUnknown) {
        throw ECliError(TExitCode::ecError,
                        "The columns of " + file +
                            " are not those of a known export (KeePassXC, Bitwarden, Chrome, Firefox, 1Password, "
                            "LastPass, KeePass 2). Import it in Keyhollow's window, where the columns can be chosen "
                            "by hand.");
    }
    OpenVault(session);
    TImportPlan plan = PlanImport(session.Vault, EntriesFromLayout(table, layout, LocalDayCountNow()));
    const std::int32_t skipped = plan.Skipped;
    const std::int32_t added = AddPlannedEntries(session.Vault, plan);
    if (added > 0) {
        SaveVault(session);
    }
    Message("Imported " + std::to_string(added) + (added == 1 ? " entry" : " entries") + " from a " +
            std::string(CsvLayoutName(layout)) + " export; " + std::to_string(skipped) +
            (skipped == 1 ? " was" : " were") + " already in the vault.");
}

bool SameFile(const std::string& a, const std::string& b)
{
    std::error_code error;
    return std::filesystem::exists(a, error) && std::filesystem::equivalent(a, b, error);
}

void ExportCommand(TSession& session)
{
    const std::string& file = session.Arguments.Positional[0];
    OpenVault(session);
    const std::string& vaultFile = session.Vault.FileName();
    if (SameFile(file, vaultFile) || SameFile(file, vaultFile + ".bak")) {
        throw ECliError(TExitCode::ecError, "Choose a different file than the vault and its .bak copy.");
    }
    ExportCsvFile(session.Vault, file);
    Message(session.Output.Warn("Warning: " + file +
                                " holds every password of the vault in plain text. Delete it as soon as it is no "
                                "longer needed."));
    Message("Exported " + std::to_string(session.Vault.Count()) + " entries to " + file + ".");
}

void HealthCommand(TSession& session)
{
    std::unique_ptr<TBreachList> breaches;
    if (session.Arguments.Has("breaches")) {
        breaches = std::make_unique<TBreachList>(session.Arguments.Get("breaches"));
    }
    OpenVault(session);
    const TVault& vault = session.Vault;
    const THealthReport report = AnalyzePasswordHealth(vault, LocalDayCountNow(), breaches.get());
    std::vector<std::int32_t> listed;
    for (const TEntryHealth& health : report.Entries) {
        if (health.HasFinding() || health.NoPassword) {
            listed.push_back(health.Index);
        }
    }
    listed = TitleOrder(vault, listed);
    const auto healthOf = [&](std::int32_t index) -> const TEntryHealth& {
        return *std::find_if(report.Entries.begin(), report.Entries.end(),
                             [&](const TEntryHealth& health) { return health.Index == index; });
    };

    if (session.Output.Json) {
        TSecretString json = "{\"entries\":[";
        for (std::size_t k = 0; k < listed.size(); ++k) {
            const TEntryHealth& health = healthOf(listed[k]);
            json += k == 0 ? "{\"title\":" : ",{\"title\":";
            AppendJsonString(json, vault.Entries(listed[k]).Title);
            json += ",\"noPassword\":";
            json += health.NoPassword ? "true" : "false";
            json += ",\"weak\":";
            json += health.Weak ? "true" : "false";
            json += ",\"reusedIn\":" + std::to_string(health.ReusedIn);
            json += ",\"old\":";
            json += health.Old ? "true" : "false";
            json += ",\"monthsSinceChange\":" + std::to_string(health.MonthsSinceChange);
            json += ",\"breached\":";
            json += health.Breached ? "true" : "false";
            json += ",\"breachCount\":" + std::to_string(health.BreachCount);
            json += ",\"labels\":[";
            const std::vector<std::string> labels = HealthLabels(health);
            for (std::size_t l = 0; l < labels.size(); ++l) {
                json += l == 0 ? "" : ",";
                AppendJsonString(json, labels[l]);
            }
            json += "]}";
        }
        json += "],\"entriesChecked\":" + std::to_string(report.Entries.size());
        json += ",\"withFindings\":" + std::to_string(report.WithFindings);
        json += ",\"withoutPassword\":" + std::to_string(report.WithoutPassword);
        json += ",\"breachesChecked\":";
        json += report.BreachesChecked ? "true" : "false";
        json += "}\n";
        session.Output.Data(json);
    } else {
        std::vector<std::vector<TSecretString>> rows;
        for (const std::int32_t index : listed) {
            std::string findings;
            for (const std::string& label : HealthLabels(healthOf(index))) {
                findings += findings.empty() ? label : ", " + label;
            }
            rows.push_back({vault.Entries(index).Title, TSecretString(findings)});
        }
        WriteTable(session.Output, {"TITLE", "FINDINGS"}, rows);
    }
    if (!report.BreachError.empty()) {
        Message(session.Output.Warn("The breached-password list could not be searched: " + report.BreachError));
    }
    Message(std::to_string(report.WithFindings) + " of " + std::to_string(report.Entries.size()) +
            (report.Entries.size() == 1 ? " entry needs" : " entries need") + " attention" +
            (report.WithoutPassword > 0 ? "; " + std::to_string(report.WithoutPassword) + " without a password" : "") +
            (report.BreachesChecked ? "." : " (breached passwords not checked; see --breaches)."));
}

void RunCommand(TSession& session)
{
    const std::string name = session.Arguments.Command->Name;
    static const std::map<std::string, void (*)(TSession&)> handlers = {
        {"ls", ListEntries},       {"show", ShowEntry},
        {"add", AddEntry},         {"edit", EditEntry},
        {"rm", RemoveEntry},       {"generate", GenerateCommand},
        {"totp", OneTimeCode},     {"categories", ListCategories},
        {"backup", BackupCommand}, {"passwd", ChangeMasterPassword},
        {"import", ImportCommand}, {"export", ExportCommand},
        {"health", HealthCommand}};
    handlers.at(name)(session);
}

int PasswordDescriptor(const TArguments& arguments)
{
    if (!arguments.Has("password-fd")) {
        return -1;
    }
    const std::string& text = arguments.Get("password-fd");
    if (!AllDigits(text) || text.size() > 6) {
        UsageError("The value of --password-fd must be a descriptor number.");
    }
    const int fd = std::stoi(text);
    if (::fcntl(fd, F_GETFD) == -1) {
        UsageError("Descriptor " + text + " given by --password-fd is not open.");
    }
    return fd;
}

int Run(int argc, char** argv)
{
    TSession session;
    session.Arguments = ParseArguments(argc, argv);
    TArguments& arguments = session.Arguments;

    if (arguments.Has("version")) {
        WriteAllTo(STDOUT_FILENO, std::string(ProgramName) + " " + KEYHOLLOW_VERSION + "\n");
        return 0;
    }
    if (arguments.Command == nullptr) {
        if (!arguments.Positional.empty() && arguments.Positional[0] == "help") {
            if (arguments.Positional.size() == 2) {
                const TCommandSpec* command = FindCommand(arguments.Positional[1]);
                if (command == nullptr) {
                    UsageError("Unknown command '" + std::string(TerminalSafe(arguments.Positional[1])) + "'.");
                }
                WriteAllTo(STDOUT_FILENO, CommandHelp(*command));
                return 0;
            }
            arguments.Options["help"] = "";
        }
        if (arguments.Has("help")) {
            WriteAllTo(STDOUT_FILENO, ToolHelp());
            return 0;
        }
        UsageError("No command given.");
    }
    if (arguments.Has("help")) {
        WriteAllTo(STDOUT_FILENO, CommandHelp(*arguments.Command));
        return 0;
    }
    const TCommandSpec& command = *arguments.Command;
    if (arguments.Positional.size() < command.MinArguments || arguments.Positional.size() > command.MaxArguments) {
        throw ECliError(TExitCode::ecUsage, std::string("Usage: ") + ProgramName + " " + command.Usage);
    }
    if (arguments.Has("json") && command.Name != std::string("ls") && command.Name != std::string("show") &&
        command.Name != std::string("categories") && command.Name != std::string("health")) {
        UsageError(std::string("--json is not available for ") + command.Name + ".");
    }
    session.Passwords = TPasswordSource(PasswordDescriptor(arguments));
    session.Output.Json = arguments.Has("json");
    session.Output.Terminal = IsTerminal(STDOUT_FILENO);
    const char* noColour = std::getenv("NO_COLOR");
    const char* term = std::getenv("TERM");
    session.Output.Colour = session.Output.Terminal && !arguments.Has("no-color") &&
                            (noColour == nullptr || noColour[0] == '\0') &&
                            !(term != nullptr && std::string_view(term) == "dumb");
    RunCommand(session);
    return 0;
}

}  // namespace

int RunCommandLine(int argc, char** argv)
{
    // A crash must not write the decrypted vault into a core file.
    struct rlimit noCore {};
    ::setrlimit(RLIMIT_CORE, &noCore);
    InstallTerminalRestore();

    TExitCode code = TExitCode::ecOk;
    try {
        return Run(argc, argv);
    } catch (const ECliError& error) {
        Message(std::string(ProgramName) + ": " + error.what());
        code = error.Code();
    } catch (const EVaultAuthError& error) {
        Message(std::string(ProgramName) + ": " + error.what());
        code = TExitCode::ecWrongPassword;
    } catch (const std::exception& error) {
        // EVaultError (ECsvError, EOtpError, EBreachListError among them), EFileError,
        // EVaultRandomError and the rest: their messages are written for the user.
        Message(std::string(ProgramName) + ": " + error.what());
        code = TExitCode::ecError;
    }
    return static_cast<int>(code);
}
