// Browsing in the main window: the navigation list, the filtered and searched entry list, the
// details pane and the search box's keys.
#include "mainwindow/Browsing.h"
#include "mainwindow/MainForm.h"

#include "controls/EmptyState.h"
#include "controls/EntryHeader.h"
#include "controls/EntryList.h"
#include "controls/FieldCard.h"
#include "controls/InputFrame.h"
#include "controls/ModernButton.h"
#include "controls/NavList.h"
#include "controls/Surface.h"

#include <QKeyEvent>
#include <QLineEdit>

#include <vector>

namespace {

// The view's own length is passed on, so the text needs no terminating zero.
QString FromUtf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

}  // namespace

void TMainForm::FillNavigation()
{
    // Read before Clear() empties the list. With nothing selected this is the empty key, which is
    // also the key of "All items".
    const QString remembered = navList_->ItemIndex() >= 0 ? navList_->SelectedKey() : QString();
    navList_->Clear();
    navList_->AddItem("All items", QString(), glGrid, vault.Count(), false);

    std::vector<TSecretString> categories;
    vault.GetCategories(categories);
    int uncategorized = 0;
    for (std::int32_t i = 0; i < vault.Count(); ++i) {
        // A category of blanks only counts as none, so an entry filed under "  " is uncategorized.
        if (TrimmedText(vault.Entries(i).Category).empty()) {
            ++uncategorized;
        }
    }
    if (!categories.empty() || uncategorized > 0) {
        navList_->AddHeader("Categories");
    }
    for (const TSecretString& category : categories) {
        const QString name = FromUtf8(category);
        // The name is both the caption and the key that RefreshList later filters by. Each count
        // walks the whole vault once.
        navList_->AddItem(name, name, glTag, CountInCategory(name), true);
    }
    // Without any category "Uncategorized" would only repeat "All items".
    if (uncategorized > 0 && !categories.empty()) {
        navList_->AddItem("Uncategorized", FromUtf8(NoCategoryKey), glInbox, uncategorized, false);
    }
    // The selection is restored by key, not by position, because added or removed categories shift
    // the rows.
    navList_->SelectKey(remembered);
}

// Entry categories are trimmed and compared without regard to ASCII case, so " work " counts
// towards "Work". The given name itself is not trimmed.
int TMainForm::CountInCategory(const QString& name) const
{
    // Must stay alive as long as `key`, which only points into its bytes.
    const QByteArray wanted = name.toUtf8();
    const std::string_view key(wanted.constData(), std::size_t(wanted.size()));
    int count = 0;
    for (std::int32_t i = 0; i < vault.Count(); ++i) {
        if (EqualIgnoringAsciiCase(TrimmedText(vault.Entries(i).Category), key)) {
            ++count;
        }
    }
    return count;
}

// Combines the selected navigation key with the search text, collects the matching entries into
// listed_, hands them to the list and then refreshes the details pane. A null `keep` means that
// the current selection is to be kept.
void TMainForm::RefreshList(const TVaultEntry* keep)
{
    if (keep == nullptr) {
        // Asked before the list is refilled, while it still knows its selection.
        keep = SelectedEntry();
    }
    const QByteArray key = navList_->SelectedKey().toUtf8();
    const QString typed = searchBox_->Text();
    const QByteArray typedUtf8 = typed.toUtf8();
    // A view into typedUtf8, used again for the message below, so that array must outlive it.
    const std::string_view trimmedQuery =
        TrimmedText(std::string_view(typedUtf8.constData(), std::size_t(typedUtf8.size())));
    // The lowered copy is for matching only; the message quotes the text in the case it was typed.
    const TSecretString query = AsciiLowered(trimmedQuery);

    const std::string_view keyView(key.constData(), std::size_t(key.size()));
    CollectListed(vault, keyView, query, listed_);

    // The search is tested first: a query in an empty vault reports "No matches", not the empty
    // vault.
    if (!query.empty()) {
        entryList_->SetEmptyText("No matches", "Nothing matches \"" + FromUtf8(trimmedQuery) + "\".");
    } else if (vault.Count() == 0) {
        entryList_->SetEmptyText("Your vault is empty", "Click + to add your first password or key.");
    } else {
        entryList_->SetEmptyText("Nothing here", "This category has no entries.");
    }

    entryList_->SetEntries(listed_, keep);
    // Picks the first row if the refill left none selected, so the details pane is empty only when
    // the list is.
    if (entryList_->ItemIndex() < 0 && entryList_->Count() > 0) {
        entryList_->SetItemIndex(0);
    }
    // Called even if the selection stayed the same, since the fields of that entry may have
    // changed.
    ShowDetails();
}

