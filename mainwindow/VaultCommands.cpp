#include "mainwindow/VaultCommands.h"

#include "controls/ModernButton.h"
#include "controls/NavList.h"
#include "controls/ToastBar.h"
#include "dialogs/BackupDlg.h"
#include "dialogs/ThemedDialogs.h"
#include "mainwindow/AppSettings.h"
#include "mainwindow/Browsing.h"
#include "mainwindow/StatusLine.h"
#include "mainwindow/VaultSession.h"
#include "mainwindow/VaultView.h"
#include "platform/FileChoice.h"
#include "theme/BusyCursor.h"
#include "theme/SecretText.h"
#include "theme/Theme.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QMenu>

#include <memory>
#include <optional>

namespace {

const QString ProductName = "Keyhollow";
const char* const BackupFilter = "Keyhollow vault (*.khw)";
const char* const ImportFilter = "Keyhollow vault (*.khw);;All files (*)";

QString FullPath(const QString& file)
{
    return QDir::cleanPath(QFileInfo(file).absoluteFilePath());
}

// The folder a file dialog starts in: the remembered one while it exists, else the dialog's own.
QString StartFolder(const QString& folder)
{
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QString();
}

// Whether two paths name the same file, compared the way the platform compares file names.
bool SameFile(const QString& a, const QString& b)
{
#ifdef Q_OS_WIN
    constexpr Qt::CaseSensitivity platformCase = Qt::CaseInsensitive;
#else
    constexpr Qt::CaseSensitivity platformCase = Qt::CaseSensitive;
#endif
    return QString::compare(FullPath(a), FullPath(b), platformCase) == 0;
}

QString ImportSummary(std::int32_t added, std::int32_t skipped)
{
    QString text = added == 1 ? QString("1 entry imported") : QString("%1 entries imported").arg(added);
    if (skipped > 0) {
        text += QString::fromUtf8(" · %1 duplicates skipped").arg(skipped);
    }
    return text;
}

QString BackupProposedName(const QDate& date)
{
    return "Keyhollow-backup-" + date.toString("yyyy-MM-dd") + ".khw";
}

}  // namespace

TVaultCommands::TVaultCommands(const TCommandContext& context)
    : context_(context), settingsMenu_(new QMenu(context.Window)), categoryMenu_(new QMenu(context.Window))
{
    settingsMenu_->addAction("Back up vault...", [this] { BackUp(); });
    settingsMenu_->addAction("Import from backup...", [this] { ImportBackup(); });
    // Shown only while a sync tool's conflict copy lies beside the vault.
    mergeCopyAction_ = settingsMenu_->addAction("Merge conflict copy...", [this] {
        if (OnMergeConflictCopy) {
            OnMergeConflictCopy();
        }
    });
    mergeCopyAction_->setVisible(false);
    settingsMenu_->addSeparator();
    settingsMenu_->addAction("Change master password...", [this] { ChangeMasterPassword(); });
    settingsMenu_->addAction("Open or create another vault...", [this] {
        if (OnLeaveVault) {
            OnLeaveVault();
        }
    });
    settingsMenu_->addSeparator();
    settingsMenu_->addAction("About Keyhollow", [this] { ShowAbout(); });

    categoryMenu_->addAction("Rename category...", [this] { RenameCategory(); });
    categoryMenu_->addAction("Remove category (keep entries)", [this] { RemoveCategory(); });

    context_.View.SettingsButton()->OnClick = [this] { ShowSettingsMenu(); };
    context_.View.NavList()->OnItemMenu = [this](const QString& key, QPoint screenPoint) {
        ShowCategoryMenu(key, screenPoint);
    };
}

void TVaultCommands::ShowSettingsMenu()
{
    mergeCopyAction_->setVisible(HasConflictCopy && HasConflictCopy());
    TModernButton* button = context_.View.SettingsButton();
    settingsMenu_->popup(button->mapToGlobal(QPoint(0, button->height())));
}

void TVaultCommands::HideMenus()
{
    settingsMenu_->hide();
    categoryMenu_->hide();
}

