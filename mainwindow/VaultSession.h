// TVaultSession: the one vault of the run while it is open, its file and its saving. A change is
// made to Vault() in memory and then saved; a save that fails keeps the change in memory and is
// reported, and the next successful save writes it.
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
    // Wipes the entries and the keys.
    void Close() noexcept { vault_.Close(); }

    // Writes the vault after a change. A failure goes to OnSaveFailed with the store's message;
    // the change stays in memory. Returns whether it was saved.
    bool Save();
    std::function<void(const QString& error)> OnSaveFailed;
    // Whether the disk confirmed the last successful save: the new file is in place, but when the
    // final flush of its folder failed the write may not survive a power cut.
    bool LastSaveConfirmed() const { return lastSaveConfirmed_; }

private:
    TVault vault_;
    bool lastSaveConfirmed_ = true;
};
