// ThemedDialogs: the base of every modal dialog and the small dialogs built on it.
//
// Each dialog is reached through one function that builds it, shows it modally, reads its
// result, clears any password it held, frees it and returns; no dialog outlives the call.
// Coordinates and sizes are design pixels passed through Scale; font sizes are points.
#pragma once

#include "controls/ModernControls.h"
#include "crypto/VaultCrypto.h"

#include <QDialog>
#include <QString>

#include <functional>
#include <vector>

class QUrl;

// Modal results of a dialog (QDialog::exec returns them).
inline constexpr int mrOk = 1;
inline constexpr int mrCancel = 2;

// A fixed-size modal window in the page colour whose content is placed by code at design
// coordinates, with a row of buttons in its bottom-right corner.
//
// Keys reach the dialog before the focused control: Escape closes it with mrCancel; Enter clicks
// PrimaryButton() as the mouse would (a disabled one does nothing), unless a button has the
// focus (it handles Enter itself) or a multi-line box has it (Enter breaks the line there).
// The close box gives mrCancel too.
class TThemedDialog : public QDialog {
    Q_OBJECT

public:
    // A dialog of Scale(clientWidth) × Scale(clientHeight), centred on its owner's window.
    TThemedDialog(QWidget* owner, const QString& caption, int clientWidth, int clientHeight);
    ~TThemedDialog() override;

    // A themed label at design coordinates. With wordWrap the text starts at the top, otherwise
    // it is centred vertically.
    TTextLabel* AddText(const QString& text, int x, int y, int width, int height, int fontSize, bool bold,
                        int colorRole, bool wordWrap);

    // The primary button at the bottom right (fitted to its caption, at least 100 wide) and, with
    // withCancel, a 100-wide "Cancel" left of it. With a click handler the handler validates and
    // closes the dialog itself (Accept()); without one a click closes the dialog with mrOk.
    void AddButtons(const QString& caption, TButtonKind kind, TNotifyEvent clickHandler, bool withCancel);

    // One more button left of those already in the bottom row, fitted to its caption (at least
    // 100 wide); a click closes the dialog with modalResult.
    TModernButton* AddButtonLeft(const QString& caption, TButtonKind kind, int modalResult);

    TModernButton* PrimaryButton() const { return primaryButton_; }
    TModernButton* CancelButton() const { return cancelButton_; }

    // Closes the dialog with mrOk.
    void Accept() { done(mrOk); }

    // Escape, the close box and "Cancel" all end here: closes with mrCancel.
    void reject() override;

protected:
    // Replaces the client height (design pixels); the buttons are not moved.
    void SetClientHeight(int clientHeight);

    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CentreOnOwner();
    // True when the key was handled as a dialog key.
    bool HandleDialogKey(QWidget* receiver, int key);

    TModernButton* primaryButton_ = nullptr;
    TModernButton* cancelButton_ = nullptr;
    std::vector<TModernButton*> buttonRow_;  // the bottom row, left to right
};

// The dialogs
// -----------

// True when closed with the confirm button. danger shows that button as bkDanger.
bool ShowConfirmDialog(QWidget* owner, const QString& title, const QString& message, const QString& confirmCaption,
                       bool danger);

// One of several ways on, as a row of buttons from right to left: the first is the primary
// button (Enter), a danger choice shows as bkDanger. Returns the index of the chosen button, or -1
// when the dialog was closed with Escape or the close box.
struct TDialogChoice {
    QString Caption;
    bool Danger = false;
};
int ShowChoiceDialog(QWidget* owner, const QString& title, const QString& message,
                     const std::vector<TDialogChoice>& choices);

// A message with "OK"; isError shows the title in the Danger colour.
void ShowMessageDialog(QWidget* owner, const QString& title, const QString& message, bool isError);

// One line of text. True when saved; value then holds the text without leading and trailing
// blanks and control characters. On cancel value keeps what it held.
bool ShowInputDialog(QWidget* owner, const QString& title, const QString& message, const QString& placeholder,
                     int glyph, QString& value);

// One password, masked with an eye button to show it. True when accepted with a password that is
// not empty; it is then in `password` exactly as typed. The edit box is emptied either way.
bool ShowPasswordInputDialog(QWidget* owner, const QString& title, const QString& message, const QString& caption,
                             TSecretString& password);

// The current and a new master password, the new one typed twice. True when accepted; both
// outputs then hold the texts exactly as typed. Otherwise both are empty. The dialog does not
// check the current password; the caller does.
bool ShowChangePasswordDialog(QWidget* owner, TSecretString& currentPassword, TSecretString& newPassword);

// Passwords shorter than this many characters (Unicode code points) are refused as a new master
// password.
inline constexpr int MinNewPasswordLength = 10;

// The About box: logo, product name, version, the security line, the maker with a link to the
// maker's web site, and the path of the open vault.
void ShowAboutDialog(QWidget* owner, const QString& productName, const QString& version, const QString& securityLine,
                     const QString& vaultPath);

// The maker's web site, opened by the About box's link button; its caption is the address
// without the scheme.
extern const char* const MakerWebAddress;

// Helpers shared by the dialogs
// -----------------------------

// The text without leading and trailing characters of codes 0 to 32 (blanks and control
// characters). Other white space, such as a no-break space, stays.
QString TrimControl(const QString& text);
TSecretString TrimControl(const TSecretString& text);

// The number of Unicode code points of the text (a surrogate pair counts once).
int CodePointCount(const QString& text);