// Null while the vault is closed, whatever the list still holds, and null when no row is selected.
TVaultEntry* TMainForm::SelectedEntry() const
{
    return vault.IsOpen() ? entryList_->Selected() : nullptr;
}

void TMainForm::ShowDetails()
{
    const TVaultEntry* entry = SelectedEntry();
    detailsContent_->setVisible(entry != nullptr);
    emptyState_->setVisible(entry == nullptr);
    if (entry == nullptr) {
        // The hidden cards let go of the last entry's values, so no secret stays in them after
        // a lock or a delete.
        entryHeader_->SetEntry(QString(), QString(), QString(), 0, NoColor);
        for (TFieldCard* card : {usernameCard_, passwordCard_, websiteCard_, notesCard_}) {
            card->SetValue("");
        }
        // The flag and the button's glyph are changed together, here and below, so that the button
        // matches the card.
        passwordCard_->Revealed = false;
        showHideButton_->SetGlyph(glEye);
        if (vault.Count() == 0) {
            emptyState_->SetContent(glShield, "Your secrets, encrypted",
                                    "Store passwords, API keys, PINs and recovery codes. Everything is encrypted "
                                    "with AES-256 on this device.");
        } else {
            emptyState_->SetContent(glKey, "Select an entry", "Choose an item from the list to see its details.");
        }
        return;
    }

    // A Modified of zero or less means that no date is known, and the subtitle stays empty.
    const QString subtitle = entry->Modified > 0 ? "Updated " + FormatDayCount(entry->Modified, true) : QString();
    TColor colour = NoColor;
    // Text that is no valid colour gives NoColor, whatever the failed conversion left in the
    // variable.
    if (!HexToColor(FromUtf8(entry->Color), colour)) {
        colour = NoColor;
    }
    entryHeader_->SetEntry(FromUtf8(entry->Title), FromUtf8(entry->Category), subtitle,
                           IconFromId(FromUtf8(entry->Icon)), colour);
    usernameCard_->SetValue(entry->Username);
    // Every newly shown entry starts masked.
    passwordCard_->Revealed = false;
    showHideButton_->SetGlyph(glEye);
    passwordCard_->SetValue(entry->Password);
    // Asks for a repaint explicitly, so the mask returns even if the new password equals the last
    // one.
    passwordCard_->update();
    websiteCard_->SetValue(entry->Url);
    notesCard_->SetValue(entry->Notes);
}

void TMainForm::FocusSearch()
{
    if (!vaultView_->isVisible()) {
        return;
    }
    searchBox_->FocusEditor();
    // With the old query selected, the first typed character replaces it.
    searchBox_->Edit()->selectAll();
}

// Returns whether the key was used up; other keys are left to the editor.
bool TMainForm::HandleSearchKey(const QKeyEvent& key)
{
    switch (key.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Down:
        if (entryList_->Count() > 0) {
            // A row that is already selected keeps the selection; only a list without one starts
            // at the top.
            if (entryList_->ItemIndex() < 0) {
                entryList_->SetItemIndex(0);
            }
            entryList_->setFocus(Qt::OtherFocusReason);
        }
        return true;
    case Qt::Key_Escape:
        searchBox_->Clear();
        return true;
    default:
        return false;
    }
}
