/*
 * Carries out the commands of the settings menu and the category menu. The constructor ties each
 * menu item to a method, which typically checks that a vault is open, asks the user through
 * dialogs, changes the vault, saves the session, refreshes the views and reports on the status
 * line. The vault can close while a dialog is open, so several methods check the session again
 * afterwards. ShowCategoryMenu leaves the clicked category in menuCategory_, where renaming and
 * removing pick it up. Failures of backup, import, export and password change arrive as exceptions
 * and are shown to the user.
 */
#include "mainwindow/VaultCommands.h"

#include "KeyhollowVersion.h"
#include "controls/ModernButton.h"
#include "controls/NavList.h"
#include "controls/ToastBar.h"
#include "dialogs/BackupDlg.h"
#include "dialogs/CsvImportDlg.h"
#include "dialogs/ThemedDialogs.h"
#include "interchange/Interchange.h"
#include "mainwindow/AppSettings.h"
#include "mainwindow/Browsing.h"
#include "mainwindow/HealthCommands.h"
#include "mainwindow/StatusLine.h"
#include "mainwindow/VaultSession.h"
#include "mainwindow/VaultView.h"
#include "platform/FileChoice.h"
#include "theme/BusyCursor.h"
#include "theme/SecretText.h"
#include "theme/Theme.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>

#include <memory>
#include <optional>

namespace {

const QString ProductName = "Keyhollow";
const char* const BackupFilter = "Keyhollow vault (*.khw)";
const char* const ImportFilter = "Keyhollow vault (*.khw);;All files (*)";
const char* const CsvFilter = "CSV files (*.csv);;All files (*)";

QString FullPath(const QString& file)
{
    // Folds "." and ".." away, so that SameFile sees two spellings of one path as equal. Links are
    // not resolved.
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
    // With nothing skipped the text ends after "imported"; one duplicate gets the singular
    // wording, and three give " · 3 duplicates skipped".
    QString text = EntryCountText(added) + " imported";
    if (skipped > 0) {
        text += skipped == 1 ? QString::fromUtf8(" · 1 duplicate skipped")
                             : QString::fromUtf8(" · %1 duplicates skipped").arg(skipped);
    }
    return text;
}

QString BackupProposedName(const QDate& date)
{
    // Year first, so that backups sorted by name are also sorted by age. A second backup on the
    // same day proposes the same name, which is why BackUp asks for the overwrite question.
    return "Keyhollow-backup-" + date.toString("yyyy-MM-dd") + ".khw";
}

QString ExportProposedName(const QDate& date)
{
    return "Keyhollow-export-" + date.toString("yyyy-MM-dd") + ".csv";
}

}  // namespace

// Both menus are children of the window, which deletes them. Their actions and the two view
// callbacks capture this object, so it must outlive any moment at which one of them can still
// fire.
TVaultCommands::TVaultCommands(const TCommandContext& context)
    : context_(context), settingsMenu_(new QMenu(context.Window)), categoryMenu_(new QMenu(context.Window))
{
    settingsMenu_->addAction("Back up vault...", [this] { BackUp(); });
    settingsMenu_->addAction("Import from backup...", [this] { ImportBackup(); });
    settingsMenu_->addAction(QString::fromUtf8("Import from another app\u2026"), [this] { ImportCsv(); });
    settingsMenu_->addAction(QString::fromUtf8("Export to CSV\u2026"), [this] { ExportCsv(); });
    settingsMenu_->addAction(QString::fromUtf8("Check against a breached-password list\u2026"),
                             [this] { ChooseBreachList(context_); });
    // Shown only while a sync tool's conflict copy lies beside the vault.
    mergeCopyAction_ = settingsMenu_->addAction(QString::fromUtf8("Merge conflict copy\u2026"), [this] {
        // The callbacks are set from outside after construction; until then the item does nothing.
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
    // Asked anew each time the menu opens, because a conflict copy can appear or vanish while the
    // program runs.
    mergeCopyAction_->setVisible(HasConflictCopy && HasConflictCopy());
    TModernButton* button = context_.View.SettingsButton();
    // Opens at the lower left corner of the button. popup returns at once, so the program goes on
    // running while the menu is open.
    settingsMenu_->popup(button->mapToGlobal(QPoint(0, button->height())));
}

// Because popup does not wait, a menu can still be open when the window changes under it; this
// closes both. Hiding a menu that is already hidden has no effect.
void TVaultCommands::HideMenus()
{
    settingsMenu_->hide();
    categoryMenu_->hide();
}

// The colours are copied into each menu's palette, so this must run again whenever the theme's
// Palette changes. The constructor does not call it.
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
        // Setting a role without a group sets it for all groups, disabled included. The faint
        // colours must therefore come after the general ones, or they would be overwritten.
        colours.setColor(QPalette::Disabled, QPalette::Text, ToQColor(Palette.TextFaint));
        colours.setColor(QPalette::Disabled, QPalette::WindowText, ToQColor(Palette.TextFaint));
        for (const QPalette::ColorRole role : {QPalette::Mid, QPalette::Dark, QPalette::Light}) {
            colours.setColor(role, ToQColor(Palette.Border));
        }
        menu->setPalette(colours);
    }
}

