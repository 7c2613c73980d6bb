// TDiskSync: keeps the open vault in step with its file when another writer (the same vault on
// another device, copied here by a sync tool) changes it. It watches the file; a moment after a
// change settles it merges the new version in, and the status strip says "Updated from disk".
// While a modal dialog is open the merge waits until it closes, so that nobody typing is
// interrupted (a save at the end of that dialog merges anyway). It also finds the sync tools'
// conflict copies beside the vault and merges one on request, renaming it with ".merged".
#pragma once

#include "mainwindow/CommandContext.h"

#include <QString>
#include <QStringList>

#include <functional>

class QObject;
class QTimer;
class TFileWatcher;

class TDiskSync {
public:
    TDiskSync(const TCommandContext& context, QObject* owner);

    // Watches the open vault's file; Stop ends the watch (locking, closing).
    void Start();
    void Stop();

    // Merges the file's new version now when it changed; with a modal dialog open, once it closes.
    void Check();

    // The conflict copies found beside the vault when it was last checked.
    const QStringList& ConflictCopies() const { return copies_; }
    // Merges the first conflict copy into the vault, saves, and renames the copy with ".merged".
    void MergeConflictCopy();
    // The list of conflict copies changed: the summary shows it.
    std::function<void()> OnConflictCopiesChanged;

    TFileWatcher& Watcher() const { return *watcher_; }

private:
    void FindConflictCopies();

    TCommandContext context_;
    TFileWatcher* watcher_;
    QTimer* waitForDialog_;
    QStringList copies_;
};
