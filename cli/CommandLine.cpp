// keyhollow-cli's command line: the commands and their options, the help texts, parsing, and
// the run that maps every failure to its exit code.
//
// Every text of an entry and every password passes through TSecretString and is written with
// write(2), so that no copy stays behind in a stdio buffer; passwords come only from the terminal,
// a descriptor or standard input, never from the arguments or the environment, which other
// processes can read.
#include "CommandLine.h"

#include "CliCommands.h"
#include "KeyhollowVersion.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

// Never returns, which callers rely on: they use pointers and values right after a failed check
// without a return of their own. RunCommandLine catches the error and prints it.
[[noreturn]] void UsageError(const std::string& message)
{
    throw ECliError(TExitCode::ecUsage, message + "\nTry '" + ProgramName + " --help'.");
}

// An empty text is no number, and signs, spaces and a decimal point are refused. NumberOption,
// PasswordDescriptor and the parser test with this before they convert or consume a text.
bool AllDigits(std::string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::int32_t NumberOption(const TArguments& arguments, const std::string& name, std::int32_t fallback, std::int32_t low,
                          std::int32_t high)
{
    if (!arguments.Has(name) || arguments.Get(name).empty()) {
        return fallback;
    }
    const std::string& text = arguments.Get(name);
    // The order matters: digits and length are checked before std::stol runs, so it can neither
    // fail to parse nor overflow. Nine digits at most, 999999999, also fit the 32-bit result. With
    // limits 8 to 128, "128" passes while "129" and "-8" are usage errors.
    if (!AllDigits(text) || text.size() > 9 || std::stol(text) < low || std::stol(text) > high) {
        UsageError("The value of --" + name + " must be a number from " + std::to_string(low) + " to " +
                   std::to_string(high) + ".");
    }
    return static_cast<std::int32_t>(std::stol(text));
}

// Commands and their options
// --------------------------

enum class TArgument { taNone, taRequired, taOptionalNumber };

// Name is written without the leading dashes, because ParseArguments strips them before it calls
// FindOption.
struct TOptionSpec {
    const char* Name;
    TArgument Argument;
};

// The argument limits count the words after the command's name, without options and their values;
// Run enforces them before a handler starts. Usage serves the general help, the command's help and
// the message for a wrong number of arguments.
struct TCommandSpec {
    const char* Name;
    std::size_t MinArguments;
    std::size_t MaxArguments;
    std::vector<TOptionSpec> Options;
    const char* Usage;
    const char* Help;
};

namespace {

// Options every command accepts, before or after the command's name.
const TOptionSpec GlobalOptions[] = {{"vault", TArgument::taRequired}, {"password-fd", TArgument::taRequired},
                                     {"json", TArgument::taNone},      {"no-color", TArgument::taNone},
                                     {"help", TArgument::taNone},      {"version", TArgument::taNone}};

// Shared by add and edit. Commands() copies it on its first call, so that call must not happen
// before this unit's globals are constructed.
const std::vector<TOptionSpec> EntryFieldOptions = {
    {"username", TArgument::taRequired}, {"url", TArgument::taRequired},  {"category", TArgument::taRequired},
    {"notes", TArgument::taRequired},    {"password", TArgument::taNone}, {"generate", TArgument::taOptionalNumber},
    {"no-symbols", TArgument::taNone}};

// Takes the list by value, so the extra option goes into a copy and add does not gain --title.
std::vector<TOptionSpec> WithTitleOption(std::vector<TOptionSpec> options)
{
    options.push_back({"title", TArgument::taRequired});
    return options;
}

// The table is built on the first call and never changes afterwards, so the pointers FindCommand
// and FindOption return into it stay valid for the whole run. A new command also needs an entry in
// RunCommand's map, and one with JSON output must be added to the check of --json in Run.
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

// Names must match exactly, case included. A null result is left to the caller, since
// ParseArguments still has to consider the word "help".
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
    // The command list follows the table, whereas the options and exit codes below are fixed text
    // and must be kept in step by hand.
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

// Global options are searched first, so a command's option of the same name would never be found.
// Without a command only the global ones are known, which is why an option such as --category must
// come after its command.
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

// Reads the words once from left to right. The first plain word picks the command, and from then
// on its options are known as well; other plain words are collected for the handler. Whether their
// number fits is left to Run, so that help works without them.
TArguments ParseArguments(int argc, char** argv)
{
    TArguments parsed;
    std::vector<std::string> positional;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        // An empty word and a lone "-" are plain words, not options. After "--" everything is
        // plain, so a title may begin with a dash: "show -- -x".
        if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
            if (parsed.Command == nullptr && positional.empty() && !optionsEnded) {
                parsed.Command = FindCommand(argument);
                if (parsed.Command == nullptr) {
                    // "help" is no command in the table. It is kept as a plain word, so in "help
                    // ls" the list is no longer empty when "ls" arrives, and "ls" is stored beside
                    // it for Run to look up.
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
        // The first "=" splits name and value, so "--notes=a=b" gives "a=b". hasValue tells
        // "--notes=", an empty value, from "--notes", which takes the next word.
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
                // The next word is taken whatever it looks like, even one that starts with dashes,
                // and the loop does not see it again.
                value = argv[++i];
            }
            break;
        case TArgument::taOptionalNumber:
            // The following word is taken only when it is all digits: "--generate 24 Mail" uses 24
            // as the length, while "--generate Mail" leaves Mail as the title. For a title made of
            // digits, "--generate=20 2024" keeps the two apart.
            if (!hasValue && i + 1 < argc && AllDigits(argv[i + 1])) {
                value = argv[++i];
            }
            break;
        }
        // By now the name is known to be one from the tables, so it needs no cleaning for the
        // terminal. Repeating an option is refused instead of letting one value win unnoticed.
        if (parsed.Options.count(name) != 0) {
            UsageError("The option --" + name + " is given twice.");
        }
        parsed.Options[name] = value;
    }
    parsed.Positional = std::move(positional);
    return parsed;
}

// Needs a command in the session, which Run has made sure of.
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
    // at() throws for a name that is in the table but not in this map, and RunCommandLine reports
    // that as a general error.
    handlers.at(name)(session);
}

