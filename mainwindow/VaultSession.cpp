/*
 * Runs the vault's saves and merges behind one password loop and turns their exceptions into
 * callbacks and flags. Save, MergeFromDisk and MergeCopy each hand WithPassword two variants of a
 * store call, one without a password and one with it. TrySave goes through Save with the callbacks
 * swapped for its own, and both merges can end in Save, which records whether memory is ahead of
 * the file.
 */
#include "mainwindow/VaultSession.h"

QString TVaultSession::FileName() const
{
    return QString::fromStdString(vault_.FileName());
}

void TVaultSession::Open(const QString& fileName, std::string_view password, bool create)
{
    unsaved_ = false;
    if (create) {
        vault_.CreateNew(fileName.toStdString(), password);
    } else {
        vault_.Open(fileName.toStdString(), password);
    }
}

QString TVaultSession::CancelledMessage()
{
    return QString::fromUtf8("Not saved: the master password was changed on another device. Your change is kept.");
}

void TVaultSession::Fail(const QString& error)
{
    if (OnSaveFailed) {
        OnSaveFailed(error);
    }
}

bool TVaultSession::WithPassword(const std::function<void()>& plain,
                                 const std::function<void(std::string_view)>& withPassword)
{
    // Cleared on each run, so SaveCancelled() tells about the latest operation only; a Save that
    // follows a merge clears it again.
    saveCancelled_ = false;
    if (OnAboutToMerge) {
        OnAboutToMerge();
    }
    QString message;
    try {
        // Only a re-keyed file leads on to the prompt; other standard exceptions are reported and
        // end the operation.
        plain();
        return true;
    } catch (const EVaultRekeyedError& error) {
        message = QString::fromUtf8(error.what());
    } catch (const std::exception& error) {
        Fail(QString::fromUtf8(error.what()));
        return false;
    }
    for (;;) {
        TSecretString password;
        // An unset AskPassword counts as a cancelled prompt, which TrySave relies on. Nothing goes
        // to Fail here.
        if (!AskPassword || !AskPassword(message, password)) {
            saveCancelled_ = true;
            return false;
        }
        try {
            withPassword(password);
            WipeString(password);
            return true;
        } catch (const EVaultAuthError&) {
            WipeString(password);
            message = QString::fromUtf8("Wrong password. Enter the master password the vault has now.");
        } catch (const std::exception& error) {
            WipeString(password);
            Fail(QString::fromUtf8(error.what()));
            return false;
        }
    }
}

bool TVaultSession::Save()
{
    TSaveOutcome outcome = TSaveOutcome::soConfirmed;
    const bool saved =
        WithPassword([this, &outcome] { outcome = vault_.Save(); },
                     [this, &outcome](std::string_view password) { outcome = vault_.SaveMerging(password); });
    if (saved) {
        lastSaveConfirmed_ = outcome == TSaveOutcome::soConfirmed;
    }
    unsaved_ = !saved;
    if (saved && vault_.LastMerge().ChangedEntries() && OnMerged) {
        OnMerged(vault_.LastMerge());
    }
    return saved;
}

bool TVaultSession::MergeFromDisk(QString& readError)
{
    readError.clear();
    TMergeReport report;
    // Borrows OnSaveFailed so that a read failure lands in readError. It is put back before the
    // Save below, whose failures belong to the caller's handler.
    const auto saveFailed = std::move(OnSaveFailed);
    OnSaveFailed = [&readError](const QString& error) { readError = error; };
    const bool merged =
        WithPassword([this, &report] { report = vault_.MergeFromDisk(); },
                     [this, &report](std::string_view password) { report = vault_.MergeFromDisk(password); });
    OnSaveFailed = saveFailed;
    if (!merged) {
        return false;
    }
    if (report.ChangedEntries() && OnMerged) {
        OnMerged(report);
    }
    if (report.NeedsSave) {
        Save();
    }
    // Still true when that Save failed: the merged entries are in memory either way.
    return report.ChangedEntries();
}

bool TVaultSession::MergeCopy(const QString& fileName)
{
    const std::string name = fileName.toStdString();
    TMergeReport report;
    const bool merged =
        WithPassword([this, &name, &report] { report = vault_.MergeFile(name); },
                     [this, &name, &report](std::string_view password) { report = vault_.MergeFile(name, password); });
    if (!merged) {
        return false;
    }
    if (report.ChangedEntries() && OnMerged) {
        OnMerged(report);
    }
    return Save();
}

bool TVaultSession::TrySave(QString& error, bool mayAsk)
{
    error.clear();
    const auto saveFailed = std::move(OnSaveFailed);
    // Both callbacks are taken out for one Save and put back after it; without mayAsk a re-keyed
    // file finds no prompt.
    const auto askPassword = std::move(AskPassword);
    OnSaveFailed = [&error](const QString& message) { error = message; };
    AskPassword = nullptr;
    if (mayAsk) {
        AskPassword = askPassword;
    }
    const bool saved = Save();
    OnSaveFailed = saveFailed;
    AskPassword = askPassword;
    // A cancelled prompt calls no failure handler, so the error is still empty and gets its text
    // here.
    if (!saved && error.isEmpty()) {
        error = CancelledMessage();
    }
    return saved;
}
