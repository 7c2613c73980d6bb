// keyhollow-cli: the vault from a terminal or a script. The arguments are parsed, the command run
// and the exit code returned (TExitCode); messages go to standard error, data to standard output.
#pragma once

int RunCommandLine(int argc, char** argv);
