// TFileWatcher: tells when a file changed on disk, a moment after the changes settle. It watches
// the file and its folder: a program that replaces the file atomically (a new file renamed over
// it, as sync tools and our own save do) swaps the file, which the folder's watch sees, and the
// new file is watched from then on.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QFileSystemWatcher;
class QTimer;

class TFileWatcher : public QObject {
    Q_OBJECT

public:
    explicit TFileWatcher(QObject* parent = nullptr);

    // Watches the file (and its folder) instead of what was watched before.
    void Watch(const QString& fileName);
    void Stop();
    const QString& FileName() const { return fileName_; }

    // Called once, SettleDelay ms after the last change of the file or its folder.
    std::function<void()> OnSettled;
    void SetSettleDelay(int milliseconds);

private:
    void Touched();

    QFileSystemWatcher* watcher_;
    QTimer* settle_;
    QString fileName_;
};

// The sync tools' conflict copies of a vault file in its folder, sorted by name: Syncthing's
// "NAME.sync-conflict-DATE-TIME-DEVICE.EXT", and Dropbox's or Nextcloud's "NAME (… conflicted
// copy …).EXT" and "NAME (conflict …).EXT". Copies already merged (renamed with ".merged") are not listed.
QStringList ConflictCopiesOf(const QString& vaultFile);
