/*
 * Builds the panes of the open vault and keeps navigation, entry list and details in step with it.
 * Control runs one way: a change of navigation row or search text leads to Refresh, which collects
 * the matching entries into listed_, hands them to the entry list and ends in ShowDetails. The
 * password health has to be worked out before the navigation rows are filled, because one row
 * shows its count. The vault pointer is borrowed: Show sets it, Release clears it, and the
 * callbacks do nothing useful without it.
 */
#include "mainwindow/VaultView.h"

#include "controls/Brand.h"
#include "controls/EntryList.h"
#include "controls/InputFrame.h"
#include "controls/ModernButton.h"
#include "controls/NavList.h"
#include "controls/ToastBar.h"
#include "mainwindow/Browsing.h"
#include "mainwindow/DetailsPane.h"
#include "mainwindow/HealthView.h"
#include "mainwindow/ViewParts.h"
#include "store/TextRules.h"
#include "store/VaultStore.h"
#include "theme/SecretText.h"
#include "theme/Theme.h"

#include <QKeyEvent>
#include <QLineEdit>

#include <utility>

namespace {

// Panes and bars (design pixels)
constexpr int StatusStripHeight = 34;
constexpr int SidebarWidth = 240;
constexpr int BrandHeight = 76;
// Holds the three buttons placed by hand below: the lock button ends at 94 + 38 = 132, which
// leaves 10 of the 142 free under it.
constexpr int SidebarFooterHeight = 142;
constexpr int ListColumnWidth = 340;
constexpr int ToolbarHeight = 76;
// Leaves 76 - 2 * 17 = 42 for the toolbar's controls, the same as AddButtonWidth, so the add
// button comes out square.
constexpr int ToolbarSpacingV = 17;
constexpr int ToolbarSpacingH = 16;
constexpr int SearchToAdd = 8;
constexpr int AddButtonWidth = 42;
constexpr int SeparatorLine = 1;  // the right edge line of the sidebar and the list column

// Sidebar footer buttons: left, top, width, height
constexpr int SegmentLeft = 10;
constexpr int ThemeButtonTop = 8;
constexpr int SettingsButtonTop = 48;
// With SegmentLeft this centres the button in the sidebar: 10 + 220 leaves 10 of 240 on the right.
// The lock button does the same with 16 + 208 + 16.
constexpr int SegmentWidth = 220;
constexpr int FooterButtonHeight = 38;
constexpr int LockButtonLeft = 16;
constexpr int LockButtonTop = 94;
constexpr int LockButtonWidth = 208;

}  // namespace

TVaultView::TVaultView(QWidget* parent) : TSurface(parent)
{
    FillRole = prBackground;
    QBoxLayout* rows = NewBoxLayout(QBoxLayout::TopToBottom, this);
    auto* panes = new QHBoxLayout();
    panes->setContentsMargins(0, 0, 0, 0);
    panes->setSpacing(0);
    // The panes take all the stretch, so the status strip added next keeps its fixed height at the
    // bottom.
    rows->addLayout(panes, 1);

    statusStrip_ = new TToastBar(this);
    statusStrip_->setFixedHeight(Scale(StatusStripHeight));
    rows->addWidget(statusStrip_);

    sidebar_ = NewSurface(this, prSidebar);
    sidebar_->LineRight = true;
    sidebar_->setFixedWidth(Scale(SidebarWidth));
    panes->addWidget(sidebar_);
    listColumn_ = NewSurface(this, prBackground);
    listColumn_->LineRight = true;
    listColumn_->setFixedWidth(Scale(ListColumnWidth));
    panes->addWidget(listColumn_);
    details_ = new TDetailsPane(this);
    panes->addWidget(details_, 1);

    BuildSidebar();
    BuildListColumn();

    // Has to follow both Build calls and the details pane, since it collects the controls that
    // exist at this moment.
    ChainTabOrder();

    health_ = new THealthView(this);
    // New breach results change the finding count, so the rows are filled again without another
    // analysis. The entry list depends on them only while the health row is selected.
    health_->OnBreachesApplied = [this] {
        FillNavigationRows();
        if (navList_->SelectedKey() == FromUtf8(HealthKey)) {
            RefreshList(nullptr);
        }
    };
}

