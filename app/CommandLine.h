// The program's command line, read before the application object exists, so that --version and
// --help answer without a display, without a window and without the self-test.
#pragma once

#include <optional>
#include <string>
#include <vector>

// What the command line asks for.
enum class ECommandAction {
    Run,          // start the program
    ShowHelp,     // print the usage to standard output, exit 0
    ShowVersion,  // print the name and version to standard output, exit 0
    Fail,         // an unknown option or a missing value: the usage to standard error, exit 2
};

struct TCommandLine {
    ECommandAction Action = ECommandAction::Run;
    // With Fail: what was wrong, e.g. "unknown option '--frobnicate'".
    std::string Problem;
    // Arguments that are not options: vault files; the lock screen offers the first.
    std::vector<std::string> Files;
};

// Reads the arguments after the program name. Options are --help (-h) and --version; "--" ends
// the options. Qt's own window-system options (-platform NAME, -style NAME, -reverse, ...) are
// left for QApplication. The first unknown option makes the whole line fail.
TCommandLine ParseCommandLine(const std::vector<std::string>& arguments);

// "Keyhollow 2.1.0" and a line break.
std::string VersionText();

// The usage: synopsis and options, ending in a line break.
std::string UsageText();

// Prints what `commandLine` asks for and returns the exit code, or nothing when the program is to
// start. Output goes to `out`, problems and the usage after them to `err`.
std::optional<int> AnswerCommandLine(const TCommandLine& commandLine, std::string& out, std::string& err);
