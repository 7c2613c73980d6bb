// The single-value input dialog.
#include "dialogs/ThemedDialogs.h"

#include <QLineEdit>

namespace {

// Asks for one line of text and stays open until Validate accepts it or the user cancels. The
// functions below run it with exec and read the result afterwards, through Value for plain text or
// TakeSecret for a password.
class TInputDialog : public TThemedDialog {
public:
    TInputDialog(QWidget* owner, const QString& title, const QString& message, const QString& placeholder, int glyph,
                 const QString& value, bool password = false, const QString& caption = QStringLiteral("Save"))
        : TThemedDialog(owner, title, 440, 250), password_(password)
    {
        AddText(title, 24, 22, 392, 30, 13, true, prText, false);
        AddText(message, 24, 54, 392, 40, 9, false, prTextMuted, true);

        input_ = new TInputFrame(this, glyph, password, false);
        input_->setObjectName(QStringLiteral("input"));
        input_->setGeometry(Scale(24), Scale(98), Scale(392), Scale(44));
        input_->Edit()->setPlaceholderText(placeholder);
        input_->SetText(value);
        // Connected only after SetText has put in the initial value, because the handler uses
        // errorLine_, which is still null until the next statement creates it.
        QObject::connect(input_->Edit(), &QLineEdit::textChanged, this, [this] { errorLine_->SetCaption(QString()); });

        errorLine_ = AddText(QString(), 24, 146, 392, 22, 9, false, prDanger, false);
        errorLine_->setObjectName(QStringLiteral("error"));

        AddButtons(
            caption, bkPrimary, [this] { Validate(); }, true);

        input_->Edit()->setFocus();
        input_->Edit()->selectAll();
    }

    QString Value() const { return TrimControl(input_->Text()); }
    // A password exactly as typed; the edit box is emptied.
    TSecretString TakeSecret()
    {
        // The caller gets its own copy and has to wipe it; a second call would find the input
        // already empty.
        TSecretString text = input_->SecretText();
        input_->Clear();
        return text;
    }
    // A value longer than the input holds is shown cut and read-only; it is not read back.
    bool ValueCut() const { return input_->HoldsCutText(); }

private:
    void Validate()
    {
        // Blanks count as content in a password but not in a plain value: three spaces pass here
        // as a password, yet are refused as a name because Value trims them to nothing.
        if (password_ ? input_->Edit()->text().isEmpty() : Value().isEmpty()) {
            errorLine_->SetCaption(QStringLiteral("This cannot be empty."));
            input_->FocusEditor();
            return;
        }
        Accept();
    }

    bool password_;
    TInputFrame* input_ = nullptr;
    TTextLabel* errorLine_ = nullptr;
};

}  // namespace

bool ShowInputDialog(QWidget* owner, const QString& title, const QString& message, const QString& placeholder,
                     int glyph, QString& value)
{
    TInputDialog dialog(owner, title, message, placeholder, glyph, value);
    if (dialog.exec() != mrOk) {
        return false;
    }
    // For a cut value the caller's text stays as it was, though the result is still true, so
    // saving cannot shorten it.
    if (!dialog.ValueCut()) {
        value = dialog.Value();
    }
    return true;
}

bool ShowPasswordInputDialog(QWidget* owner, const QString& title, const QString& message, const QString& caption,
                             TSecretString& password)
{
    TInputDialog dialog(owner, title, message, QStringLiteral("Master password"), glLock, QString(), true, caption);
    const bool accepted = dialog.exec() == mrOk;
    // Taken on cancel too, so that the input is emptied either way.
    TSecretString typed = dialog.TakeSecret();
    if (accepted) {
        // After the swap typed holds the caller's former password, so the wipe below clears that
        // one; after a cancel it clears what was typed.
        password.swap(typed);
    }
    WipeString(typed);
    return accepted;
}
