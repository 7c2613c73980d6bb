// Commands on the vault as a whole: backing up, importing a backup, changing the master
// password, renaming and removing a category, and the About box.
#include "mainwindow/Browsing.h"
#include "mainwindow/MainForm.h"

#include "controls/EntryList.h"
#include "controls/NavList.h"
#include "controls/ToastBar.h"
#include "dialogs/BackupDlg.h"
#include "dialogs/EntryDlg.h"
#include "dialogs/ThemedDialogs.h"
#include "lockscreen/FileChoice.h"
#include "theme/Theme.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>

#include <memory>
#include <optional>
#include <vector>

namespace {

const QString ProductName = "Keyhollow";
const QString ProductVersion = "2.1.0";
const char* const BackupFilter = "Keyhollow vault (*.khw)";
const char* const ImportFilter = "Keyhollow vault (*.khw);;All files (*)";

// The hourglass for the length of a scope, also when the scope is left by an exception.
class TBusyCursor {
public:
    TBusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TBusyCursor() { QGuiApplication::restoreOverrideCursor(); }
    TBusyCursor(const TBusyCursor&) = delete;
    TBusyCursor& operator=(const TBusyCursor&) = delete;
};

QString FromUtf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

std::string ToFileName(const QString& path)
{
    return path.toStdString();
}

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

std::vector<std::unique_ptr<TVaultEntry>> CopyEntries(const TVault& vault)
{
    std::vector<std::unique_ptr<TVaultEntry>> copies;
    copies.reserve(std::size_t(vault.Count()));
    for (std::int32_t i = 0; i < vault.Count(); ++i) {
        copies.push_back(std::make_unique<TVaultEntry>(vault.Entries(i)));
    }
    return copies;
}

// Puts the copied entries back in place of whatever the vault holds now.
void RestoreEntries(TVault& vault, std::vector<std::unique_ptr<TVaultEntry>>& copies) noexcept
{
    try {
        vault.ClearEntries();
        for (auto& entry : copies) {
            vault.AddEntry(std::move(entry));
        }
    } catch (...) {
        // Out of memory while restoring: what could be put back stays; nothing was saved.
    }
    copies.clear();
}

void ImportFromVault(TVault& target, const TVault& source, bool replaceAll, std::int32_t& added, std::int32_t& skipped)
{
    target.ImportFrom(source, replaceAll, added, skipped);
}

QString BackupProposedName(const QDate& date)
{
    return "Keyhollow-backup-" + date.toString("yyyy-MM-dd") + ".khw";
}

}  // namespace

void TMainForm::InstallVaultCommands()
{
    importStep_ = ImportFromVault;
    navList_->OnItemMenu = [this](const QString& key, QPoint screenPoint) { ShowCategoryMenu(key, screenPoint); };
}

// Backup
// ------

void TMainForm::BackUp()
{
    if (!vault.IsOpen()) {
        return;
    }
    TFileRequest request;
    request.Title = "Back up vault (choose a USB stick or external disk)";
    request.Filter = BackupFilter;
    request.DefaultSuffix = "khw";
    request.ProposedName = BackupProposedName(QDate::currentDate());
    request.StartFolder = StartFolder(settings.BackupDir);
    request.Save = true;
    request.AskOverwrite = true;
    const std::optional<QString> choice = ChooseFile(this, request);
    if (!choice) {
        return;
    }
    const QString target = FullPath(*choice);

    try {
        TBusyCursor busy;
        vault.BackupTo(ToFileName(target));
    } catch (const std::exception& error) {
        ShowMessageDialog(this, "Backup failed", QString::fromUtf8(error.what()), true);
        return;
    }

    const bool recorded = RecordBackup(QString::fromStdString(vault.FileName()), target);
    UpdateStatus();
    ShowMessageDialog(this, "Backup saved",
                      "Your vault was copied and checked:\r\n" + QDir::toNativeSeparators(target) +
                          "\r\n\r\nThe backup is encrypted with your current master password. To restore it, use "
                          "\"Import from backup\", or open the file with \"Open another\" on the lock screen.",
                      false);
    if (!recorded) {
        // After the dialog, so that it is seen: the summary has replaced any earlier message.
        ShowStatus("Settings could not be saved: " + settingsError_, tkError);
    }
}

bool TMainForm::RecordBackup(const QString& vaultFile, const QString& backupFile)
{
    settings.BackupDir = QFileInfo(backupFile).absolutePath();
    bool written = SaveSettings();
    QString error;
    if (!RecordBackupDate(settings, vaultFile, LocalDayCount(QDateTime::currentDateTime()), error)) {
        settingsError_ = error;
        written = false;
    }
    return written;
}

// Import
// ------

void TMainForm::ImportBackup()
{
    if (!vault.IsOpen()) {
        return;
    }
    TFileRequest request;
    request.Title = "Import from backup";
    request.Filter = ImportFilter;
    request.StartFolder = StartFolder(settings.BackupDir);
    request.MustExist = true;
    const std::optional<QString> choice = ChooseFile(this, request);
    if (!choice) {
        return;
    }
    const QString source = FullPath(*choice);
    if (SameFile(source, QString::fromStdString(vault.FileName()))) {
        ShowMessageDialog(this, "Same vault", "This is the vault that is already open.", true);
        return;
    }

    std::unique_ptr<TVault> backup;
    bool replaceAll = false;
    if (!ShowImportDialog(this, source, vault.Count(), backup, replaceAll) || backup == nullptr || !vault.IsOpen()) {
        return;
    }

    // A copy of the entries as they are, to put back should the import itself fail half-way.
    std::vector<std::unique_ptr<TVaultEntry>> before = CopyEntries(vault);
    entryList_->SetEntries({}, nullptr);
    std::int32_t added = 0;
    std::int32_t skipped = 0;
    try {
        importStep_(vault, *backup, replaceAll, added, skipped);
    } catch (const std::exception& error) {
        backup.reset();
        RestoreEntries(vault, before);
        FillNavigation();
        RefreshList(nullptr);
        ShowStatus(QString("Import failed (%1). Your vault was not changed.").arg(QString::fromUtf8(error.what())),
                   tkError);
        return;
    }
    backup.reset();
    before.clear();

    SaveVault();
    FillNavigation();
    RefreshList(nullptr);
    ShowStatus(ImportSummary(added, skipped), tkSuccess);
}