void TVaultView::BuildSidebar()
{
    // The right margin keeps the sidebar's separator line visible beside its children.
    QBoxLayout* column = NewBoxLayout(QBoxLayout::TopToBottom, sidebar_);
    column->setContentsMargins(0, 0, SeparatorLine, 0);

    brand_ = new TBrand(sidebar_);
    brand_->setFixedHeight(Scale(BrandHeight));
    column->addWidget(brand_);

    navList_ = new TNavList(sidebar_);
    navList_->OnChange = [this] {
        // Release empties this list after it has dropped the vault, and a change reported then
        // must not start a refresh.
        if (vault_ != nullptr) {
            RefreshList(nullptr);
        }
    };
    column->addWidget(navList_, 1);

    TSurface* footer = NewSurface(sidebar_, prSidebar);
    footer->setFixedHeight(Scale(SidebarFooterHeight));
    column->addWidget(footer);

    themeButton_ = NewButton(footer, bkSegment, glTheme, QString());
    themeButton_->Alignment = 0;
    themeButton_->setGeometry(Scale(SegmentLeft), Scale(ThemeButtonTop), Scale(SegmentWidth),
                              Scale(FooterButtonHeight));

    settingsButton_ = NewButton(footer, bkSegment, glSettings, "Vault settings");
    settingsButton_->Alignment = 0;
    settingsButton_->setGeometry(Scale(SegmentLeft), Scale(SettingsButtonTop), Scale(SegmentWidth),
                                 Scale(FooterButtonHeight));

    lockButton_ = NewButton(footer, bkSecondary, glLock, "Lock vault");
    lockButton_->setGeometry(Scale(LockButtonLeft), Scale(LockButtonTop), Scale(LockButtonWidth),
                             Scale(FooterButtonHeight));
}

void TVaultView::BuildListColumn()
{
    QBoxLayout* column = NewBoxLayout(QBoxLayout::TopToBottom, listColumn_);
    // The same margin as in the sidebar: one unscaled pixel stays free for the column's right edge
    // line.
    column->setContentsMargins(0, 0, SeparatorLine, 0);

    TSurface* toolbar = NewSurface(listColumn_, prBackground);
    toolbar->setFixedHeight(Scale(ToolbarHeight));
    column->addWidget(toolbar);
    QBoxLayout* bar = NewBoxLayout(QBoxLayout::LeftToRight, toolbar);
    bar->setContentsMargins(Scale(ToolbarSpacingH), Scale(ToolbarSpacingV), Scale(ToolbarSpacingH),
                            Scale(ToolbarSpacingV));
    bar->setSpacing(Scale(SearchToAdd));

    searchBox_ = new TInputFrame(toolbar, glSearch, false, false);
    searchBox_->Edit()->setPlaceholderText("Search vault");
    searchBox_->setAccessibleName("Search vault");
    // Without a minimum of its own the box takes the height that the toolbar's margins leave; the
    // add button is treated alike.
    searchBox_->setMinimumHeight(0);
    searchBox_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // The one place that passes searchTyped as true, and so the one from which Refresh may narrow
    // the previous list instead of collecting anew.
    connect(searchBox_->Edit(), &QLineEdit::textChanged, this, [this] {
        if (vault_ != nullptr) {
            Refresh(nullptr, true);
        }
    });
    // Lets HandleSearchKey see the key presses before the editor does.
    searchBox_->Edit()->installEventFilter(this);
    bar->addWidget(searchBox_, 1);

    addButton_ = NewButton(toolbar, bkPrimary, glPlus, QString());
    addButton_->setToolTip("New entry (Ctrl+N)");
    addButton_->setAccessibleName("New entry");
    addButton_->setFixedWidth(Scale(AddButtonWidth));
    addButton_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    addButton_->setMinimumHeight(0);
    bar->addWidget(addButton_);

    entryList_ = new TEntryList(listColumn_);
    entryList_->OnChange = [this] { ShowDetails(); };
    column->addWidget(entryList_, 1);
}

void TVaultView::ChainTabOrder()
{
    // Tab follows the panes from left to right: the sidebar, then the search box, the add button
    // and the entry list, then the details; inside each pane the controls keep the order in which
    // they were made. (The details pane is made first, for the layout.)
    std::vector<QWidget*> order;
    // The casts give the braced list a single element type; the panes are of different classes.
    for (QWidget* pane :
         {static_cast<QWidget*>(sidebar_), static_cast<QWidget*>(listColumn_), static_cast<QWidget*>(details_)}) {
        for (QWidget* widget : pane->findChildren<QWidget*>()) {
            // Keeps only widgets that Tab can reach; findChildren also returns nested containers
            // and labels without focus.
            if ((widget->focusPolicy() & Qt::TabFocus) != 0) {
                order.push_back(widget);
            }
        }
    }
    // Links each widget to the one before it, so the last of one pane leads to the first of the
    // next. With fewer than two widgets there is nothing to link.
    for (std::size_t i = 1; i < order.size(); ++i) {
        QWidget::setTabOrder(order[i - 1], order[i]);
    }
}

