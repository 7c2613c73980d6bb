/*
 * Drives the card shown while no vault is open. SetVaultFile picks unlock or create mode from
 * whether the file exists, and createMode_ then steers the captions, the checks and the layout.
 * Submit, reached from the main button or Enter, checks the typed password, marks the screen busy
 * and calls OnSubmit synchronously; the owner answers through ShowError, SetBusy or Reset. The
 * hidden flag of backupButton_ doubles as the state of the backup offer, so a change to it needs a
 * new LayoutCard.
 */
#include "lockscreen/LockScreen.h"

#include "platform/FileChoice.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>

#include <algorithm>

namespace {

// Card layout, design pixels (96 dpi). Every constant is scaled on its own, so a sum of two
// constants is the sum of two scaled values.
constexpr int CardWidth = 400;
constexpr int CardRadius = 20;
constexpr int SideMargin = 32;
constexpr int ContentWidth = 336;
constexpr int HeroTop = 30;
constexpr int HeroHeight = 160;
// The offsets between rows run from top to top, so a gap is the offset less the height above it:
// 170 - 160 leaves 10 here, and 54 - 44 leaves 10 below the password box.
constexpr int HeroToPassword = 170;
constexpr int BoxHeight = 44;
constexpr int PasswordToNext = 54;
constexpr int ConfirmToStrength = 52;
constexpr int StrengthIndent = 2;
constexpr int StrengthHeight = 20;
constexpr int StrengthToNext = 24;
constexpr int ErrorHeight = 22;
constexpr int ErrorToButton = 28;
constexpr int MainButtonHeight = 46;
constexpr int ButtonToNext = 58;
constexpr int ButtonGap = 8;
constexpr int SmallButtonHeight = 34;
constexpr int BottomMargin = 32;
constexpr int BackupRowHeight = 40;  // the backup offer below the error line, with its gap
constexpr int EdgeMin = 16;
constexpr int RaiseAboveCentre = 10;

constexpr int ErrorPoints = 9;
constexpr int SmallButtonPoints = 9;

const char* const OpenFilter = "Keyhollow vault (*.khw);;All files (*)";
const char* const CreateFilter = "Keyhollow vault (*.khw)";

// Unicode code points of UTF-8 text: every byte that does not continue a sequence starts one.
std::size_t CodePointCount(const TSecretString& utf8)
{
    // The top two bits of a continuation byte are 10. The letter "ä" is C3 A4: C3 masks to C0 and
    // counts, A4 masks to 80 and does not, so the result is 1.
    return std::size_t(
        std::count_if(utf8.begin(), utf8.end(), [](char c) { return (std::uint8_t(c) & 0xC0) != 0x80; }));
}

QString CreateSubtitle()
{
    return QString("Choose a strong master password (min. %1 characters).").arg(MinMasterPasswordLength);
}

}  // namespace

TLockScreen::TLockScreen(QWidget* parent) : TSurface(parent)
{
    FillRole = prBackground;
    Radius = 0;
    HasBorder = false;

    card_ = new TSurface(this);
    card_->FillRole = prSurface;
    card_->Radius = Scale(CardRadius);
    card_->HasBorder = true;

    hero_ = new TLockHero(card_);

    passwordBox_ = new TInputFrame(card_, glKey, true, false);
    passwordBox_->Edit()->setPlaceholderText("Master password");

    confirmBox_ = new TInputFrame(card_, glCheck, true, false);
    confirmBox_->Edit()->setPlaceholderText("Confirm master password");

    strengthBar_ = new TStrengthBar(card_);

    errorLine_ = new TTextLabel(card_);
    errorLine_->FontSize = ErrorPoints;
    errorLine_->ColorRole = prDanger;
    errorLine_->AlignH = ahCenter;

    mainButton_ = new TModernButton(card_);
    mainButton_->SetKind(bkPrimary);

    openButton_ = new TModernButton(card_);
    openButton_->SetKind(bkGhost);
    openButton_->SetGlyph(glFolder);
    openButton_->SetCaption("Open another");
    openButton_->FontSize = SmallButtonPoints;

    newButton_ = new TModernButton(card_);
    newButton_->SetKind(bkGhost);
    newButton_->SetGlyph(glPlus);
    newButton_->SetCaption("New vault");
    newButton_->FontSize = SmallButtonPoints;

    backupButton_ = new TModernButton(card_);
    backupButton_->SetKind(bkGhost);
    backupButton_->SetGlyph(glRefresh);
    backupButton_->SetCaption("Open the backup copy");
    backupButton_->FontSize = SmallButtonPoints;
    backupButton_->hide();

    // Only the password box reacts to typing; both boxes take Enter.
    connect(passwordBox_->Edit(), &QLineEdit::textChanged, this, [this] { PasswordChanged(); });
    passwordBox_->Edit()->installEventFilter(this);
    confirmBox_->Edit()->installEventFilter(this);

    mainButton_->OnClick = [this] { Submit(); };
    openButton_->OnClick = [this] { OpenAnother(); };
    newButton_->OnClick = [this] { NewVault(); };
    backupButton_->OnClick = [this] { OpenBackup(); };

    UpdateMainButton();
    LayoutCard();
}

