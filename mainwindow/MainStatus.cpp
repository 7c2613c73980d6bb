// The status strip of the main window: the vault summary and transient messages.
#include "mainwindow/Browsing.h"
#include "mainwindow/MainForm.h"

#include "controls/ToastBar.h"

void TMainForm::UpdateStatus()
{
    if (!vault.IsOpen()) {
        return;
    }
    const int count = vault.Count();
    QString text = count == 1 ? QString("1 item") : QString("%1 items").arg(count);
    const double lastBackup = LastBackupOf(QString::fromStdString(vault.FileName()));
    if (lastBackup > 0) {
        text += QString::fromUtf8("  ·  last backup ") + FormatDayCount(lastBackup, false);
    } else {
        text += QString::fromUtf8("  ·  not backed up yet (Vault settings > Back up vault)");
    }
    // Milliseconds to whole minutes: 300000 gives 5.
    text += QString::fromUtf8("  ·  auto-lock after %1 min").arg(AutoLockInterval / 60000);
    statusStrip_->SetStatus(text, tkSuccess, -1.0f);
    // Zero means that no message is waiting to be replaced, so StatusTick leaves the strip alone.
    statusRestoreAt_ = 0;
}

void TMainForm::ShowStatus(const QString& message, int kind)
{
    if (clipboardPending_) {
        return;  // the clipboard countdown keeps the strip
    }
    statusStrip_->SetStatus(message, kind, -1.0f);
    // The time after which StatusTick brings the summary back; a newer message moves it on.
    statusRestoreAt_ = Now() + StatusMessageDuration;
}

void TMainForm::StatusTick()
{
    if (clipboardPending_) {
        ClipboardStep();
        return;
    }
    // If the vault has closed meanwhile, UpdateStatus returns early and the time stays set.
    if (statusRestoreAt_ != 0 && statusRestoreAt_ < Now()) {
        UpdateStatus();
    }
}
