// Keyhollow's entry sequence: name the application, let Qt scale to the screen, prove the
// cryptographic primitives right, and only then build the main window.
#include "app/StartUp.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication::setApplicationName("Keyhollow");
    QApplication::setApplicationVersion(KEYHOLLOW_VERSION);
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    QApplication app(argc, argv);
    return RunEntrySequence(app, TSelfTestPrimitives::Real());
}