void TLockScreen::SetVaultFile(const QString& fileName)
{
    vaultFile_ = fileName;
    // A name that is not an existing file, a folder included, means create mode. The mode must be
    // set before Reset, which picks the main button's caption by it.
    createMode_ = !QFileInfo(fileName).isFile();
    if (createMode_) {
        hero_->SetTexts("Create your vault", CreateSubtitle(), fileName);
        mainButton_->SetGlyph(glShield);
    } else {
        hero_->SetTexts("Welcome back", "Enter your master password to unlock.", fileName);
        mainButton_->SetGlyph(glUnlock);
    }
    Reset();
    LayoutCard();
}

void TLockScreen::Reset()
{
    passwordBox_->Clear();
    confirmBox_->Clear();
    passwordBox_->SetRevealed(false);
    confirmBox_->SetRevealed(false);
    // Set after the boxes are cleared: in create mode a change of the password text scores it anew
    // and would overwrite the -1.
    strengthBar_->SetScore(-1);
    SetErrorText(QString());
    SetBusy(false);
    submitted_ = false;
    // isHidden reports the explicit hide or show of this button, while isVisible would also be
    // false whenever a parent is not shown.
    if (!backupButton_->isHidden()) {
        backupButton_->hide();
        LayoutCard();
    }
}

void TLockScreen::SetBusy(bool busy)
{
    busy_ = busy;
    mainButton_->setEnabled(!busy);
    openButton_->setEnabled(!busy);
    newButton_->setEnabled(!busy);
    backupButton_->setEnabled(!busy);
    UpdateMainButton();
}

void TLockScreen::ShowError(const QString& message)
{
    SetErrorText(message);
    // submitted_ tells the owner's answer from the card's own messages: Submit clears it before
    // its checks, so an empty password brings no backup offer. For vault.khw the file looked for
    // is vault.khw.bak.
    if (submitted_ && !createMode_ && backupButton_->isHidden() && QFileInfo(vaultFile_ + ".bak").isFile()) {
        backupButton_->show();
        LayoutCard();
    }
    passwordBox_->Edit()->selectAll();
    FocusPassword();
}

void TLockScreen::FocusPassword()
{
    passwordBox_->FocusEditor();
}

void TLockScreen::UpdateMainButton()
{
    if (createMode_) {
        mainButton_->SetCaption(busy_ ? "Creating..." : "Create vault");
    } else {
        mainButton_->SetCaption(busy_ ? "Unlocking..." : "Unlock");
    }
}

void TLockScreen::SetErrorText(const QString& message)
{
    errorLine_->SetCaption(message);
}

void TLockScreen::PasswordChanged()
{
    SetErrorText(QString());
    if (createMode_) {
        TSecretString password = passwordBox_->SecretText();
        strengthBar_->SetScore(PasswordScore(password));
        WipeString(password);
    }
}

void TLockScreen::Submit()
{
    if (busy_) {
        return;
    }
    submitted_ = false;
    SetErrorText(QString());
    if (passwordBox_->Text().isEmpty()) {
        ShowError("Please enter your master password.");
        return;
    }
    if (createMode_) {
        // Both checks are worked out before either is acted on, so the two copies are wiped ahead
        // of the early returns. The length counts code points: "pässwörter" has 12 bytes but 10
        // characters and just passes.
        TSecretString password = passwordBox_->SecretText();
        TSecretString confirmation = confirmBox_->SecretText();
        const bool tooShort = CodePointCount(password) < std::size_t(MinMasterPasswordLength);
        const bool differ = password != confirmation;
        WipeString(password);
        WipeString(confirmation);
        if (tooShort) {
            ShowError(QString("Use at least %1 characters.").arg(MinMasterPasswordLength));
            return;
        }
        if (differ) {
            SetErrorText("The passwords do not match.");
            confirmBox_->FocusEditor();
            return;
        }
    }
    // Checked before SetBusy, because without a handler the card would turn busy with nothing to
    // answer the submission.
    if (!OnSubmit) {
        return;
    }
    SetBusy(true);
    // Paint the disabled buttons and the busy caption before the long key derivation blocks the
    // thread. Input that arrives meanwhile waits: the screen is busy and would ignore it anyway.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);

    TSecretString password = passwordBox_->SecretText();
    // Set before the call, because the handler runs inside it and a ShowError from there reads the
    // flag to decide on the backup offer.
    submitted_ = true;
    OnSubmit(*this, vaultFile_, password, createMode_);
    WipeString(password);
}

void TLockScreen::OpenBackup()
{
    SetVaultFile(vaultFile_ + ".bak");
    FocusPassword();
}

void TLockScreen::OpenAnother()
{
    TFileRequest request;
    request.Title = "Open vault";
    request.Filter = OpenFilter;
    request.MustExist = true;
    const auto chosen = ChooseFile(this, request);
    if (!chosen) {
        return;
    }
    SetVaultFile(*chosen);
    FocusPassword();
}