// Showing and letting go
// ----------------------

void TVaultView::Show(TVault& vault, const QString& fileName)
{
    // Only the address is kept, so the vault must outlive its time on screen, up to Release.
    vault_ = &vault;
    brand_->SetSubtitle(fileName);
    searchBox_->Clear();
    FillNavigation();
    // The empty key belongs to the "All items" row, which exists only once the navigation is
    // filled.
    navList_->SelectKey(QString());
    RefreshList(nullptr);
}

void TVaultView::Release()
{
    // First, so that nothing the clearing below sets off can list the vault again.
    vault_ = nullptr;
    health_->Release();
    // The list widget lets go of the entry pointers before the vector that supplied them is
    // cleared.
    entryList_->SetEntries({}, nullptr);
    listed_.clear();
    listedCurrent_ = false;
    WipeString(listedKey_);
    WipeString(listedQuery_);
    // The category names came out of the vault too.
    navList_->Clear();
    details_->Clear();
}

// Browsing
// --------

void TVaultView::FillNavigation()
{
    listedCurrent_ = false;  // a change comes before this: the next list walks the whole vault
    if (vault_ != nullptr) {
        // Comes before the rows are filled, because they read the number of findings from this
        // analysis.
        health_->Analyse(*vault_);
    }
    FillNavigationRows();
}

void TVaultView::FillNavigationAfter(const TVaultEntry* changed)
{
    listedCurrent_ = false;
    if (vault_ != nullptr) {
        // A save that merged another writer's changes may have changed any entry.
        if (vault_->LastMerge().ChangedEntries()) {
            health_->Analyse(*vault_);
        } else {
            health_->Reanalyse(*vault_, changed);
        }
    }
    FillNavigationRows();
}

void TVaultView::FillNavigationRows()
{
    // Copied before Clear drops the rows. With no row selected it stays empty, which is the key of
    // "All items".
    const QString remembered = navList_->ItemIndex() >= 0 ? navList_->SelectedKey() : QString();
    navList_->Clear();
    if (vault_ == nullptr) {
        return;
    }
    const TVault& vault = *vault_;
    navList_->AddItem("All items", QString(), glGrid, vault.Count(), false);
    // The names and their counts in one pass over the entries.
    std::vector<TCategoryCount> categories;
    std::int32_t uncategorized = 0;
    vault.CountCategories(categories, uncategorized);
    if (!categories.empty() || uncategorized > 0) {
        navList_->AddHeader("Categories");
    }
    for (TCategoryCount& category : categories) {
        const QString name = FromUtf8(category.Name);
        navList_->AddItem(name, name, glTag, category.Count, true);
        // The row has its own converted text by now, so the UTF-8 copy of the name is wiped. This
        // is why the loop takes the categories by non-const reference.
        WipeString(category.Name);
    }
    // Without any category "Uncategorized" would only repeat "All items".
    if (uncategorized > 0 && !categories.empty()) {
        navList_->AddItem("Uncategorized", FromUtf8(NoCategoryKey), glInbox, uncategorized, false);
    }
    // Below the categories, once there is something to check, with the number of entries that
    // have a finding (none shown when there are none).
    if (vault.Count() > 0) {
        // A count of -1 stands for no number on the row, whereas 0 would be a count.
        const int findings = health_->WithFindings();
        navList_->AddItem("Password health", FromUtf8(HealthKey), glShield, findings > 0 ? findings : -1, false);
    }
    navList_->SelectKey(remembered);
}

void TVaultView::SelectCategory(const QString& name)
{
    // The exact name first; when a rename joined a category written in other letter case, the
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
        const std::string wanted = ToUtf8(name);
        for (const TNavItem& item : navList_->Items()) {
            // HasMenu is set for category rows alone, so the fixed rows cannot be taken for a
            // category. After a rename to "Work" that joined "work", no key matches exactly and
            // this pass picks "work".
            if (!item.IsHeader && item.HasMenu && SameAsciiNoCase(ToUtf8(item.Key), wanted)) {
                key = item.Key;
                break;
            }
        }
    }
    navList_->SelectKey(key);
}

void TVaultView::RefreshList(const TVaultEntry* keep)
{
    Refresh(keep, false);
}

