#include "app/StartUp.h"

#include "app/CommandLine.h"
#include "controls/Accessibility.h"
#include "mainwindow/DesktopIntegration.h"
#include "mainwindow/MainForm.h"
#include "platform/SingleInstance.h"
#include "theme/Theme.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QMessageBox>
#include <QPixmap>
#include <QString>

#include <cstdio>

std::string SelfTestFailureMessage(const std::string& label)
{
    return "Cryptographic self-test failed: " + label + "\r\n" + "The program will not start, to protect your data.";
}

std::optional<std::string> CheckPrimitivesBeforeStart(const TSelfTestPrimitives& primitives)
{
    // An exception out of a primitive (the random source failing, memory running out, anything
    // else) is a failed check like a wrong answer: the label of the running check, then what
    // was raised. It must never end the program without a word.
    std::string failedCheck;
    std::string reason;
    try {
        if (RunSelfTestWith(primitives, failedCheck)) {
            return std::nullopt;
        }
        return SelfTestFailureMessage(failedCheck);
    } catch (const std::exception& error) {
        reason = error.what();
    } catch (...) {
        reason = "unexpected error";
    }
    if (failedCheck.empty()) {
        failedCheck = "unexpected error";
    }
    return SelfTestFailureMessage(failedCheck + " (" + reason + ")");
}

void ShowStartUpError(const std::string& message)
{
    QMessageBox box(QMessageBox::Critical, QObject::tr("Error"), QString::fromStdString(message), QMessageBox::Ok);
    box.exec();
}

namespace {

// The logo mark at the sizes window managers and task bars ask for, on a transparent ground.
QIcon LogoIcon()
{
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
        TLayer layer = NewLayer(size, size, Black);
        layer.Image().fill(Qt::transparent);
        DrawLogo(layer, 0, 0, static_cast<float>(size));
        icon.addPixmap(QPixmap::fromImage(layer.Image()));
    }
    return icon;
}

}  // namespace

int RunEntrySequence(QApplication& app, const TSelfTestPrimitives& primitives, const QString& vaultFile,
                     TInstanceServer* server)
{
    if (const auto failure = CheckPrimitivesBeforeStart(primitives)) {
        ShowStartUpError(*failure);
        return 1;
    }
    QApplication::setWindowIcon(LogoIcon());
    // After the application object, whose own widgets' interfaces are registered with it.
    InstallAccessibility();
    TMainForm mainForm;
    mainForm.show();
    if (!vaultFile.isEmpty()) {
        mainForm.Desktop().Offer(vaultFile);
    }
    if (server != nullptr) {
        server->OnRequest = [&mainForm](const QString& file) { return mainForm.Desktop().Offer(file); };
    }
    app.exec();
    if (server != nullptr) {
        server->OnRequest = nullptr;
    }
    return 0;
}

QString VaultFileArgument(const TCommandLine& commandLine)
{
    if (commandLine.Files.empty()) {
        return {};
    }
    return QDir::cleanPath(QFileInfo(QString::fromStdString(commandLine.Files.front())).absoluteFilePath());
}

std::string HandedOverText(const QString& shownFile)
{
    return "Keyhollow is already running; its window now shows " + QDir::toNativeSeparators(shownFile).toStdString() +
           "\n";
}

std::string NoAnswerMessage()
{
    return "Keyhollow is already running, but its window does not answer.\r\n"
           "Wait a moment and try again, or end the program that is running.";
}

int RunFirstOrHandOver(QApplication& app, const TCommandLine& commandLine, const TSelfTestPrimitives& primitives)
{
    const QString vaultFile = VaultFileArgument(commandLine);
    TInstanceClaim claim = ClaimInstance(InstanceSocketName(), vaultFile);
    switch (claim.Outcome) {
    case TInstanceOutcome::ioHandedOver:
        std::fputs(HandedOverText(claim.Answer).c_str(), stdout);
        return 0;
    case TInstanceOutcome::ioNoAnswer:
        // The vault is not opened a second time behind the running window's back.
        ShowStartUpError(NoAnswerMessage());
        return 1;
    case TInstanceOutcome::ioFirst:
        break;
    }
    return RunEntrySequence(app, primitives, vaultFile, claim.Server.get());
}
