/*
 * Keeps the open vault in step with its file when something else writes it, and folds in conflict
 * copies of it. A settled change reported by the watcher leads to Check(), which waits out modal
 * dialogs and merges only if the vault reports a change on disk. The methods share the list of
 * copies found, and OnConflictCopiesChanged is called only when that list changes. Start() takes
 * the file name from the session, and Stop() ends both the watching and the waiting.
 */
#include "mainwindow/DiskSync.h"

#include "controls/ToastBar.h"
#include "mainwindow/StatusLine.h"
#include "mainwindow/VaultSession.h"
#include "platform/FileWatcher.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

namespace {

constexpr int DialogPollInterval = 300;  // ms between two looks for the modal dialog's end

}  // namespace

TDiskSync::TDiskSync(const TCommandContext& context, QObject* owner)
    : context_(context), watcher_(new TFileWatcher(owner)), waitForDialog_(new QTimer(owner))
{
    watcher_->OnSettled = [this] { Check(); };
    waitForDialog_->setSingleShot(true);
    waitForDialog_->setInterval(DialogPollInterval);
    QObject::connect(waitForDialog_, &QTimer::timeout, owner, [this] { Check(); });
}

void TDiskSync::Start()
{
    watcher_->Watch(context_.Session.FileName());
    FindConflictCopies();
}

void TDiskSync::Stop()
{
    watcher_->Stop();
    waitForDialog_->stop();
    if (!copies_.isEmpty()) {
        copies_.clear();
        if (OnConflictCopiesChanged) {
            OnConflictCopiesChanged();
        }
    }
}

void TDiskSync::FindConflictCopies()
{
    // A closed session yields an empty list, which withdraws copies offered before.
    const QStringList found = context_.Session.IsOpen() ? ConflictCopiesOf(context_.Session.FileName()) : QStringList();
    if (found != copies_) {
        copies_ = found;
        if (OnConflictCopiesChanged) {
            OnConflictCopiesChanged();
        }
    }
}

void TDiskSync::Check()
{
    if (!context_.Session.IsOpen()) {
        return;
    }
    if (QApplication::activeModalWidget() != nullptr) {
        // The timer is single-shot, so Check() starts it anew about every 300 ms until no dialog
        // is modal.
        waitForDialog_->start();
        return;
    }
    FindConflictCopies();
    if (!context_.Session.Vault().ChangedOnDisk()) {
        return;  // our own save, or a change that left the bytes as they were
    }
    QString readError;
    const bool changed = context_.Session.MergeFromDisk(readError);
    if (!readError.isEmpty()) {
        // Most often a sync tool still writing the file: the next change of it brings another try.
        context_.Status.ShowMessage("The vault file changed on disk but could not be read: " + readError, tkError);
    } else if (context_.Session.SaveCancelled()) {
        context_.Status.ShowMessage(TVaultSession::CancelledMessage(), tkError);
    } else if (changed) {
        context_.Status.ShowMessage("Updated from disk", tkSuccess);
    }
}

void TDiskSync::MergeConflictCopy()
{
    // Searches again first, since the list may be out of date by now.
    FindConflictCopies();
    if (copies_.isEmpty() || !context_.Session.IsOpen()) {
        return;
    }
    const QString copy = copies_.first();
    const QString name = QFileInfo(copy).fileName();
    if (!context_.Session.MergeCopy(copy)) {
        if (context_.Session.SaveCancelled()) {
            context_.Status.ShowMessage("Conflict copy not merged", tkNeutral);
        }
        return;
    }
    // Merged and saved: the copy is not offered again.
    QFile::remove(copy + ".merged");
    // QFile::rename() does not overwrite an existing file, so a .merged file from an earlier merge
    // has to be gone first.
    if (!QFile::rename(copy, copy + ".merged")) {
        context_.Status.ShowMessage("Merged " + name + ", but it could not be renamed", tkError);
    } else {
        context_.Status.ShowMessage("Merged the conflict copy " + name, tkSuccess);
    }
    FindConflictCopies();
}