void TVaultView::Refresh(const TVaultEntry* keep, bool searchTyped)
{
    if (vault_ == nullptr) {
        return;
    }
    // Read before the list is replaced below, so that the current selection can survive the
    // refresh.
    if (keep == nullptr) {
        keep = SelectedEntry();
    }
    const std::string key = ToUtf8(navList_->SelectedKey());
    TSecretString typed = ToSecret(searchBox_->Text());
    // A view into typed, which therefore must not be wiped until the empty-list text has been made
    // from it.
    const std::string_view trimmedQuery = TrimControlAndSpace(typed);
    const TSecretString query = AsciiLowered(trimmedQuery);
    const bool healthView = key == HealthKey;
    // Narrowing needs the same row, the same number of entries and a query that contains the last
    // one. Going from "ma" to "mail" narrows; going back to "ma" collects again. An empty last
    // query is found in any text, so the first letter typed narrows too.
    const bool narrowing = searchTyped && listedCurrent_ && !healthView &&
                           std::string_view(key) == std::string_view(listedKey_) &&
                           vault_->Count() == listedVaultCount_ &&
                           std::string_view(query).find(std::string_view(listedQuery_)) != std::string_view::npos;
    if (narrowing) {
        NarrowListed(listed_, key, query);
    } else {
        // The health row is no category: it collects from all entries under the empty key, and
        // health_ picks from them below.
        CollectListed(*vault_, healthView ? std::string_view() : key, query, listed_);
    }
    // In the health view listed_ ends up holding what health_ chose, which is no basis for
    // narrowing, so the next refresh collects anew.
    listedCurrent_ = !healthView;
    WipeString(listedKey_);
    listedKey_.assign(key.begin(), key.end());
    WipeString(listedQuery_);
    listedQuery_ = query;
    listedVaultCount_ = vault_->Count();
    std::vector<std::vector<TEntryLabel>> labels;
    if (healthView) {
        std::vector<TVaultEntry*> titleOrder;
        // The swap leaves listed_ empty for Collect to fill, with titleOrder as its input.
        titleOrder.swap(listed_);
        health_->Collect(titleOrder, listed_, labels);
    }

    // The order of the cases decides: a search explains an empty list before an empty vault does,
    // and both come before the texts for the selected row.
    if (!query.empty()) {
        entryList_->SetEmptyText("No matches", "Nothing matches \"" + FromUtf8(trimmedQuery) + "\".");
    } else if (vault_->Count() == 0) {
        entryList_->SetEmptyText("Your vault is empty", "Click + to add your first password or key.");
    } else if (healthView) {
        entryList_->SetEmptyText("All passwords look healthy",
                                 health_->BreachListPath().isEmpty() ? "No weak, reused or old passwords."
                                                                     : "No weak, reused, old or breached passwords.",
                                 glShield);
    } else {
        entryList_->SetEmptyText("Nothing here", "This category has no entries.");
    }
    WipeString(typed);

    entryList_->SetEntries(listed_, keep);
    // Follows SetEntries, as the labels belong to the entries just set. Outside the health view
    // they are empty, so none remain from an earlier visit.
    entryList_->SetLabels(std::move(labels));
    // Neither the entry to keep nor another one is selected, so the first row is taken; an empty
    // list stays without a selection.
    if (entryList_->ItemIndex() < 0 && entryList_->Count() > 0) {
        entryList_->SetItemIndex(0);
    }
    ShowDetails();
}

TVaultEntry* TVaultView::SelectedEntry() const
{
    // A closed vault yields no entry even while this view still points at it, because closing
    // wipes the entries.
    return vault_ != nullptr && vault_->IsOpen() ? entryList_->Selected() : nullptr;
}

void TVaultView::ShowDetails()
{
    // The flag separates a vault with nothing in it, or none at all, from one where merely nothing
    // is selected.
    details_->ShowEntry(SelectedEntry(), vault_ == nullptr || vault_->Count() == 0);
}

void TVaultView::FocusSearch()
{
    if (!isVisible()) {
        return;
    }
    searchBox_->FocusEditor();
    searchBox_->Edit()->selectAll();
}

bool TVaultView::eventFilter(QObject* watched, QEvent* event)
{
    // Returning true consumes the key; everything HandleSearchKey declines goes on to the editor
    // as usual.
    if (watched == searchBox_->Edit() && event->type() == QEvent::KeyPress &&
        HandleSearchKey(static_cast<const QKeyEvent&>(*event))) {
        return true;
    }
    return TSurface::eventFilter(watched, event);
}

bool TVaultView::HandleSearchKey(const QKeyEvent& key)
{
    switch (key.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Down:
        // With no matches the focus stays in the search box, yet the key still counts as handled.
        if (entryList_->Count() > 0) {
            if (entryList_->ItemIndex() < 0) {
                entryList_->SetItemIndex(0);
            }
            entryList_->setFocus(Qt::OtherFocusReason);
        }
        return true;
    case Qt::Key_Escape:
        // An empty text does not contain the previous search, so the refresh after it collects the
        // row's entries in full.
        searchBox_->Clear();
        return true;
    default:
        return false;
    }
}
