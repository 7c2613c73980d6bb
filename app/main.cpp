// Keyhollow's entry sequence: keep secrets out of core dumps, answer --help and --version before
// anything else exists, name the application, let Qt scale to the screen, hand over to a running
// instance if there is one, prove the cryptographic primitives right, and only then build the
// main window.
#include "KeyhollowVersion.h"
#include "app/CommandLine.h"
#include "app/StartUp.h"

#include <QApplication>

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char* argv[])
{
    // Before anything holds a secret, and before the self-test.
    DisableCoreDumps();
    const std::vector<std::string> arguments =
        argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : std::vector<std::string>();
    const TCommandLine commandLine = ParseCommandLine(arguments);
    std::string out;
    std::string err;
    if (const auto exitCode = AnswerCommandLine(commandLine, out, err)) {
        std::fputs(out.c_str(), stdout);
        std::fputs(err.c_str(), stderr);
        return *exitCode;
    }

    QApplication::setApplicationName("Keyhollow");
    QApplication::setApplicationVersion(KeyhollowVersion);
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    QApplication app(argc, argv);
    // A second start hands its vault file to the running window and ends.
    return RunFirstOrHandOver(app, commandLine, TSelfTestPrimitives::Real());
}