void TVaultCommands::ApplyTheme()
{
    for (QMenu* menu : {settingsMenu_, categoryMenu_}) {
        QPalette colours = menu->palette();
        for (const QPalette::ColorRole role : {QPalette::Window, QPalette::Base, QPalette::Button}) {
            colours.setColor(role, ToQColor(Palette.Surface));
        }
        for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
            colours.setColor(role, ToQColor(Palette.Text));
        }
        colours.setColor(QPalette::Highlight, ToQColor(Palette.AccentSoft));
        colours.setColor(QPalette::HighlightedText, ToQColor(Palette.Text));
        colours.setColor(QPalette::Disabled, QPalette::Text, ToQColor(Palette.TextFaint));
        colours.setColor(QPalette::Disabled, QPalette::WindowText, ToQColor(Palette.TextFaint));
        for (const QPalette::ColorRole role : {QPalette::Mid, QPalette::Dark, QPalette::Light}) {
            colours.setColor(role, ToQColor(Palette.Border));
        }
        menu->setPalette(colours);
    }
}

void TVaultCommands::RefreshViews()
{
    context_.View.FillNavigation();
    context_.View.RefreshList(nullptr);
}

void TVaultCommands::ShowSettingsError()
{
    context_.Status.ShowMessage("Settings could not be saved: " + context_.Settings.Error(), tkError);
}

// Backup
// ------

void TVaultCommands::BackUp()
{
    if (!context_.Session.IsOpen()) {
        return;
    }
    TFileRequest request;
    request.Title = "Back up vault (choose a USB stick or external disk)";
    request.Filter = BackupFilter;
    request.DefaultSuffix = "khw";
    request.ProposedName = BackupProposedName(QDate::currentDate());
    request.StartFolder = StartFolder(context_.Settings.Values().BackupDir);
    request.Save = true;
    request.AskOverwrite = true;
    const std::optional<QString> choice = ChooseFile(context_.Window, request);
    if (!choice) {
        return;
    }
    const QString target = FullPath(*choice);

    try {
        TBusyCursor busy;
        context_.Session.Vault().BackupTo(target.toStdString());
    } catch (const std::exception& error) {
        ShowMessageDialog(context_.Window, "Backup failed", QString::fromUtf8(error.what()), true);
        return;
    }

    const bool recorded = context_.Settings.RecordBackup(context_.Session.FileName(), target);
    context_.Status.ShowSummary();
    ShowMessageDialog(context_.Window, "Backup saved",
                      "Your vault was copied and checked:\r\n" + QDir::toNativeSeparators(target) +
                          "\r\n\r\nThe backup is encrypted with your current master password. To restore it, use "
                          "\"Import from backup\", or open the file with \"Open another\" on the lock screen.",
                      false);
    if (!recorded) {
        // After the dialog, so that it is seen: the summary has replaced any earlier message.
        ShowSettingsError();
    }
}

// Import
// ------

void TVaultCommands::ImportBackup()
{
    if (!context_.Session.IsOpen()) {
        return;
    }
    TFileRequest request;
    request.Title = "Import from backup";
    request.Filter = ImportFilter;
    request.StartFolder = StartFolder(context_.Settings.Values().BackupDir);
    request.MustExist = true;
    const std::optional<QString> choice = ChooseFile(context_.Window, request);
    if (!choice) {
        return;
    }
    const QString source = FullPath(*choice);
    if (SameFile(source, context_.Session.FileName())) {
        ShowMessageDialog(context_.Window, "Same vault", "This is the vault that is already open.", true);
        return;
    }

    std::unique_ptr<TVault> backup;
    bool replaceAll = false;
    if (!ShowImportDialog(context_.Window, source, context_.Session.Vault().Count(), backup, replaceAll) ||
        backup == nullptr || !context_.Session.IsOpen()) {
        return;
    }

    // The list lets go of the entries a replace-all releases; an import that fails leaves the
    // vault as it was.
    context_.View.EntryList()->SetEntries({}, nullptr);
    std::int32_t added = 0;
    std::int32_t skipped = 0;
    try {
        context_.Session.Vault().ImportFrom(*backup, replaceAll, added, skipped);
    } catch (const std::exception& error) {
        backup.reset();
        RefreshViews();
        context_.Status.ShowMessage(
            QString("Import failed (%1). Your vault was not changed.").arg(QString::fromUtf8(error.what())), tkError);
        return;
    }
    backup.reset();

    context_.Session.Save();
    RefreshViews();
    context_.Status.ShowMessage(ImportSummary(added, skipped), tkSuccess);
}