// Fills the navigation and the entry list again after an import. Renaming and removing a category
// do the same two steps themselves, because they choose a category in between.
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
    // The menu items are not disabled without an open vault; the methods that need one return
    // quietly instead.
    if (!context_.Session.IsOpen()) {
        return;
    }
    TFileRequest request;
    request.Title = "Back up vault (choose a USB stick or external disk)";
    request.Filter = BackupFilter;
    request.DefaultSuffix = "khw";
    request.ProposedName = BackupProposedName(QDate::currentDate());
    // BackupDir may lie on a stick that is not plugged in; StartFolder then gives an empty string
    // and the dialog picks its own folder.
    request.StartFolder = StartFolder(context_.Settings.Values().BackupDir);
    request.Save = true;
    request.AskOverwrite = true;
    const std::optional<QString> choice = ChooseFile(context_.Window, request);
    if (!choice) {
        return;
    }
    const QString target = FullPath(*choice);

    try {
        // Declared inside the try block, so the busy cursor is gone before the handler shows its
        // dialog.
        TBusyCursor busy;
        context_.Session.Vault().BackupTo(target.toStdString());
    } catch (const std::exception& error) {
        ShowMessageDialog(context_.Window, "Backup failed", QString::fromUtf8(error.what()), true);
        return;
    }

    // The backup file is already written at this point, so a failure to record it does not turn
    // the result into an error. It is kept here and reported at the end.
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
    // Checked before the import dialog opens, so that the user is not led through an import of the
    // open vault into itself.
    if (SameFile(source, context_.Session.FileName())) {
        ShowMessageDialog(context_.Window, "Same vault", "This is the vault that is already open.", true);
        return;
    }

    std::unique_ptr<TVault> backup;
    bool replaceAll = false;
    // The dialog fills backup and replaceAll. Past this line the user has agreed, a vault to
    // import from was delivered, and the session is still open after the wait.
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
        // The list was emptied before the import, so this path has to fill it again too; otherwise
        // an unchanged vault would look empty. The second vault is let go first, as it is no
        // longer needed.
        backup.reset();
        RefreshViews();
        context_.Status.ShowMessage(
            QString("Import failed (%1). Your vault was not changed.").arg(QString::fromUtf8(error.what())), tkError);
        return;
    }
    // Frees the imported vault before the save and the refresh, rather than keeping its entries in
    // memory until the method returns.
    backup.reset();

    context_.Session.Save();
    RefreshViews();
    context_.Status.ShowMessage(ImportSummary(added, skipped), tkSuccess);
}

// Other apps
// ----------

