// TEntryCommands: the commands on single entries. New, edit and delete with their dialogs and a
// save after every change; copying a field through the clipboard guard; opening the website.
// Wired to the vault view's buttons and the entry list's keys.
#pragma once

#include "mainwindow/CommandContext.h"

#include <QString>

class TClipboardGuard;

class TEntryCommands {
public:
    TEntryCommands(const TCommandContext& context, TClipboardGuard& clipboard);

    // Each does nothing while no vault is open (or no entry is selected, for the last eight).
    void NewEntry();
    void EditEntry();
    void DeleteEntry();
    void CopyUsername();
    void CopyPassword();
    void CopyWebsite();
    void OpenInBrowser();
    // The code the details pane shows now.
    void CopyOneTimeCode();
    // An earlier password, by its row in the history (0: the newest).
    void CopyHistoryPassword(int row);

private:
    // Refreshes the views after a change and reports it, or that saving failed.
    void AfterChange(bool saved, const QString& message, int kind);

    TCommandContext context_;
    TClipboardGuard& clipboard_;
};
