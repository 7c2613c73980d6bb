// TVaultView: the open vault on screen. The sidebar (brand, navigation, theme, settings and lock
// buttons), the list column (search box, add button, entry list), the details pane and the status
// strip; browsing by category and live search. It shows the vault it is given and lets go of it
// (and of every copy of its texts) when released.
#pragma once

#include "crypto/VaultCrypto.h"

#include "controls/Surface.h"

#include <vector>

class QKeyEvent;
class TBrand;
class TDetailsPane;
class TEntryList;
class THealthView;
class TInputFrame;
class TModernButton;
class TNavList;
class TToastBar;
class TVault;
class TVaultEntry;

class TVaultView : public TSurface {
    Q_OBJECT

public:
    explicit TVaultView(QWidget* parent);

    // Shows the vault from the top: all items, no search, the first entry selected.
    void Show(TVault& vault, const QString& fileName);
    // Lets go of the vault: the lists and the details pane keep nothing of it.
    void Release();
    TVault* Vault() const { return vault_; }

    // The navigation list: "All items", "Password health" with the number of entries with
    // findings, the categories with their counts, "Uncategorized". The password health is worked
    // out again first (this follows every change). The selected row stays when it still exists.
    void FillNavigation();
    // The same after the window itself edited or added `changed`, or deleted an entry (changed
    // nullptr): unless the save merged another writer's changes, only the changed entry's health
    // is worked out again.
    void FillNavigationAfter(const TVaultEntry* changed);
    // The rows alone, with the password health as last worked out.
    void FillNavigationRows();
    // Selects the category's row: the exact name, else the row the name was joined into.
    void SelectCategory(const QString& name);
    // Lists the entries of the selected row that match the search; keep (else the selected
    // entry) stays selected when listed, else the first row is.
    void RefreshList(const TVaultEntry* keep);
    TVaultEntry* SelectedEntry() const;
    // Shows the selected entry in the details pane.
    void ShowDetails();
    // Focuses the search box and selects its text.
    void FocusSearch();

    TBrand* Brand() const { return brand_; }
    TNavList* NavList() const { return navList_; }
    TModernButton* ThemeButton() const { return themeButton_; }
    TModernButton* SettingsButton() const { return settingsButton_; }
    TModernButton* LockButton() const { return lockButton_; }
    TInputFrame* SearchBox() const { return searchBox_; }
    TModernButton* AddButton() const { return addButton_; }
    TEntryList* EntryList() const { return entryList_; }
    TDetailsPane* Details() const { return details_; }
    THealthView& Health() const { return *health_; }
    TToastBar* StatusStrip() const { return statusStrip_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildSidebar();
    void BuildListColumn();
    void ChainTabOrder();
    bool HandleSearchKey(const QKeyEvent& key);
    // RefreshList; searchTyped: the search text is all that changed since the last refresh.
    void Refresh(const TVaultEntry* keep, bool searchTyped);

    TVault* vault_ = nullptr;
    std::vector<TVaultEntry*> listed_;  // the entries of the last refresh; reused, it is large
    // What listed_ was collected for, while nothing but typing has happened since: a search text
    // that contains the last one then narrows listed_ instead of walking the whole vault.
    bool listedCurrent_ = false;
    TSecretString listedKey_;
    TSecretString listedQuery_;
    std::int32_t listedVaultCount_ = 0;

    TSurface* sidebar_ = nullptr;
    TSurface* listColumn_ = nullptr;
    TBrand* brand_ = nullptr;
    TNavList* navList_ = nullptr;
    TModernButton* themeButton_ = nullptr;
    TModernButton* settingsButton_ = nullptr;
    TModernButton* lockButton_ = nullptr;
    TInputFrame* searchBox_ = nullptr;
    TModernButton* addButton_ = nullptr;
    TEntryList* entryList_ = nullptr;
    TDetailsPane* details_ = nullptr;
    TToastBar* statusStrip_ = nullptr;
    THealthView* health_ = nullptr;
};
