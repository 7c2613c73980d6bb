// LockScreen: what the main window shows while no vault is open. One centred card that unlocks
// the vault file it names, or creates it when it does not exist, and lets the user choose another
// file or a name for a new one. It validates the typed master password and hands file, password
// and mode to its owner; it never opens, reads or writes a vault itself.
#pragma once

#include "controls/ModernControls.h"
#include "crypto/VaultCrypto.h"

#include <QString>

#include <functional>

class TLockScreen;

// The illustration and heading at the top of the card: a logo on a soft circle, the title, one
// line of instructions and the vault file's path.
class TLockHero : public TThemedControl {
    Q_OBJECT

public:
    explicit TLockHero(QWidget* parent = nullptr);

    const QString& Title() const { return title_; }
    const QString& Subtitle() const { return subtitle_; }
    const QString& Path() const { return path_; }

    // Stores the three texts and repaints.
    void SetTexts(const QString& title, const QString& subtitle, const QString& path);

    // How much taller than its design height the hero needs to be at its current width: 0 while
    // the subtitle fits on one line, else the height of the lines it wraps onto.
    int ExtraHeight() const;

protected:
    void PaintShapes(TLayer& layer) override;
    void PaintText(QPainter& canvas) override;

private:
    QString title_;
    QString subtitle_;
    QString path_;
};

// Raised by a valid submission: the lock screen, the vault file, the typed master password (UTF-8,
// wiped by the lock screen after the call) and whether the file is to be created.
using TSubmitEvent =
    std::function<void(TLockScreen& sender, const QString& vaultFile, const TSecretString& password, bool createMode)>;

inline constexpr int MinMasterPasswordLength = 10;  // Unicode code points

class TLockScreen : public TSurface {
    Q_OBJECT

public:
    explicit TLockScreen(QWidget* parent = nullptr);

    // Names the vault file the card is about; the mode follows from whether it exists. Resets the
    // card and lays it out again.
    void SetVaultFile(const QString& fileName);
    // Empties and masks both password boxes, clears the strength bar and the error line, and
    // leaves the busy state.
    void Reset();
    // While busy the three buttons are disabled, the main button shows the busy caption and
    // further submissions are ignored.
    void SetBusy(bool busy);
    // Shows the message in the error line, selects the password and focuses it. When the owner
    // reports that the submitted file could not be opened (an error after a submission in unlock
    // mode) and the file's backup copy (its name plus ".bak") exists, "Open the backup copy" is
    // offered below the message until the card is reset.
    void ShowError(const QString& message);
    void FocusPassword();

    const QString& VaultFile() const { return vaultFile_; }
    bool CreateMode() const { return createMode_; }
    bool Busy() const { return busy_; }

    // Runs synchronously inside the submission; the screen stays busy afterwards until the owner
    // calls SetBusy(false) and ShowError, or Reset.
    TSubmitEvent OnSubmit;

    // The submission, "Open another" and "New vault", as the buttons and the Enter key run them.
    void Submit();
    void OpenAnother();
    void NewVault();
    // Switches the card to the backup copy of the vault file: a file of its own, opened with its
    // own password; nothing is copied or overwritten.
    void OpenBackup();

    // The parts of the card, for the owner's focus handling and for tests.
    TSurface* Card() const { return card_; }
    TLockHero* Hero() const { return hero_; }
    TInputFrame* PasswordBox() const { return passwordBox_; }
    TInputFrame* ConfirmBox() const { return confirmBox_; }
    TStrengthBar* StrengthBar() const { return strengthBar_; }
    TTextLabel* ErrorLine() const { return errorLine_; }
    TModernButton* MainButton() const { return mainButton_; }
    TModernButton* OpenButton() const { return openButton_; }
    TModernButton* NewButton() const { return newButton_; }
    // "Open the backup copy"; hidden unless offered.
    TModernButton* BackupButton() const { return backupButton_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void LayoutCard();
    void UpdateMainButton();
    void SetErrorText(const QString& message);
    void PasswordChanged();
    bool HandleEnter(QObject* box);

    TSurface* card_ = nullptr;
    TLockHero* hero_ = nullptr;
    TInputFrame* passwordBox_ = nullptr;
    TInputFrame* confirmBox_ = nullptr;
    TStrengthBar* strengthBar_ = nullptr;
    TTextLabel* errorLine_ = nullptr;
    TModernButton* mainButton_ = nullptr;
    TModernButton* openButton_ = nullptr;
    TModernButton* newButton_ = nullptr;
    TModernButton* backupButton_ = nullptr;

    QString vaultFile_;
    bool submitted_ = false;  // the owner is handling (or has handled) a submission
    bool createMode_ = false;
    bool busy_ = false;
};
