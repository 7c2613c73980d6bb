/*
 * Reduces the argument list to one action, then to text and an exit code, without printing or
 * calling Qt. ParseCommandLine walks the arguments once, collecting files and remembering the
 * first request for help or version. AnswerCommandLine turns that result into text appended to the
 * caller's strings plus an exit code, or into nothing when the program is to start. Qt's options
 * are only recognised and stepped over here.
 */
#include "app/CommandLine.h"

#include "KeyhollowVersion.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace {

// Qt's options that every Qt program accepts, passed through to QApplication untouched.
// Qt takes them with one dash or two.
constexpr std::array<std::string_view, 10> QtOptionsWithValue = {
    "-platform",    "-platformpluginpath", "-platformtheme", "-plugin", "-qwindowgeometry",
    "-qwindowicon", "-qwindowtitle",       "-session",       "-style",  "-stylesheet",
};
// These take no value, so the argument after one is still read for itself: "-reverse a.khw" keeps
// the file, while "-style a.khw" uses it up as the style.
constexpr std::array<std::string_view, 2> QtFlags = {"-reverse", "-widgetcount"};

bool IsOneOf(const std::string& argument, const auto& names)
{
    // "--style" is compared as "-style", so the tables need one spelling. The view points into
    // `argument` and copies nothing.
    const std::string_view oneDash =
        argument.starts_with("--") ? std::string_view(argument).substr(1) : std::string_view(argument);
    return std::find(names.begin(), names.end(), oneDash) != names.end();
}

}  // namespace

TCommandLine ParseCommandLine(const std::vector<std::string>& arguments)
{
    TCommandLine result;
    std::optional<ECommandAction> asked;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // An empty argument and a lone "-" count as files; after "--" so does "--help".
        if (optionsEnded || argument.empty() || argument[0] != '-' || argument == "-") {
            result.Files.push_back(argument);
        } else if (argument == "--") {
            optionsEnded = true;
        } else if (argument == "--help" || argument == "-h") {
            // The first request wins: "--version --help" shows the version. Reading goes on, so a
            // later unknown option still fails the line.
            asked = asked.value_or(ECommandAction::ShowHelp);
        } else if (argument == "--version") {
            asked = asked.value_or(ECommandAction::ShowVersion);
        } else if (IsOneOf(argument, QtOptionsWithValue)) {
            if (i + 1 == arguments.size()) {
                return {ECommandAction::Fail, "option '" + argument + "' needs a value", {}};
            }
            // Steps over the value unread, so that "offscreen" in "-platform offscreen" is not
            // taken for a vault file.
            ++i;
        } else if (!IsOneOf(argument, QtFlags)) {
            return {ECommandAction::Fail, "unknown option '" + argument + "'", {}};
        }
    }
    result.Action = asked.value_or(ECommandAction::Run);
    return result;
}

std::string VersionText()
{
    return std::string("Keyhollow ") + KeyhollowVersion + "\n";
}

std::string UsageText()
{
    return "Usage: keyhollow [OPTION]... [VAULT.khw]\n"
           "A local, encrypted manager for passwords, keys and other secrets.\n"
           "With a vault file, the lock screen offers that file, in the window already running if\n"
           "there is one.\n"
           "\n"
           "  -h, --help     show this help and exit\n"
           "      --version  show the version and exit\n"
           "\n"
           "Qt's standard options (-platform NAME, -style NAME, -reverse, ...) are passed to Qt.\n";
}

std::optional<int> AnswerCommandLine(const TCommandLine& commandLine, std::string& out, std::string& err)
{
    switch (commandLine.Action) {
    case ECommandAction::Run:
        return std::nullopt;
    case ECommandAction::ShowHelp:
        out += UsageText();
        return 0;
    case ECommandAction::ShowVersion:
        out += VersionText();
        return 0;
    case ECommandAction::Fail:
        err += "keyhollow: " + commandLine.Problem + "\n" + UsageText();
        return 2;
    }
    // Reached only with a value outside the enumerators, as each case returns.
    return 2;
}
