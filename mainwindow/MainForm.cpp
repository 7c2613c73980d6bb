#include "mainwindow/MainForm.h"

#include "controls/Brand.h"
#include "controls/EmptyState.h"
#include "controls/EntryHeader.h"
#include "controls/EntryList.h"
#include "controls/FieldCard.h"
#include "controls/ModernControls.h"
#include "controls/NavList.h"
#include "controls/ToastBar.h"
#include "lockscreen/LockScreen.h"
#include "theme/Theme.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPalette>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <chrono>

namespace {

// Window
constexpr int FormWidth = 1120;
constexpr int FormHeight = 700;
constexpr int FormMinWidth = 900;
constexpr int FormMinHeight = 560;

// Panes and bars (design pixels)
constexpr int StatusStripHeight = 34;
constexpr int SidebarWidth = 240;
constexpr int BrandHeight = 76;
constexpr int SidebarFooterHeight = 142;
constexpr int ListColumnWidth = 340;
constexpr int ToolbarHeight = 76;
constexpr int ToolbarSpacingV = 17;
constexpr int ToolbarSpacingH = 16;
constexpr int SearchToAdd = 8;
constexpr int AddButtonWidth = 42;
constexpr int SeparatorLine = 1;  // the right edge line of the sidebar and the list column

// Sidebar footer buttons: left, top, width, height
constexpr int SegmentLeft = 10;
constexpr int ThemeButtonTop = 8;
constexpr int SettingsButtonTop = 48;
constexpr int SegmentWidth = 220;
constexpr int FooterButtonHeight = 38;
constexpr int LockButtonLeft = 16;
constexpr int LockButtonTop = 94;
constexpr int LockButtonWidth = 208;

// Details pane
constexpr int DetailsSpacingLeft = 32;
constexpr int DetailsSpacingRight = 32;
constexpr int DetailsSpacingTop = 20;
constexpr int DetailsSpacingBottom = 24;
constexpr int DetailsHeaderHeight = 100;
constexpr int HeaderButtonSpacingV = 30;
constexpr int HeaderButtonHeight = 40;
constexpr int DeleteButtonWidth = 40;
constexpr int EditButtonWidth = 96;
constexpr int EditToDelete = 8;
constexpr int CardHeight = 70;
constexpr int CardSpacing = 12;

const QString AppTitle = "Keyhollow";
const QString CaptionSeparator = QString::fromUtf8(" — ");

std::uint64_t SteadyMilliseconds()
{
    using namespace std::chrono;
    return std::uint64_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

TSurface* NewSurface(QWidget* parent, int fillRole)
{
    auto* surface = new TSurface(parent);
    surface->FillRole = fillRole;
    return surface;
}

TModernButton* NewButton(QWidget* parent, TButtonKind kind, int glyph, const QString& caption)
{
    auto* button = new TModernButton(parent);
    button->SetKind(kind);
    button->SetGlyph(glyph);
    button->SetCaption(caption);
    return button;
}

QBoxLayout* NewBoxLayout(QBoxLayout::Direction direction, QWidget* owner)
{
    auto* layout = new QBoxLayout(direction, owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

}  // namespace

TMainForm::TMainForm(QWidget* parent) : QWidget(parent), tickSource_(SteadyMilliseconds)
{
    settings = LoadSettings();
    LoadPalette(settings.Dark);

    setWindowTitle(AppTitle);
    setAutoFillBackground(true);
    setMinimumSize(Scale(FormMinWidth), Scale(FormMinHeight));
    resize(Scale(FormWidth), Scale(FormHeight));
    CentreOnScreen();

    auto* stack = new QGridLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    lockScreen_ = new TLockScreen(this);
    lockScreen_->OnSubmit = [this](TLockScreen&, const QString& vaultFile, const TSecretString& password,
                                   bool createMode) { Unlock(vaultFile, password, createMode); };
    stack->addWidget(lockScreen_, 0, 0);
    BuildVaultView();
    stack->addWidget(vaultView_, 0, 0);

    statusTimer_ = new QTimer(this);
    statusTimer_->setInterval(StatusTimerInterval);
    connect(statusTimer_, &QTimer::timeout, this, [this] { StatusTick(); });
    statusTimer_->start();
    // Runs only while a vault is open; input restarts it and its expiry locks (auto-lock).
    autoLockTimer_ = new QTimer(this);
    autoLockTimer_->setInterval(AutoLockInterval);
    BuildMenus();
    WireEntryCommands();

    // Key preview: every key of this window passes the shortcut table first. The same filter
    // places the docked children of the details pane and its header.
    qApp->installEventFilter(this);
    InstallAutoLock();
    InstallVaultCommands();

    ShowLockScreen();
}

TMainForm::~TMainForm()
{
    qApp->removeEventFilter(this);
    ClearClipboard();
    vault.Close();
}

void TMainForm::CentreOnScreen()
{
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

// Building the window
// -------------------

void TMainForm::BuildVaultView()
{
    vaultView_ = NewSurface(this, prBackground);
    vaultView_->hide();
    QBoxLayout* rows = NewBoxLayout(QBoxLayout::TopToBottom, vaultView_);
    auto* panes = new QHBoxLayout();
    panes->setContentsMargins(0, 0, 0, 0);
    panes->setSpacing(0);
    rows->addLayout(panes, 1);

    statusStrip_ = new TToastBar(vaultView_);
    statusStrip_->setFixedHeight(Scale(StatusStripHeight));
    rows->addWidget(statusStrip_);

    sidebar_ = NewSurface(vaultView_, prSidebar);
    sidebar_->LineRight = true;
    sidebar_->setFixedWidth(Scale(SidebarWidth));
    panes->addWidget(sidebar_);
    listColumn_ = NewSurface(vaultView_, prBackground);
    listColumn_->LineRight = true;
    listColumn_->setFixedWidth(Scale(ListColumnWidth));
    panes->addWidget(listColumn_);
    detailsPane_ = NewSurface(vaultView_, prBackground);
    panes->addWidget(detailsPane_, 1);

    BuildSidebar();
    BuildListColumn();
    BuildDetailsPane();
}

void TMainForm::BuildSidebar()
{
    // The right margin keeps the sidebar's separator line visible beside its children.
    QBoxLayout* column = NewBoxLayout(QBoxLayout::TopToBottom, sidebar_);
    column->setContentsMargins(0, 0, SeparatorLine, 0);

    brand_ = new TBrand(sidebar_);
    brand_->setFixedHeight(Scale(BrandHeight));
    column->addWidget(brand_);

    navList_ = new TNavList(sidebar_);
    navList_->OnChange = [this] {
        if (vault.IsOpen()) {
            RefreshList(nullptr);
        }
    };
    column->addWidget(navList_, 1);

    sidebarFooter_ = NewSurface(sidebar_, prSidebar);
    sidebarFooter_->setFixedHeight(Scale(SidebarFooterHeight));
    column->addWidget(sidebarFooter_);

    themeButton_ = NewButton(sidebarFooter_, bkSegment, glTheme, QString());
    themeButton_->Alignment = 0;
    themeButton_->setGeometry(Scale(SegmentLeft), Scale(ThemeButtonTop), Scale(SegmentWidth),
                              Scale(FooterButtonHeight));
    themeButton_->OnClick = [this] { SwitchTheme(); };

    settingsButton_ = NewButton(sidebarFooter_, bkSegment, glSettings, "Vault settings");
    settingsButton_->Alignment = 0;
    settingsButton_->setGeometry(Scale(SegmentLeft), Scale(SettingsButtonTop), Scale(SegmentWidth),
                                 Scale(FooterButtonHeight));
    settingsButton_->OnClick = [this] { ShowSettingsMenu(); };

    lockButton_ = NewButton(sidebarFooter_, bkSecondary, glLock, "Lock vault");
    lockButton_->setGeometry(Scale(LockButtonLeft), Scale(LockButtonTop), Scale(LockButtonWidth),
                             Scale(FooterButtonHeight));
    lockButton_->OnClick = [this] { Lock(); };
}

void TMainForm::BuildListColumn()
{
    QBoxLayout* column = NewBoxLayout(QBoxLayout::TopToBottom, listColumn_);
    column->setContentsMargins(0, 0, SeparatorLine, 0);

    toolbar_ = NewSurface(listColumn_, prBackground);
    toolbar_->setFixedHeight(Scale(ToolbarHeight));
    column->addWidget(toolbar_);
    QBoxLayout* bar = NewBoxLayout(QBoxLayout::LeftToRight, toolbar_);
    bar->setContentsMargins(Scale(ToolbarSpacingH), Scale(ToolbarSpacingV), Scale(ToolbarSpacingH),
                            Scale(ToolbarSpacingV));
    bar->setSpacing(Scale(SearchToAdd));

    searchBox_ = new TInputFrame(toolbar_, glSearch, false, false);
    searchBox_->Edit()->setPlaceholderText("Search vault");
    searchBox_->setMinimumHeight(0);
    searchBox_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    connect(searchBox_->Edit(), &QLineEdit::textChanged, this, [this] {
        if (vault.IsOpen()) {
            RefreshList(nullptr);
        }
    });
    bar->addWidget(searchBox_, 1);

    addButton_ = NewButton(toolbar_, bkPrimary, glPlus, QString());
    addButton_->setToolTip("New entry (Ctrl+N)");
    addButton_->setFixedWidth(Scale(AddButtonWidth));
    addButton_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    addButton_->setMinimumHeight(0);
    bar->addWidget(addButton_);

    entryList_ = new TEntryList(listColumn_);
    entryList_->OnChange = [this] { ShowDetails(); };
    column->addWidget(entryList_, 1);
}

void TMainForm::BuildDetailsPane()
{
    emptyState_ = new TEmptyState(detailsPane_);
    detailsContent_ = NewSurface(detailsPane_, prBackground);

    QBoxLayout* column = NewBoxLayout(QBoxLayout::TopToBottom, detailsContent_);
    column->setSpacing(Scale(CardSpacing));

    detailsHeader_ = NewSurface(detailsContent_, prBackground);
    detailsHeader_->setFixedHeight(Scale(DetailsHeaderHeight));
    column->addWidget(detailsHeader_);
    entryHeader_ = new TEntryHeader(detailsHeader_);
    editButton_ = NewButton(detailsHeader_, bkSecondary, glEdit, "Edit");
    deleteButton_ = NewButton(detailsHeader_, bkDangerGhost, glTrash, QString());
    deleteButton_->setToolTip("Delete entry");

    auto newCard = [this, column](const QString& label, int glyph) {
        auto* card = new TFieldCard(detailsContent_);
        card->LabelText = label;
        card->Glyph = glyph;
        card->setFixedHeight(Scale(CardHeight));
        column->addWidget(card);
        return card;
    };
    usernameCard_ = newCard("USERNAME", glUser);
    usernameCard_->AddAction(glCopy, "Copy username", {});

    passwordCard_ = newCard("PASSWORD", glKey);
    passwordCard_->Secret = true;
    passwordCard_->Mono = true;
    passwordCard_->AddAction(glCopy, "Copy password", {});
    showHideButton_ = passwordCard_->AddAction(glEye, "Show / hide", [this] { TogglePasswordReveal(); });

    websiteCard_ = newCard("WEBSITE", glGlobe);
    websiteCard_->AddAction(glCopy, "Copy URL", {});
    websiteCard_->AddAction(glExternal, "Open in browser", [this] { OpenInBrowser(); });

    notesCard_ = new TFieldCard(detailsContent_);
    notesCard_->LabelText = "NOTES";
    notesCard_->Glyph = glNote;
    notesCard_->EnableNotes();
    column->addWidget(notesCard_, 1);
}

void TMainForm::BuildMenus()
{
    settingsMenu_ = new QMenu(this);
    settingsMenu_->addAction("Back up vault...", this, [this] { BackUp(); });
    settingsMenu_->addAction("Import from backup...", this, [this] { ImportBackup(); });
    settingsMenu_->addSeparator();
    settingsMenu_->addAction("Change master password...", this, [this] { ChangeMasterPassword(); });
    settingsMenu_->addAction("Open or create another vault...", this, [this] { Lock(); });
    settingsMenu_->addSeparator();
    settingsMenu_->addAction("About Keyhollow", this, [this] { ShowAbout(); });

    categoryMenu_ = new QMenu(this);
    categoryMenu_->addAction("Rename category...", this, [this] { RenameCategory(); });
    categoryMenu_->addAction("Remove category (keep entries)", this, [this] { RemoveCategory(); });
}

void TMainForm::ShowSettingsMenu()
{
    settingsMenu_->popup(settingsButton_->mapToGlobal(QPoint(0, settingsButton_->height())));
}

// The docked children of the details pane and its header.
void TMainForm::PlaceDetailsPane()
{
    const QRect area = detailsPane_->rect();
    emptyState_->setGeometry(area);
    detailsContent_->setGeometry(area.adjusted(Scale(DetailsSpacingLeft), Scale(DetailsSpacingTop),
                                               -Scale(DetailsSpacingRight), -Scale(DetailsSpacingBottom)));
}

void TMainForm::PlaceDetailsHeader()
{
    const int w = detailsHeader_->width();
    const int deleteLeft = w - Scale(DeleteButtonWidth);
    const int editLeft = deleteLeft - Scale(EditToDelete) - Scale(EditButtonWidth);
    deleteButton_->setGeometry(deleteLeft, Scale(HeaderButtonSpacingV), Scale(DeleteButtonWidth),
                               Scale(HeaderButtonHeight));
    editButton_->setGeometry(editLeft, Scale(HeaderButtonSpacingV), Scale(EditButtonWidth), Scale(HeaderButtonHeight));
    entryHeader_->setGeometry(0, 0, std::max(editLeft, 0), detailsHeader_->height());
}

// Switching states
// ----------------

void TMainForm::ShowLockScreen()
{
    autoLockTimer_->stop();
    vaultView_->hide();
    entryList_->SetEntries({}, nullptr);
    // The category names came out of the vault too.
    navList_->Clear();
    lockScreen_->SetVaultFile(settings.VaultPath);
    lockScreen_->show();
    setWindowTitle(AppTitle);
    if (isVisible()) {
        QueueFocusPassword();
    }
}

void TMainForm::ShowVault()
{
    lockScreen_->hide();
    lockScreen_->Reset();
    vaultView_->show();
    const QString fileName = QFileInfo(QString::fromStdString(vault.FileName())).fileName();
    brand_->SetSubtitle(fileName);
    setWindowTitle(AppTitle + CaptionSeparator + fileName);
    searchBox_->Clear();
    FillNavigation();
    navList_->SelectKey(QString());
    RefreshList(nullptr);
    autoLockTimer_->start();
    UpdateStatus();
    searchBox_->FocusEditor();
}

void TMainForm::QueueFocusPassword()
{
    QTimer::singleShot(0, this, [this] {
        if (lockScreen_->isVisible()) {
            lockScreen_->FocusPassword();
        }
    });
}

void TMainForm::Unlock(const QString& vaultFile, const TSecretString& password, bool createMode)
{
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        if (createMode) {
            vault.CreateNew(vaultFile.toStdString(), password);
        } else {
            vault.Open(vaultFile.toStdString(), password);
        }
    } catch (const EVaultAuthError&) {
        QGuiApplication::restoreOverrideCursor();
        lockScreen_->SetBusy(false);
        lockScreen_->ShowError(QString::fromUtf8("Wrong password — or the file was modified."));
        return;
    } catch (const std::exception& error) {
        QGuiApplication::restoreOverrideCursor();
        lockScreen_->SetBusy(false);
        lockScreen_->ShowError(QString::fromUtf8(error.what()));
        return;
    }
    QGuiApplication::restoreOverrideCursor();

    settings.VaultPath = vaultFile;
    const bool saved = SaveSettings();
    ShowVault();
    if (createMode) {
        ShowStatus(QString::fromUtf8("Vault created — add your first entry with +"), tkSuccess);
    }
    if (!saved) {
        // Shown again, last: the summary of the vault view has replaced it.
        ShowStatus("Settings could not be saved: " + settingsError_, tkError);
    }
}

// Theme and settings
// ------------------

void TMainForm::ApplyTheme()
{
    QPalette colours = palette();
    colours.setColor(QPalette::Window, ToQColor(Palette.Background));
    setPalette(colours);
    // Pop-up menus are windows of their own and take no colours from the form.
    for (QMenu* menu : {settingsMenu_, categoryMenu_}) {
        QPalette menuColours = menu->palette();
        for (const QPalette::ColorRole role : {QPalette::Window, QPalette::Base, QPalette::Button}) {
            menuColours.setColor(role, ToQColor(Palette.Surface));
        }
        for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
            menuColours.setColor(role, ToQColor(Palette.Text));
        }
        menuColours.setColor(QPalette::Highlight, ToQColor(Palette.AccentSoft));
        menuColours.setColor(QPalette::HighlightedText, ToQColor(Palette.Text));
        menuColours.setColor(QPalette::Disabled, QPalette::Text, ToQColor(Palette.TextFaint));
        menuColours.setColor(QPalette::Disabled, QPalette::WindowText, ToQColor(Palette.TextFaint));
        for (const QPalette::ColorRole role : {QPalette::Mid, QPalette::Dark, QPalette::Light}) {
            menuColours.setColor(role, ToQColor(Palette.Border));
        }
        menu->setPalette(menuColours);
    }
    themeButton_->SetCaption(DarkTheme ? "Light mode" : "Dark mode");
    ApplyTitleBar(this);
    InvalidateTree(this);
}

void TMainForm::SwitchTheme()
{
    LoadPalette(!DarkTheme);
    ApplyTheme();
    SaveSettings();
}

bool TMainForm::SaveSettings()
{
    settings.Dark = DarkTheme;
    settingsError_.clear();
    if (::SaveSettings(settings, settingsError_)) {
        return true;
    }
    ShowStatus("Settings could not be saved: " + settingsError_, tkError);
    return false;
}

double TMainForm::LastBackupOf(const QString& vaultFile) const
{
    return ::LastBackupOf(settings, vaultFile);
}

// Window events
// -------------

void TMainForm::showEvent(QShowEvent* event)
{
    ApplyTheme();
    QWidget::showEvent(event);
    QueueFocusPassword();
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    ClearClipboard();
    entryList_->SetEntries({}, nullptr);
    vault.Close();
    QWidget::closeEvent(event);
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        const auto& key = static_cast<const QKeyEvent&>(*event);
        if (watched == searchBox_->Edit() && HandleSearchKey(key)) {
            return true;
        }
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget != nullptr && widget->window() == this && HandleShortcut(key)) {
            return true;
        }
        break;
    }
    case QEvent::Resize:
        if (watched == detailsPane_) {
            PlaceDetailsPane();
        } else if (watched == detailsHeader_) {
            PlaceDetailsHeader();
        }
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}