void TVaultCommands::ImportCsv()
{
    if (!context_.Session.IsOpen()) {
        return;
    }
    TFileRequest request;
    request.Title = "Import from another app";
    request.Filter = CsvFilter;
    request.MustExist = true;
    const std::optional<QString> choice = ChooseFile(context_.Window, request);
    if (!choice) {
        return;
    }
    QString source = FullPath(*choice);
    TImportPlan plan;
    if (!ShowCsvImportDialog(context_.Window, context_.Session.Vault(), source, plan) || !context_.Session.IsOpen()) {
        return;
    }

    // Read before the plan is handed to AddPlannedEntries, so the count does not depend on what
    // that call does to the plan.
    const std::int32_t skipped = plan.Skipped;
    std::int32_t added = 0;
    try {
        added = AddPlannedEntries(context_.Session.Vault(), plan);
    } catch (const std::exception& error) {
        // Unlike ImportBackup, this path has not emptied the list, so there is nothing to refresh.
        context_.Status.ShowMessage(
            QString("Import failed (%1). Your vault was not changed.").arg(QString::fromUtf8(error.what())), tkError);
        return;
    }
    context_.Session.Save();
    RefreshViews();

    ShowMessageDialog(context_.Window, "Delete the CSV file",
                      EntryCountText(added) + (added == 1 ? " was" : " were") + " added to your vault. The file\r\n" +
                          QDir::toNativeSeparators(source) +
                          "\r\nstill holds every password in the clear, readable by anyone who gets it. Delete "
                          "it now, and empty the trash if it goes there.",
                      false);
    // After the reminder, so that the counts are seen: the message gives way to the summary soon.
    context_.Status.ShowMessage(ImportSummary(added, skipped), tkSuccess);
}

