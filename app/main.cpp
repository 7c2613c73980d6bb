// Keyhollow's entry sequence: keep secrets out of core dumps, name the application, let Qt scale
// to the screen, prove the cryptographic primitives right, and only then build the main window.
#include "app/StartUp.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    // Before anything holds a secret, and before the self-test.
    DisableCoreDumps();
    QApplication::setApplicationName("Keyhollow");
    QApplication::setApplicationVersion(KEYHOLLOW_VERSION);
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    QApplication app(argc, argv);
    return RunEntrySequence(app, TSelfTestPrimitives::Real());
}
