// TUnsavedChanges: changes that a failed save left in memory are never dropped unasked.
//
// Leaving the vault with the user at the window (the lock button, Ctrl+L, Ctrl+Q, closing the
// window, opening another vault) tries the save once more and, when it fails again, lets the user
// choose: "Try again", "Save a copy…" (a complete vault file with the same password, wherever the
// user chooses) or "Discard changes". A lock with nobody to ask (auto-lock, minimising) cannot
// wait for an answer: the vault goes, encrypted as usual, into a recovery file in the settings
// folder, and the next unlock of that vault offers to merge it back.
#pragma once

#include "mainwindow/CommandContext.h"

#include <QString>

#include <string>

class TUnsavedChanges {
public:
    explicit TUnsavedChanges(const TCommandContext& context);

    // True when the vault may be left: nothing unsaved, saved now, copied elsewhere, or the
    // changes discarded by the user. False: the user chose to stay.
    bool ResolveBeforeLeaving();
    // A last save without asking anything; failing that, the recovery file.
    void KeepForRecovery();
    // After an unlock: a recovery file of this vault is offered for merging, then deleted.
    void OfferRecovery();

    // The recovery file of the vault saved at savePath: in the settings folder, named after the
    // path, so that each vault has its own.
    static QString RecoveryFileFor(const QString& settingsDir, const std::string& savePath);
    QString RecoveryFile() const;

private:
    // "Save a copy…": the file dialog, then the copy. True when a copy was written.
    bool SaveCopy();

    TCommandContext context_;
};