// Returns -1 when the option is absent, the same value TSession gives its password source at the
// start.
int PasswordDescriptor(const TArguments& arguments)
{
    if (!arguments.Has("password-fd")) {
        return -1;
    }
    const std::string& text = arguments.Get("password-fd");
    // Six digits at most keep std::stoi from overflowing.
    if (!AllDigits(text) || text.size() > 6) {
        UsageError("The value of --password-fd must be a descriptor number.");
    }
    const int fd = std::stoi(text);
    // F_GETFD only reads the descriptor's flags, so the check consumes none of the password lines
    // waiting there.
    if (::fcntl(fd, F_GETFD) == -1) {
        UsageError("Descriptor " + text + " given by --password-fd is not open.");
    }
    return fd;
}

int Run(int argc, char** argv)
{
    TSession session;
    session.Arguments = ParseArguments(argc, argv);
    // A reference, so that the "help" option set below changes the session's own arguments.
    TArguments& arguments = session.Arguments;

    // Answered before the command is looked at, so --version also works without one. Unknown
    // options have already been refused by the parser.
    if (arguments.Has("version")) {
        WriteAllTo(STDOUT_FILENO, std::string(ProgramName) + " " + KeyhollowVersion + "\n");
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
            // "help" alone, or with more than one further word, ends in the general help.
            arguments.Options["help"] = "";
        }
        if (arguments.Has("help")) {
            WriteAllTo(STDOUT_FILENO, ToolHelp());
            return 0;
        }
        UsageError("No command given.");
    }
    // Must come before the count of arguments, so that "show --help" works without a title.
    if (arguments.Has("help")) {
        WriteAllTo(STDOUT_FILENO, CommandHelp(*arguments.Command));
        return 0;
    }
    const TCommandSpec& command = *arguments.Command;
    // After this check a handler whose MinArguments is 1 can read Positional[0] without testing.
    // The message is the usage line itself, so UsageError with its pointer to --help is not used.
    if (arguments.Positional.size() < command.MinArguments || arguments.Positional.size() > command.MaxArguments) {
        throw ECliError(TExitCode::ecUsage, std::string("Usage: ") + ProgramName + " " + command.Usage);
    }
    // Name is a plain C string; comparing it with a std::string compares the text, not the
    // addresses.
    if (arguments.Has("json") && command.Name != std::string("ls") && command.Name != std::string("show") &&
        command.Name != std::string("categories") && command.Name != std::string("health")) {
        UsageError(std::string("--json is not available for ") + command.Name + ".");
    }
    // Set up only once the command line is accepted, and before RunCommand, as OpenVault reads the
    // master password from this source.
    session.Passwords = TPasswordSource(PasswordDescriptor(arguments));
    session.Output.Json = arguments.Has("json");
    session.Output.Terminal = IsTerminal(STDOUT_FILENO);
    const char* noColour = std::getenv("NO_COLOR");
    const char* term = std::getenv("TERM");
    // Colour needs a terminal and no objection: an empty NO_COLOR does not count as one, and
    // neither does an unset TERM, only the value "dumb".
    session.Output.Colour = session.Output.Terminal && !arguments.Has("no-color") &&
                            (noColour == nullptr || noColour[0] == '\0') &&
                            !(term != nullptr && std::string_view(term) == "dumb");
    RunCommand(session);
    return 0;
}

}  // namespace

// Turns the outcome of Run into the exit code. The preparations come before Run, so they are in
// force before a password is read or a vault is opened.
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
        // ECliError is a std::exception too, so its handler has to stand above the general one;
        // below it the error's own code would be lost and every failure would exit with 1.
        Message(std::string(ProgramName) + ": " + error.what());
        code = error.Code();
    } catch (const EVaultAuthError& error) {
        Message(std::string(ProgramName) + ": " + error.what());
        // OpenVault already converts this error for the opening of the vault; here the same exit
        // code, 3, is given when it arrives from elsewhere in a command.
        code = TExitCode::ecWrongPassword;
    } catch (const std::exception& error) {
        // EVaultError (ECsvError, EOtpError, EBreachListError among them), EFileError,
        // EVaultRandomError and the rest: their messages are written for the user.
        Message(std::string(ProgramName) + ": " + error.what());
        code = TExitCode::ecError;
    }
    return static_cast<int>(code);
}