void TMainForm::SetImportStepForTesting(TImportStep step)
{
    importStep_ = step ? std::move(step) : TImportStep(ImportFromVault);
}

// Master password
// ---------------

void TMainForm::ChangeMasterPassword()
{
    if (!vault.IsOpen()) {
        return;
    }
    TSecretString current;
    TSecretString replacement;
    if (!ShowChangePasswordDialog(this, current, replacement)) {
        return;
    }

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
        ShowMessageDialog(this, "Could not change the password", failure, true);
    } else if (correct) {
        ShowStatus("Master password changed", tkSuccess);
    } else {
        ShowMessageDialog(this, "Wrong password", "The current password is not correct.", true);
    }
}

// Categories
// ----------

void TMainForm::ShowCategoryMenu(const QString& key, QPoint screenPoint)
{
    if (!vault.IsOpen() || key.isEmpty() || key == FromUtf8(NoCategoryKey)) {
        return;
    }
    menuCategory_ = key;
    categoryMenu_->popup(screenPoint);
}

void TMainForm::RenameCategory()
{
    const QString oldName = menuCategory_;
    if (oldName.isEmpty() || !vault.IsOpen()) {
        return;
    }
    const int count = CountInCategory(oldName);
    QString newName = oldName;
    const QString message = QString("The new name is applied to all %1 entries in \"%2\". If another category "
                                    "already has this name, the two are combined.")
                                .arg(QString::number(count), oldName);
    if (!ShowInputDialog(this, "Rename category", message, "Category name", glTag, newName) || !vault.IsOpen()) {
        return;
    }
    if (newName == oldName) {
        return;
    }

    const QByteArray oldUtf8 = oldName.toUtf8();
    const QByteArray newUtf8 = newName.toUtf8();
    const std::string_view oldKey(oldUtf8.constData(), std::size_t(oldUtf8.size()));
    int renamed = 0;
    for (std::int32_t i = 0; i < vault.Count(); ++i) {
        TSecretString& category = vault.Entries(i).Category;
        if (EqualIgnoringAsciiCase(TrimmedText(category), oldKey)) {
            WipeString(category);
            category.assign(newUtf8.constData(), std::size_t(newUtf8.size()));
            ++renamed;
        }
    }

    SaveVault();
    FillNavigation();
    SelectCategoryItem(newName);
    RefreshList(nullptr);
    ShowStatus(QString("Category renamed to \"%1\" (%2 entries)").arg(newName, QString::number(renamed)), tkSuccess);
}

void TMainForm::SelectCategoryItem(const QString& name)
{
    // The exact name first; when the rename joined a category written in other letter case, the
    // joined one (the navigation lists one spelling per category).
    QString key = name;
    bool exact = false;
    for (const TNavItem& item : navList_->Items()) {
        if (!item.IsHeader && item.Key == name) {
            exact = true;
            break;
        }
    }
    if (!exact) {
        const QByteArray wanted = name.toUtf8();
        for (const TNavItem& item : navList_->Items()) {
            const QByteArray itemKey = item.Key.toUtf8();
            if (!item.IsHeader && item.HasMenu &&
                EqualIgnoringAsciiCase(std::string_view(itemKey.constData(), std::size_t(itemKey.size())),
                                       std::string_view(wanted.constData(), std::size_t(wanted.size())))) {
                key = item.Key;
                break;
            }
        }
    }
    navList_->SelectKey(key);
}

void TMainForm::RemoveCategory()
{
    const QString name = menuCategory_;
    if (name.isEmpty() || !vault.IsOpen()) {
        return;
    }
    const int count = CountInCategory(name);
    const QString message = QString("\"%1\" will be removed. Its %2 entries are kept and moved to Uncategorized.")
                                .arg(name, QString::number(count));
    if (!ShowConfirmDialog(this, "Remove category?", message, "Remove category", false) || !vault.IsOpen()) {
        return;
    }

    const QByteArray nameUtf8 = name.toUtf8();
    const std::string_view key(nameUtf8.constData(), std::size_t(nameUtf8.size()));
    for (std::int32_t i = 0; i < vault.Count(); ++i) {
        TSecretString& category = vault.Entries(i).Category;
        if (EqualIgnoringAsciiCase(TrimmedText(category), key)) {
            WipeString(category);
        }
    }

    SaveVault();
    FillNavigation();
    navList_->SelectKey(QString());
    RefreshList(nullptr);
    ShowStatus(QString("Category \"%1\" removed").arg(name), tkSuccess);
}

// About
// -----

void TMainForm::ShowAbout()
{
    ShowAboutDialog(this, ProductName, ProductVersion,
                    QString::fromUtf8("AES-256 encryption · PBKDF2-SHA256, %1 iterations").arg(DefaultIterations),
                    settings.VaultPath);
}