void TVaultCommands::ExportCsv()
{
    if (!context_.Session.IsOpen()) {
        return;
    }
    // Used for the count in the warning only. After the two dialogs the vault is fetched from the
    // session again, since the session may have closed in the meantime.
    const TVault& vault = context_.Session.Vault();
    const QString warning = QString("The file will hold all %1 of your vault, every password unencrypted. Anyone "
                                    "who can read the file can read them all. Delete it as soon as you are done.")
                                .arg(EntryCountText(vault.Count()));
    // The warning comes before the file dialog, so no file is chosen, let alone written, until the
    // user has accepted it.
    if (!ShowConfirmDialog(context_.Window, "Export passwords unencrypted?", warning, "Export", true)) {
        return;
    }
    TFileRequest request;
    request.Title = "Export to CSV";
    request.Filter = CsvFilter;
    request.DefaultSuffix = "csv";
    request.ProposedName = ExportProposedName(QDate::currentDate());
    request.Save = true;
    request.AskOverwrite = true;
    const std::optional<QString> choice = ChooseFile(context_.Window, request);
    if (!choice || !context_.Session.IsOpen()) {
        return;
    }
    const QString target = FullPath(*choice);
    try {
        TBusyCursor busy;
        // The name is passed in Qt's encoding for file names, whereas BackupTo gets its target as
        // UTF-8.
        ExportCsvFile(context_.Session.Vault(), QFile::encodeName(target).toStdString());
    } catch (const std::exception& error) {
        ShowMessageDialog(context_.Window, "Export failed", QString::fromUtf8(error.what()), true);
        return;
    }
    context_.Status.ShowMessage(
        QString("%1 exported to %2")
            .arg(EntryCountText(context_.Session.Vault().Count()), QFileInfo(target).fileName()),
        tkSuccess);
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
    // Also tells the handler how far things got. If CheckPassword throws, this is still false and
    // there is nothing to undo; if it is true, ChangePassword was the call that failed and the old
    // keys must go back.
    bool correct = false;
    QString failure;
    {
        // The block ends the busy cursor before any of the result dialogs below.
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
    // Wiped only now, because the way back after a failed change still needs the current password.
    // Success, failure and a wrong password all pass through here.
    WipeString(current);
    WipeString(replacement);

    // Tested first, because correct is also true when the change itself failed; in the other order
    // that case would be reported as a success.
    if (!failure.isEmpty()) {
        ShowMessageDialog(context_.Window, "Could not change the password", failure, true);
    } else if (correct) {
        // The file beside the vault was re-linked, but copies made with "Back up vault" were not.
        context_.Status.ShowMessage("Master password changed. Backups made earlier still open with the old password.",
                                    tkSuccess);
    } else {
        ShowMessageDialog(context_.Window, "Wrong password", "The current password is not correct.", true);
    }
}

// Categories
// ----------

void TVaultCommands::ShowCategoryMenu(const QString& key, QPoint screenPoint)
{
    // The empty key and NoCategoryKey stand for no category that could be renamed or removed, so
    // they get no menu.
    if (!context_.Session.IsOpen() || key.isEmpty() || key == FromUtf8(NoCategoryKey)) {
        return;
    }
    // The menu actions carry no argument, so the category is remembered here until one of them
    // runs.
    menuCategory_ = key;
    categoryMenu_->popup(screenPoint);
}

void TVaultCommands::RenameCategory()
{
    // A copy, so that the name stays the same throughout even if menuCategory_ changes while the
    // dialog is open.
    const QString oldName = menuCategory_;
    if (oldName.isEmpty() || !context_.Session.IsOpen()) {
        return;
    }
    const int count = context_.Session.Vault().CountInCategory(ToUtf8(oldName));
    // Starts as the old name, so the input is prefilled and an untouched input is recognised
    // below.
    QString newName = oldName;
    const QString message = QString("The new name is applied to all %1 in \"%2\". If another category "
                                    "already has this name, the two are combined.")
                                .arg(CountText(count, "entry", "entries"), oldName);
    if (!ShowInputDialog(context_.Window, "Rename category", message, "Category name", glTag, newName) ||
        !context_.Session.IsOpen()) {
        return;
    }
    // The comparison is exact: "work" to "Work" counts as a rename, while an unchanged name
    // returns without saving.
    if (newName == oldName) {
        return;
    }

    // The status message uses this result rather than the earlier count, which was taken before
    // the dialog opened.
    const int renamed = context_.Session.Vault().RenameCategory(ToUtf8(oldName), ToUtf8(newName));
    context_.Session.Save();
    // The order matters: the navigation must hold the new name before it can be selected, and the
    // list is refreshed last, once the selection is in place.
    context_.View.FillNavigation();
    context_.View.SelectCategory(newName);
    context_.View.RefreshList(nullptr);
    context_.Status.ShowMessage(
        QString("Category renamed to \"%1\" (%2)").arg(newName, CountText(renamed, "entry", "entries")), tkSuccess);
}

void TVaultCommands::RemoveCategory()
{
    const QString name = menuCategory_;
    if (name.isEmpty() || !context_.Session.IsOpen()) {
        return;
    }
    // The count also picks the verb: one entry reads "Its 1 entry is kept and moved", other
    // counts, zero included, take "are".
    const int count = context_.Session.Vault().CountInCategory(ToUtf8(name));
    const QString message =
        QString("\"%1\" will be removed. Its %2 kept and moved to Uncategorized.")
            .arg(name, count == 1 ? QString("1 entry is") : CountText(count, "entry", "entries") + " are");
    if (!ShowConfirmDialog(context_.Window, "Remove category?", message, "Remove category", false) ||
        !context_.Session.IsOpen()) {
        return;
    }

    context_.Session.Vault().RemoveCategory(ToUtf8(name));
    context_.Session.Save();
    context_.View.FillNavigation();
    // The removed category can no longer be selected, so the selection moves to the empty key
    // before the list is refreshed.
    context_.View.NavList()->SelectKey(QString());
    context_.View.RefreshList(nullptr);
    context_.Status.ShowMessage(QString("Category \"%1\" removed").arg(name), tkSuccess);
}

// About
// -----

void TVaultCommands::ShowAbout()
{
    // Needs no open vault: the path comes from the settings, and the iteration count is the
    // program's default, not a value read from the open vault.
    ShowAboutDialog(context_.Window, ProductName, QString::fromLatin1(KeyhollowVersion),
                    QString::fromUtf8("AES-256 encryption · PBKDF2-SHA256, %1 iterations").arg(DefaultIterations),
                    context_.Settings.Values().VaultPath);
}
