/*
 * Folds bursts of file-system signals into one callback, and finds conflict copies by their names.
 * Both watcher signals lead to Touched, which restarts a single-shot timer whose timeout calls
 * OnSettled. Signals are not filtered by path, so a neighbour appearing in the folder also
 * triggers the callback.
 */
#include "platform/FileWatcher.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QTimer>

namespace {

constexpr int DefaultSettleDelay = 250;

}  // namespace

TFileWatcher::TFileWatcher(QObject* parent)
    : QObject(parent), watcher_(new QFileSystemWatcher(this)), settle_(new QTimer(this))
{
    settle_->setSingleShot(true);
    settle_->setInterval(DefaultSettleDelay);
    connect(settle_, &QTimer::timeout, this, [this] {
        if (OnSettled) {
            OnSettled();
        }
    });
    connect(watcher_, &QFileSystemWatcher::fileChanged, this, [this] { Touched(); });
    connect(watcher_, &QFileSystemWatcher::directoryChanged, this, [this] { Touched(); });
}

void TFileWatcher::Watch(const QString& fileName)
{
    Stop();
    // Made absolute because Touched looks for this exact string in the watcher's list.
    fileName_ = QFileInfo(fileName).absoluteFilePath();
    watcher_->addPath(QFileInfo(fileName_).absolutePath());
    if (QFileInfo::exists(fileName_)) {
        watcher_->addPath(fileName_);
    }
}

void TFileWatcher::Stop()
{
    // Drops a callback still pending for the previous file.
    settle_->stop();
    const QStringList watched = watcher_->files() + watcher_->directories();
    if (!watched.isEmpty()) {
        watcher_->removePaths(watched);
    }
    fileName_.clear();
}

void TFileWatcher::SetSettleDelay(int milliseconds)
{
    settle_->setInterval(milliseconds);
}

void TFileWatcher::Touched()
{
    if (fileName_.isEmpty()) {
        return;
    }
    // A replaced file drops out of the watch; the new one under the same name joins it.
    if (!watcher_->files().contains(fileName_) && QFileInfo::exists(fileName_)) {
        watcher_->addPath(fileName_);
    }
    // Restarts a running countdown: with 250 ms, changes at 0 and 200 give one call at 450.
    settle_->start();
}

QStringList ConflictCopiesOf(const QString& vaultFile)
{
    const QFileInfo vault(vaultFile);
    const QString stem = vault.completeBaseName();
    const QString suffix = vault.suffix().isEmpty() ? QString() : "." + vault.suffix();
    QStringList copies;
    const QDir folder = vault.absoluteDir();
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden, QDir::Name)) {
        if (name == vault.fileName() || !name.endsWith(suffix)) {
            continue;
        }
        // What stands between stem and suffix: for "Work.kh", the name "Work (conflict 1).kh" has
        // 20 - 4 - 3 = 13 characters there, " (conflict 1)".
        const QString middle = name.mid(stem.size(), name.size() - stem.size() - suffix.size());
        if (!name.startsWith(stem)) {
            continue;
        }
        const bool syncthing = middle.startsWith(".sync-conflict-");
        const bool bracketed = middle.startsWith(" (") && middle.endsWith(")") &&
                               (middle.contains("conflicted copy") || middle.startsWith(" (conflict"));
        if (syncthing || bracketed) {
            copies << folder.filePath(name);
        }
    }
    return copies;
}
