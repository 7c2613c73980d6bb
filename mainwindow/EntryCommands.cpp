// The commands on single entries: new, edit and delete with their dialogs, saving after every
// change, showing and hiding the password, and opening the website in the browser.
#include "mainwindow/Browsing.h"
#include "mainwindow/MainForm.h"

#include "controls/EntryList.h"
#include "controls/FieldCard.h"
#include "controls/InputFrame.h"
#include "controls/ModernButton.h"
#include "controls/NavList.h"
#include "controls/ToastBar.h"
#include "dialogs/EntryDlg.h"
#include "dialogs/ThemedDialogs.h"

#include <QDesktopServices>
#include <QUrl>

#include <memory>
#include <vector>

namespace {

QString FromUtf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

QString Quoted(const QString& title)
{
    return "\"" + title + "\"";
}

}  // namespace

void TMainForm::WireEntryCommands()
{
    addButton_->OnClick = [this] { NewEntry(); };
    editButton_->OnClick = [this] { EditEntry(); };
    deleteButton_->OnClick = [this] { DeleteEntry(); };
    entryList_->OnOpen = [this] { EditEntry(); };
    entryList_->OnDelete = [this] { DeleteEntry(); };
    // The copy action is the first of each card; the second ones are wired where they are added.
    usernameCard_->Actions().front()->OnClick = [this] { CopyUsername(); };
    passwordCard_->Actions().front()->OnClick = [this] { CopyPassword(); };
    websiteCard_->Actions().front()->OnClick = [this] { CopyWebsite(); };
}

bool TMainForm::SaveVault()
{
    try {
        vault.Save();
        return true;
    } catch (const std::exception& error) {
        // The change stays in memory; the next successful save writes it.
        ShowMessageDialog(this, "Saving failed", QString::fromUtf8(error.what()), true);
        return false;
    }
}

void TMainForm::NewEntry()
{
    if (!vault.IsOpen()) {
        return;
    }
    auto entry = std::make_unique<TVaultEntry>();
    // An entry added while a category is chosen lands in it.
    const QString key = navList_->ItemIndex() >= 0 ? navList_->SelectedKey() : QString();
    if (!key.isEmpty() && key != FromUtf8(NoCategoryKey)) {
        const QByteArray category = key.toUtf8();
        entry->Category.assign(category.constData(), std::size_t(category.size()));
    }
    std::vector<TSecretString> categories;
    vault.GetCategories(categories);
    // A cancelled entry is wiped as it is released.
    if (!ShowEntryDialog(this, *entry, categories, true)) {
        return;
    }

    TVaultEntry* added = entry.get();
    const QString title = FromUtf8(added->Title);
    vault.AddEntry(std::move(entry));
    const bool saved = SaveVault();
    searchBox_->Clear();
    FillNavigation();
    RefreshList(added);
    if (entryList_->Selected() != added) {
        // The dialog moved the entry out of the chosen category: show it under "All items".
        navList_->SelectKey(QString());
        RefreshList(added);
    }
    if (saved) {
        ShowStatus(Quoted(title) + " added", tkSuccess);
    } else {
        ShowStatus("Saving failed", tkError);
    }
}

void TMainForm::EditEntry()
{
    TVaultEntry* entry = SelectedEntry();
    if (entry == nullptr) {
        return;
    }
    std::vector<TSecretString> categories;
    vault.GetCategories(categories);
    // The dialog changes the entry in place, and only when saved.
    if (!ShowEntryDialog(this, *entry, categories, false)) {
        return;
    }
    const bool saved = SaveVault();
    FillNavigation();
    RefreshList(entry);
    if (saved) {
        ShowStatus("Changes saved", tkSuccess);
    } else {
        ShowStatus("Saving failed", tkError);
    }
}

void TMainForm::DeleteEntry()
{
    TVaultEntry* entry = SelectedEntry();
    if (entry == nullptr) {
        return;
    }
    const QString title = Quoted(FromUtf8(entry->Title));
    if (!ShowConfirmDialog(this, "Delete entry?", title + " will be permanently removed from the vault.", "Delete",
                           true)) {
        return;
    }
    // No reference to the entry may stay in the list once the vault has released it.
    entryList_->SetEntries({}, nullptr);
    vault.DeleteEntry(entry);
    const bool saved = SaveVault();
    FillNavigation();
    RefreshList(nullptr);
    if (saved) {
        ShowStatus(title + " deleted", tkNeutral);
    } else {
        ShowStatus("Saving failed", tkError);
    }
}

void TMainForm::TogglePasswordReveal()
{
    passwordCard_->Revealed = !passwordCard_->Revealed;
    showHideButton_->SetGlyph(passwordCard_->Revealed ? glEyeOff : glEye);
    passwordCard_->update();
}

void TMainForm::OpenInBrowser()
{
    const TVaultEntry* entry = SelectedEntry();
    if (entry == nullptr || entry->Url.empty()) {
        return;
    }
    QString address = FromUtf8(entry->Url);
    if (!address.contains("://")) {
        address.prepend("https://");
    }
    const QUrl url(address, QUrl::TolerantMode);
    if (urlOpener_) {
        urlOpener_(url);
    } else {
        QDesktopServices::openUrl(url);
    }
}
