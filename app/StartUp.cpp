#include "app/StartUp.h"

#include "mainwindow/MainForm.h"

#include <QApplication>
#include <QMessageBox>
#include <QString>

std::string SelfTestFailureMessage(const std::string& label)
{
    return "Cryptographic self-test failed: " + label + "\r\n" + "The program will not start, to protect your data.";
}

std::optional<std::string> CheckPrimitivesBeforeStart(const TSelfTestPrimitives& primitives)
{
    std::string failedCheck;
    try {
        if (RunSelfTestWith(primitives, failedCheck)) {
            return std::nullopt;
        }
    } catch (const EVaultRandomError& error) {
        // Only the random check draws from the system source; name it and the call that failed.
        return SelfTestFailureMessage(std::string("Random generator (") + error.what() + ")");
    }
    return SelfTestFailureMessage(failedCheck);
}

void ShowStartUpError(const std::string& message)
{
    QMessageBox box(QMessageBox::Critical, QObject::tr("Error"), QString::fromStdString(message), QMessageBox::Ok);
    box.exec();
}

int RunEntrySequence(QApplication& app, const TSelfTestPrimitives& primitives)
{
    if (const auto failure = CheckPrimitivesBeforeStart(primitives)) {
        ShowStartUpError(*failure);
        return 1;
    }
    TMainForm mainForm;
    mainForm.show();
    app.exec();
    return 0;
}
