/*
 * Passes the arguments on untouched; the result of RunCommandLine becomes the process exit status.
 */
#include "CommandLine.h"

int main(int argc, char** argv)
{
    return RunCommandLine(argc, argv);
}
