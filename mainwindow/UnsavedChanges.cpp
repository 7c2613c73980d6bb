/*
 * Deals with changes that are still unsaved when the vault is about to close. ResolveBeforeLeaving
 * asks the user and repeats until the matter is settled, while KeepForRecovery asks nothing and
 * falls back to a recovery file. OfferRecovery finds that file after the next unlock, because both
 * derive its name from the vault's save path.
 */
#include "mainwindow/UnsavedChanges.h"

#include "dialogs/ThemedDialogs.h"
#include "mainwindow/AppSettings.h"
#include "mainwindow/StatusLine.h"
#include "mainwindow/VaultSession.h"
#include "platform/FileChoice.h"
#include "theme/BusyCursor.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <exception>

namespace {

const char* const CopyFilter = "Keyhollow vault (*.khw)";

}  // namespace

TUnsavedChanges::TUnsavedChanges(const TCommandContext& context) : context_(context) {}

// The name carries the first 16 hex digits of the path's SHA-256, so it has a fixed length and no
// characters a file name could not hold. The same path must give the same name at every start, or
// an existing recovery file is no longer found.
QString TUnsavedChanges::RecoveryFileFor(const QString& settingsDir, const std::string& savePath)
{
    const QByteArray digest =
        QCryptographicHash::hash(QByteArray::fromStdString(savePath), QCryptographicHash::Sha256).toHex().left(16);
    return settingsDir + "recovery-" + QString::fromLatin1(digest) + ".khw";
}

QString TUnsavedChanges::RecoveryFile() const
{
    return RecoveryFileFor(context_.Settings.Values().SettingsDir, context_.Session.Vault().SavePath());
}

bool TUnsavedChanges::ResolveBeforeLeaving()
{
    // "Try again" has no branch of its own: it falls through to the next round, as does a copy
    // that was cancelled or failed.
    while (context_.Session.IsOpen() && context_.Session.Unsaved()) {
        QString error;
        {
            // The inner block ends the busy cursor before the dialog opens.
            TBusyCursor busy;
            if (context_.Session.TrySave(error, true)) {
                return true;
            }
        }
        const int choice =
            ShowChoiceDialog(context_.Window, "Changes not saved",
                             "Your latest changes could not be saved to the vault file:\n" + error +
                                 "\n\nTry again, save a copy of the vault somewhere else, or discard the changes.",
                             {{"Try again"}, {QString::fromUtf8("Save a copy\u2026")}, {"Discard changes", true}});
        if (choice == 1 && SaveCopy()) {
            return true;
        }
        // Nothing is undone here; returning true lets the caller leave with the changes still
        // unsaved.
        if (choice == 2) {
            return true;
        }
        if (choice < 0) {
            return false;
        }
    }
    return true;
}

bool TUnsavedChanges::SaveCopy()
{
    const QFileInfo vaultFile(context_.Session.FileName());
    TFileRequest request;
    request.Title = "Save a copy of the vault";
    request.Filter = CopyFilter;
    request.DefaultSuffix = "khw";
    request.ProposedName = vaultFile.completeBaseName() + " (copy).khw";
    request.StartFolder = vaultFile.absolutePath();
    request.Save = true;
    request.AskOverwrite = true;
    const std::optional<QString> choice = ChooseFile(context_.Window, request);
    if (!choice) {
        return false;
    }
    const QString target = QFileInfo(*choice).absoluteFilePath();
    try {
        TBusyCursor busy;
        context_.Session.Vault().SaveCopyTo(target.toStdString());
    } catch (const std::exception& error) {
        ShowMessageDialog(context_.Window, "Saving the copy failed", QString::fromUtf8(error.what()), true);
        return false;
    }
    return true;
}

void TUnsavedChanges::KeepForRecovery()
{
    if (!context_.Session.IsOpen() || !context_.Session.Unsaved()) {
        return;
    }
    QString error;
    if (context_.Session.TrySave(error, false)) {
        return;
    }
    // The vault locks either way: it may not stay open with nobody at the window. When even the
    // settings folder takes nothing, there is no place left to keep the changes.
    if (!MakeSettingsFolder(context_.Settings.Values(), error)) {
        return;
    }
    try {
        context_.Session.Vault().SaveCopyTo(RecoveryFile().toStdString());
    } catch (const std::exception&) {
        // Clears a half-written copy. The recovery file itself is not removed, so one kept by an
        // earlier lock is not deleted here.
        QFile::remove(RecoveryFile() + ".tmp");
    }
}

void TUnsavedChanges::OfferRecovery()
{
    if (!context_.Session.IsOpen()) {
        return;
    }
    const QString file = RecoveryFile();
    if (!QFileInfo(file).isFile()) {
        return;
    }
    const int choice = ShowChoiceDialog(
        context_.Window, "Recover unsaved changes?",
        "When this vault last locked by itself, changes that could not be saved were kept in a recovery file "
        "(encrypted like the vault). Merge them into the vault now?",
        {{"Merge"}, {"Discard", true}});
    if (choice == 0) {
        // The file is deleted only after the merge succeeded. After a failed merge, or a dialog
        // closed without a choice, it stays and is offered again.
        if (context_.Session.MergeCopy(file)) {
            QFile::remove(file);
            context_.Status.ShowMessage("Unsaved changes recovered", tkSuccess);
        }
    } else if (choice == 1) {
        QFile::remove(file);
        context_.Status.ShowMessage("Recovery file discarded", tkNeutral);
    }
}
