// The change-master-password dialog.
#include "dialogs/ThemedDialogs.h"

#include <QLineEdit>

namespace {

// Collects the current master password and a new one typed twice, and hands both over only once
// they pass the checks made here. The primary button runs Validate, which either shows one message
// and moves the focus to the input concerned, or closes the dialog with Accept.
// ShowChangePasswordDialog then reads the two passwords from the inputs and empties them, in that
// order. The current password is only checked for being non-empty; nothing here compares it with
// the vault.
class TChangePwDialog : public TThemedDialog {
public:
    explicit TChangePwDialog(QWidget* owner) : TThemedDialog(owner, QStringLiteral("Change master password"), 440, 410)
    {
        AddText(QStringLiteral("Change master password"), 24, 22, 392, 30, 13, true, prText, false);
        AddText(QStringLiteral("The vault will be re-encrypted with a new key."), 24, 52, 392, 22, 9, false,
                prTextMuted, false);

        current_ = AddPasswordInput(QStringLiteral("current"), 90, glLock, QStringLiteral("Current password"));
        new_ = AddPasswordInput(QStringLiteral("new"), 150, glKey, QStringLiteral("New password"));
        confirm_ = AddPasswordInput(QStringLiteral("confirm"), 230, glCheck, QStringLiteral("Confirm new password"));

        strength_ = new TStrengthBar(this);
        strength_->setObjectName(QStringLiteral("strength"));
        strength_->setGeometry(Scale(26), Scale(200), Scale(390), Scale(20));
        // Each edit of the new password scores it afresh and removes the message of an earlier
        // attempt, which may no longer hold. The handler uses errorLine_, created further down, so
        // the new password must not be filled in before that.
        QObject::connect(new_->Edit(), &QLineEdit::textChanged, this, [this] {
            const TSecretString password = new_->SecretText();
            strength_->SetScore(PasswordScore(password));
            errorLine_->SetCaption(QString());
        });

        errorLine_ = AddText(QString(), 24, 284, 392, 22, 9, false, prDanger, false);
        errorLine_->setObjectName(QStringLiteral("error"));

        AddButtons(
            QStringLiteral("Change password"), bkPrimary, [this] { Validate(); }, true);

        current_->Edit()->setFocus();
    }

    // Empties the three inputs, so that the typed passwords do not linger in the edit boxes.
    void ClearInputs()
    {
        current_->Clear();
        new_->Clear();
        confirm_->Clear();
    }

    TSecretString CurrentPassword() const { return current_->SecretText(); }
    TSecretString NewPassword() const { return new_->SecretText(); }

private:
    TInputFrame* AddPasswordInput(const QString& name, int y, int glyph, const QString& placeholder)
    {
        auto* input = new TInputFrame(this, glyph, true, false);
        input->setObjectName(name);
        input->setGeometry(Scale(24), Scale(y), Scale(392), Scale(44));
        input->Edit()->setPlaceholderText(placeholder);
        return input;
    }

    void Fail(const QString& message, TInputFrame* input)
    {
        errorLine_->SetCaption(message);
        input->FocusEditor();
    }

    void Validate()
    {
        // The edit boxes' texts are read in place; no copy of a password is made here.
        const QString newPassword = new_->Edit()->text();
        // The checks follow the order of the inputs and stop at the first failure, so one message
        // shows at a time.
        if (current_->Edit()->text().isEmpty()) {
            Fail(QStringLiteral("Enter your current password."), current_);
        } else if (CodePointCount(newPassword) < MinNewPasswordLength) {
            Fail(QStringLiteral("The new password needs at least %1 characters.").arg(MinNewPasswordLength), new_);
        } else if (!SameText(confirm_->SecretText(), new_->SecretText())) {
            Fail(QStringLiteral("The new passwords do not match."), confirm_);
        } else {
            Accept();
        }
    }

    // Views both texts as raw bytes without copying them, so the match is exact: a difference in
    // case counts as a mismatch.
    static bool SameText(const TSecretString& a, const TSecretString& b)
    {
        const auto bytes = [](const TSecretString& text) {
            return std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
        };
        return ConstantTimeEqual(bytes(a), bytes(b));
    }

    TInputFrame* current_ = nullptr;
    TInputFrame* new_ = nullptr;
    TInputFrame* confirm_ = nullptr;
    TStrengthBar* strength_ = nullptr;
    TTextLabel* errorLine_ = nullptr;
};

}  // namespace

bool ShowChangePasswordDialog(QWidget* owner, TSecretString& currentPassword, TSecretString& newPassword)
{
    // Wiping both first means a cancelled dialog leaves the caller with two empty passwords, not
    // with earlier values.
    WipeString(currentPassword);
    WipeString(newPassword);

    TChangePwDialog dialog(owner);
    const bool accepted = dialog.exec() == mrOk;
    if (accepted) {
        // exec has returned but the dialog object still lives, so its inputs can be read; this has
        // to come before ClearInputs.
        currentPassword = dialog.CurrentPassword();
        newPassword = dialog.NewPassword();
    }
    dialog.ClearInputs();
    return accepted;
}
