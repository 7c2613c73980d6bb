/*
 * Turns clicks and keys in the vault view into changes to the vault and copies to the clipboard.
 * The constructor connects the handlers; after that a command starts from the entry selected in
 * the view, or from a fresh one. A change runs in a fixed order: dialog, vault, save, navigation,
 * list, message. The views are refreshed even when saving failed, because the change already
 * stands in the vault in memory.
 */
#include "mainwindow/EntryCommands.h"

#include "controls/EntryList.h"
#include "controls/HistoryCard.h"
#include "controls/InputFrame.h"
#include "controls/ModernButton.h"
#include "controls/NavList.h"
#include "controls/OtpCard.h"
#include "controls/ToastBar.h"
#include "dialogs/EntryDlg.h"
#include "dialogs/ThemedDialogs.h"
#include "mainwindow/Browsing.h"
#include "mainwindow/ClipboardGuard.h"
#include "mainwindow/DetailsPane.h"
#include "mainwindow/StatusLine.h"
#include "mainwindow/VaultSession.h"
#include "mainwindow/VaultView.h"
#include "platform/UrlOpener.h"
#include "theme/SecretText.h"

#include <QUrl>

#include <memory>
#include <vector>

namespace {

QString Quoted(const QString& title)
{
    return "\"" + title + "\"";
}

}  // namespace

// The handlers capture this object, so it must stay alive and in place for as long as the view can
// call them. The clipboard guard is held by reference and has to outlive the commands too.
TEntryCommands::TEntryCommands(const TCommandContext& context, TClipboardGuard& clipboard)
    : context_(context), clipboard_(clipboard)
{
    TVaultView& view = context_.View;
    view.AddButton()->OnClick = [this] { NewEntry(); };
    view.Details()->EditButton()->OnClick = [this] { EditEntry(); };
    view.Details()->DeleteButton()->OnClick = [this] { DeleteEntry(); };
    view.EntryList()->OnOpen = [this] { EditEntry(); };
    view.EntryList()->OnDelete = [this] { DeleteEntry(); };
    view.Details()->CopyUsernameButton()->OnClick = [this] { CopyUsername(); };
    view.Details()->CopyPasswordButton()->OnClick = [this] { CopyPassword(); };
    view.Details()->CopyWebsiteButton()->OnClick = [this] { CopyWebsite(); };
    view.Details()->OpenWebsiteButton()->OnClick = [this] { OpenInBrowser(); };
    view.Details()->CopyOtpButton()->OnClick = [this] { CopyOneTimeCode(); };
    view.Details()->HistoryCard()->OnCopy = [this](int row) { CopyHistoryPassword(row); };
}

// Only reports: the callers have refreshed the navigation and the list by now. The message is
// shown with the caller's kind only after a confirmed save; an unconfirmed one keeps the text but
// appears as an error, so that nobody takes the change as surely stored.
void TEntryCommands::AfterChange(bool saved, const QString& message, int kind)
{
    if (saved && !context_.Session.LastSaveConfirmed()) {
        context_.Status.ShowMessage(message + QString::fromUtf8(" — but the disk did not confirm the write"), tkError);
    } else if (saved) {
        context_.Status.ShowMessage(message, kind);
    } else if (context_.Session.SaveCancelled()) {
        context_.Status.ShowMessage(TVaultSession::CancelledMessage(), tkError);
    } else {
        context_.Status.ShowMessage("Saving failed", tkError);
    }
}

void TEntryCommands::NewEntry()
{
    if (!context_.Session.IsOpen()) {
        return;
    }
    TVault& vault = context_.Session.Vault();
    TVaultView& view = context_.View;
    auto entry = std::make_unique<TVaultEntry>();
    // An entry added while a category is chosen lands in it.
    const QString key = view.NavList()->ItemIndex() >= 0 ? view.NavList()->SelectedKey() : QString();
    if (!key.isEmpty() && key != FromUtf8(NoCategoryKey)) {
        entry->Category = ToSecret(key);
    }
    std::vector<TSecretString> categories;
    vault.GetCategories(categories);
    // A cancelled entry is wiped as it is released.
    if (!ShowEntryDialog(context_.Window, *entry, categories, true)) {
        return;
    }

    // The address is taken before the move empties the pointer, because the refreshes below select
    // the new entry by it. The title is copied so that the message needs nothing from the entry
    // later.
    TVaultEntry* added = entry.get();
    const QString title = FromUtf8(added->Title);
    vault.AddEntry(std::move(entry));
    const bool saved = context_.Session.Save();
    // A search typed earlier could keep the new entry out of the list.
    view.SearchBox()->Clear();
    view.FillNavigationAfter(added);
    view.RefreshList(added);
    if (view.EntryList()->Selected() != added) {
        // The dialog moved the entry out of the chosen category: show it under "All items".
        view.NavList()->SelectKey(QString());
        view.RefreshList(added);
    }
    AfterChange(saved, Quoted(title) + " added", tkSuccess);
}