void TLockScreen::NewVault()
{
    TFileRequest request;
    request.Title = "Create a new vault";
    request.Filter = CreateFilter;
    request.DefaultSuffix = "khw";
    request.ProposedName = "vault.khw";
    request.Save = true;
    const auto chosen = ChooseFile(this, request);
    if (!chosen) {
        return;
    }
    SetVaultFile(*chosen);
    // The mode SetVaultFile has just worked out shows whether the chosen name is taken. The error
    // has to come after that call, whose Reset empties the error line.
    if (createMode_) {
        FocusPassword();
    } else {
        // An existing file is never overwritten from here.
        ShowError("That file already exists - unlock it instead.");
    }
}

// Enter in the password box of create mode moves on only while the confirmation is empty; once
// that has text, Enter submits from either box. Returning true keeps the key from reaching the
// line edit.
bool TLockScreen::HandleEnter(QObject* box)
{
    if (createMode_ && box == passwordBox_->Edit() && confirmBox_->Text().isEmpty()) {
        confirmBox_->FocusEditor();
    } else {
        Submit();
    }
    return true;
}

bool TLockScreen::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && (watched == passwordBox_->Edit() || watched == confirmBox_->Edit())) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            return HandleEnter(watched);
        }
    }
    return TSurface::eventFilter(watched, event);
}

void TLockScreen::resizeEvent(QResizeEvent* event)
{
    TSurface::resizeEvent(event);
    LayoutCard();
}

// Places the children from the top down, with y as the top of the next row. At scale 1 with a
// one-line subtitle, unlock mode puts the error line at 30 + 170 + 54 = 254, the main button at
// 282 and the small buttons at 340; create mode moves each down by 52 + 24 = 76.
void TLockScreen::LayoutCard()
{
    if (card_ == nullptr) {
        return;
    }
    const int x = Scale(SideMargin);
    const int contentWidth = Scale(ContentWidth);
    // ExtraHeight depends on the hero's current width, so the width is set first and the height
    // corrected afterwards.
    hero_->setGeometry(x, Scale(HeroTop), contentWidth, Scale(HeroHeight));
    // A subtitle that wraps makes the hero taller and moves everything below it down.
    const int heroExtra = hero_->ExtraHeight();
    hero_->resize(contentWidth, Scale(HeroHeight) + heroExtra);
    passwordBox_->setGeometry(x, Scale(HeroTop) + Scale(HeroToPassword) + heroExtra, contentWidth, Scale(BoxHeight));

    confirmBox_->setVisible(createMode_);
    strengthBar_->setVisible(createMode_);
    int y = Scale(HeroTop) + Scale(HeroToPassword) + heroExtra + Scale(PasswordToNext);
    if (createMode_) {
        confirmBox_->setGeometry(x, y, contentWidth, Scale(BoxHeight));
        strengthBar_->setGeometry(x + Scale(StrengthIndent), y + Scale(ConfirmToStrength),
                                  contentWidth - Scale(StrengthIndent), Scale(StrengthHeight));
        y = y + Scale(ConfirmToStrength) + Scale(StrengthToNext);
    }

    errorLine_->setGeometry(x, y, contentWidth, Scale(ErrorHeight));
    if (!backupButton_->isHidden()) {
        // The offer of the backup copy sits between the error and the main button.
        backupButton_->setGeometry(x, y + Scale(ErrorHeight), contentWidth, Scale(SmallButtonHeight));
        y += Scale(BackupRowHeight);
    }
    mainButton_->setGeometry(x, y + Scale(ErrorToButton), contentWidth, Scale(MainButtonHeight));
    y = y + Scale(ErrorToButton) + Scale(ButtonToNext);

    // Two halves and the gap fill the content width: (336 - 8) / 2 = 164, so the right button
    // starts at 32 + 164 + 8 = 204 and ends at 368.
    const int half = (contentWidth - Scale(ButtonGap)) / 2;
    openButton_->setGeometry(x, y, half, Scale(SmallButtonHeight));
    newButton_->setGeometry(x + half + Scale(ButtonGap), y, half, Scale(SmallButtonHeight));

    // With y at 340 the height is 340 + 32 + 34 - 8 = 398, which leaves 24 below the small
    // buttons.
    const int cardHeight = y + Scale(BottomMargin) + Scale(SmallButtonHeight) - Scale(ButtonGap);
    const int cardWidth = Scale(CardWidth);
    const int left = std::max((width() - cardWidth) / 2, Scale(EdgeMin));
    // Raised a little above the centre, but kept at least 16 from the top: in a window 400 high,
    // (400 - 398) / 2 - 10 = -9 becomes 16, and the card runs past the bottom edge instead.
    const int top = std::max((height() - cardHeight) / 2 - Scale(RaiseAboveCentre), Scale(EdgeMin));
    card_->setGeometry(left, top, cardWidth, cardHeight);
}
