// The program as a screen reader meets it, for the test that reads it through AT-SPI
// (atspi_reader.py): the real main window over a vault written into $XDG_DATA_HOME/Keyhollow with
// the entries below. The master password is the first line of standard input, so that it never
// stands on a command line. The window closes by itself after a while, should the reader be gone.
#include "TestVault.h"
#include "controls/Accessibility.h"
#include "mainwindow/MainForm.h"
#include "store/VaultStore.h"
#include "theme/Theme.h"

#include <QApplication>
#include <QDir>
#include <QStandardPaths>
#include <QTimer>

#include <cstdio>
#include <iostream>
#include <string>

namespace {

constexpr int LifetimeMilliseconds = 180000;

const std::vector<TEntrySpec> Samples = {
    {"GitHub", "octo", "gh-sample-Secret-42", "github.com", "Work"},
    {"Bank", "me", "bank-sample-Secret-7", "", "Money"},
};

}  // namespace

int main(int argc, char* argv[])
{
    TSecretString password;
    {
        std::string line;
        std::getline(std::cin, line);
        password.assign(line.begin(), line.end());
        WipeString(line);
    }
    if (password.empty()) {
        std::fputs("the master password is the first line of standard input\n", stderr);
        return 2;
    }

    QApplication::setApplicationName("Keyhollow");
    QApplication app(argc, argv);
    InstallAccessibility();

    const QString folder =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Keyhollow");
    QDir().mkpath(folder);
    WriteTestVault(folder + QStringLiteral("/vault.khw"), Samples, password);
    WipeString(password);

    TMainForm form;
    form.show();
    QTimer::singleShot(LifetimeMilliseconds, &form, [&form] { form.close(); });
    return app.exec();
}
