#include "mainwindow/VaultSession.h"

QString TVaultSession::FileName() const
{
    return QString::fromStdString(vault_.FileName());
}

void TVaultSession::Open(const QString& fileName, std::string_view password, bool create)
{
    if (create) {
        vault_.CreateNew(fileName.toStdString(), password);
    } else {
        vault_.Open(fileName.toStdString(), password);
    }
}

bool TVaultSession::Save()
{
    try {
        lastSaveConfirmed_ = vault_.Save() == TSaveOutcome::soConfirmed;
        return true;
    } catch (const std::exception& error) {
        if (OnSaveFailed) {
            OnSaveFailed(QString::fromUtf8(error.what()));
        }
        return false;
    }
}