// Master password
// ---------------

void TVaultCommands::ChangeMasterPassword()
{
    if (!context_.Session.IsOpen()) {
        return;
    }
    TSecretString current;
    TSecretString replacement;
    if (!ShowChangePasswordDialog(context_.Window, current, replacement)) {
        return;
    }

    TVault& vault = context_.Session.Vault();
    bool correct = false;
    QString failure;
    {
        TBusyCursor busy;
        try {
            correct = vault.CheckPassword(current);
            if (correct) {
                vault.ChangePassword(replacement);
            }
        } catch (const std::exception& error) {
            failure = QString::fromUtf8(error.what());
            if (correct) {
                // The vault was re-keyed in memory but its file was not written. Keys of the old
                // password go back in place, so that the next save writes the file under the
                // password the user was just told is still valid.
                try {
                    vault.ChangePassword(current);
                } catch (const std::exception&) {
                    // Its save fails the same way; the keys in memory are the old password's.
                }
            }
        }
    }
    WipeString(current);
    WipeString(replacement);

    if (!failure.isEmpty()) {
        ShowMessageDialog(context_.Window, "Could not change the password", failure, true);
    } else if (correct) {
        context_.Status.ShowMessage("Master password changed", tkSuccess);
    } else {
        ShowMessageDialog(context_.Window, "Wrong password", "The current password is not correct.", true);
    }
}

// Categories
// ----------

void TVaultCommands::ShowCategoryMenu(const QString& key, QPoint screenPoint)
{
    if (!context_.Session.IsOpen() || key.isEmpty() || key == FromUtf8(NoCategoryKey)) {
        return;
    }
    menuCategory_ = key;
    categoryMenu_->popup(screenPoint);
}

void TVaultCommands::RenameCategory()
{
    const QString oldName = menuCategory_;
    if (oldName.isEmpty() || !context_.Session.IsOpen()) {
        return;
    }
    const int count = context_.Session.Vault().CountInCategory(ToUtf8(oldName));
    QString newName = oldName;
    const QString message = QString("The new name is applied to all %1 entries in \"%2\". If another category "
                                    "already has this name, the two are combined.")
                                .arg(QString::number(count), oldName);
    if (!ShowInputDialog(context_.Window, "Rename category", message, "Category name", glTag, newName) ||
        !context_.Session.IsOpen()) {
        return;
    }
    if (newName == oldName) {
        return;
    }

    const int renamed = context_.Session.Vault().RenameCategory(ToUtf8(oldName), ToUtf8(newName));
    context_.Session.Save();
    context_.View.FillNavigation();
    context_.View.SelectCategory(newName);
    context_.View.RefreshList(nullptr);
    context_.Status.ShowMessage(
        QString("Category renamed to \"%1\" (%2 entries)").arg(newName, QString::number(renamed)), tkSuccess);
}

void TVaultCommands::RemoveCategory()
{
    const QString name = menuCategory_;
    if (name.isEmpty() || !context_.Session.IsOpen()) {
        return;
    }
    const int count = context_.Session.Vault().CountInCategory(ToUtf8(name));
    const QString message = QString("\"%1\" will be removed. Its %2 entries are kept and moved to Uncategorized.")
                                .arg(name, QString::number(count));
    if (!ShowConfirmDialog(context_.Window, "Remove category?", message, "Remove category", false) ||
        !context_.Session.IsOpen()) {
        return;
    }

    context_.Session.Vault().RemoveCategory(ToUtf8(name));
    context_.Session.Save();
    context_.View.FillNavigation();
    context_.View.NavList()->SelectKey(QString());
    context_.View.RefreshList(nullptr);
    context_.Status.ShowMessage(QString("Category \"%1\" removed").arg(name), tkSuccess);
}

// About
// -----

void TVaultCommands::ShowAbout()
{
    ShowAboutDialog(context_.Window, ProductName, KEYHOLLOW_VERSION,
                    QString::fromUtf8("AES-256 encryption · PBKDF2-SHA256, %1 iterations").arg(DefaultIterations),
                    context_.Settings.Values().VaultPath);
}