void TEntryCommands::EditEntry()
{
    TVaultEntry* entry = context_.View.SelectedEntry();
    if (entry == nullptr) {
        return;
    }
    std::vector<TSecretString> categories;
    context_.Session.Vault().GetCategories(categories);
    // The dialog changes the entry in place, and only when saved.
    if (!ShowEntryDialog(context_.Window, *entry, categories, false)) {
        return;
    }
    const bool saved = context_.Session.Save();
    context_.View.FillNavigationAfter(entry);
    context_.View.RefreshList(entry);
    AfterChange(saved, "Changes saved", tkSuccess);
}

void TEntryCommands::DeleteEntry()
{
    TVaultEntry* entry = context_.View.SelectedEntry();
    if (entry == nullptr) {
        return;
    }
    // Built while the entry still exists, as the question and the message after the deletion both
    // use it.
    const QString title = Quoted(FromUtf8(entry->Title));
    if (!ShowConfirmDialog(context_.Window, "Delete entry?", title + " will be permanently removed from the vault.",
                           "Delete", true)) {
        return;
    }
    // No reference to the entry may stay in the list once the vault has released it.
    context_.View.EntryList()->SetEntries({}, nullptr);
    // The pointer must not be used after this call, hence the nullptr in both refreshes.
    context_.Session.Vault().DeleteEntry(entry);
    const bool saved = context_.Session.Save();
    context_.View.FillNavigationAfter(nullptr);
    context_.View.RefreshList(nullptr);
    AfterChange(saved, title + " deleted", tkNeutral);
}

void TEntryCommands::CopyUsername()
{
    if (const TVaultEntry* entry = context_.View.SelectedEntry()) {
        clipboard_.Copy(entry->Username, "Username");
    }
}

void TEntryCommands::CopyPassword()
{
    if (const TVaultEntry* entry = context_.View.SelectedEntry()) {
        clipboard_.Copy(entry->Password, "Password");
    }
}

void TEntryCommands::CopyWebsite()
{
    if (const TVaultEntry* entry = context_.View.SelectedEntry()) {
        clipboard_.Copy(entry->Url, "Website");
    }
}

void TEntryCommands::CopyOneTimeCode()
{
    if (context_.View.SelectedEntry() == nullptr) {
        return;
    }
    TSecretString code = context_.View.Details()->OtpCard()->CurrentCode();
    clipboard_.Copy(code, "One-time code");
    // The local plain copy of the code is overwritten, so that it does not linger in freed memory.
    WipeString(code);
}

void TEntryCommands::CopyHistoryPassword(int row)
{
    const TVaultEntry* entry = context_.View.SelectedEntry();
    // The row is checked against the selected entry's own history: with three earlier passwords
    // rows 0 to 2 pass, while -1 or 3 copies nothing.
    if (entry == nullptr || row < 0 || std::size_t(row) >= entry->History.size()) {
        return;
    }
    clipboard_.Copy(entry->History[std::size_t(row)].Password, "Password");
}

void TEntryCommands::OpenInBrowser()
{
    const TVaultEntry* entry = context_.View.SelectedEntry();
    if (entry == nullptr || entry->Url.empty()) {
        return;
    }
    QString address = FromUtf8(entry->Url);
    // A bare host name would be parsed as a relative address without a scheme, so it gets https.
    // An address that names its scheme, http included, is left as it is.
    if (!address.contains("://")) {
        address.prepend("https://");
    }
    // Tolerant parsing lets QUrl mend small slips in a typed address, such as a space, rather than
    // reject it.
    OpenUrl(QUrl(address, QUrl::TolerantMode));
}
