// TVaultSession: the one vault of the run while it is open, its file and its saving. A change is
// made to Vault() in memory and then saved; a save that fails keeps the change in memory and is
// reported, and the next successful save writes it. Until then the session counts its changes as
// unsaved, so that nothing leaves memory unasked.
//
// Saving merges first: when another writer (the same vault on another device, through a sync
// tool) changed the file since it was last read or written here, its version is merged in before
// the write, so that no edit made there is lost. When that writer changed the master password,
// the file's current one is asked for; Cancel writes nothing and keeps the change in memory.
#pragma once

#include "store/VaultStore.h"

#include <QString>

#include <functional>
#include <string_view>

class TVaultSession {
public:
    TVault& Vault() { return vault_; }
    const TVault& Vault() const { return vault_; }
    bool IsOpen() const { return vault_.IsOpen(); }
    QString FileName() const;

    // Creates a vault at the file, or opens the file; raises what the store raises.
    void Open(const QString& fileName, std::string_view password, bool create);
    // Wipes the entries and the keys (unsaved changes included: the caller has dealt with them).
    void Close() noexcept
    {
        vault_.Close();
        unsaved_ = false;
    }

    // Writes the vault after a change, merging another writer's version first. A failure goes to
    // OnSaveFailed with the store's message; the change stays in memory. Returns whether it was
    // saved. After a save that merged entries in, OnMerged runs.
    bool Save();
    std::function<void(const QString& error)> OnSaveFailed;
    // Whether the disk confirmed the last successful save: the new file is in place, but when the
    // final flush of its folder failed the write may not survive a power cut.
    bool LastSaveConfirmed() const { return lastSaveConfirmed_; }
    // True when the last Save stopped because the password of a re-keyed file was not given.
    bool SaveCancelled() const { return saveCancelled_; }
    // True from a failed or cancelled save until the next successful one: changes in memory that
    // the file lacks.
    bool Unsaved() const { return unsaved_; }
    // Save once more without reporting: a failure's message lands in `error`, not in OnSaveFailed.
    // Without mayAsk, a file re-keyed elsewhere fails at once instead of asking for its password
    // (nobody may be there to answer).
    bool TrySave(QString& error, bool mayAsk);

    // Merges the file's new version when another writer changed it, and saves when the merge
    // leaves something the file lacks. Returns whether any entry changed here. A file that cannot
    // be read (a sync tool still writing it) leaves its message in readError; a failing save goes
    // to OnSaveFailed; a cancelled password prompt shows in SaveCancelled().
    bool MergeFromDisk(QString& readError);
    // Merges another copy of the vault (a sync tool's conflict copy, a recovery file) and saves.
    // Returns whether it was saved.
    bool MergeCopy(const QString& fileName);

    // Asks for the current master password of a file re-keyed on another device (or of a
    // conflict copy under another password). False: cancelled.
    std::function<bool(const QString& message, TSecretString& password)> AskPassword;
    // Before any operation that may merge: the views remember what they show (entries a merge
    // removes are released). After a merge that changed entries: the views show the vault anew.
    std::function<void()> OnAboutToMerge;
    std::function<void(const TMergeReport& report)> OnMerged;

    // The status strip's text after a cancelled password prompt.
    static QString CancelledMessage();

private:
    // Runs the store operation; on EVaultRekeyedError asks for the password and runs the
    // password's operation until it is right or the prompt is cancelled.
    bool WithPassword(const std::function<void()>& plain, const std::function<void(std::string_view)>& withPassword);
    void Fail(const QString& error);

    TVault vault_;
    bool lastSaveConfirmed_ = true;
    bool saveCancelled_ = false;
    bool unsaved_ = false;
};
