// The clipboard of the main window: copying a field of the selected entry, the countdown in the
// status strip, and clearing the clipboard when it runs out, but only while the clipboard still
// holds what this window put there. Only the SHA-256 digest of a copy is kept.
#include "mainwindow/MainForm.h"

#include "controls/ToastBar.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QStringList>

#include <memory>

namespace {

const QString PlainTextFormat = QStringLiteral("text/plain");
// Clipboard managers that honour this hint keep no history of the copy.
const QString PasswordManagerHintFormat = QStringLiteral("x-kde-passwordManagerHint");

void WipeQString(QString& text) noexcept
{
    if (!text.isEmpty()) {
        SecureZero(text.data(), std::size_t(text.size()) * sizeof(QChar));
    }
    text.clear();
}

void WipeQBytes(QByteArray& bytes) noexcept
{
    if (!bytes.isEmpty()) {
        SecureZero(bytes.data(), std::size_t(bytes.size()));
    }
    bytes.clear();
}

// The UTF-8 of a text as it comes back from the clipboard, in wiping memory. Bytes that are not
// valid UTF-8 come back as replacement characters, so the copy and the read-back are compared in
// this form.
TSecretString ClipboardForm(const QString& text)
{
    QByteArray utf8 = text.toUtf8();
    TSecretString result(utf8.constData(), std::size_t(utf8.size()));
    WipeQBytes(utf8);
    return result;
}

TSecretString ClipboardForm(std::string_view utf8)
{
    QString text = QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
    TSecretString result = ClipboardForm(text);
    WipeQString(text);
    return result;
}

// What the clipboard holds after a copy: plain text and the password-manager hint. The text lives
// here in wiping memory and is handed out only when another program (or this one) asks for it; it
// is zeroed when the clipboard lets go of the copy.
class TSecretMimeData : public QMimeData {
public:
    explicit TSecretMimeData(TSecretString text) : text_(std::move(text)) {}
    ~TSecretMimeData() override { WipeString(text_); }

    TSHA256Digest Digest() const { return SHA256OfString(text_); }

    QStringList formats() const override { return {PlainTextFormat, PasswordManagerHintFormat}; }
    bool hasFormat(const QString& mimeType) const override
    {
        return mimeType == PlainTextFormat || mimeType == PasswordManagerHintFormat;
    }

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override
    {
        if (mimeType == PlainTextFormat) {
            if (type.id() == QMetaType::QByteArray) {
                return QByteArray(text_.data(), qsizetype(text_.size()));
            }
            return QString::fromUtf8(text_.data(), qsizetype(text_.size()));
        }
        if (mimeType == PasswordManagerHintFormat) {
            return QByteArray("secret");
        }
        return {};
    }

private:
    TSecretString text_;
};

}  // namespace

void TMainForm::CopyToClipboard(std::string_view text, const QString& label)
{
    if (text.empty()) {
        // Silent while an earlier countdown runs, which it leaves untouched.
        ShowStatus(label + " is empty", tkNeutral);
        return;
    }
    auto copy = std::make_unique<TSecretMimeData>(ClipboardForm(text));
    clipboardDigest_ = copy->Digest();
    QGuiApplication::clipboard()->setMimeData(copy.release());
    clipboardPending_ = true;
    clipboardDeadline_ = Now() + ClipboardCountdown;
    ClipboardStep();
}

void TMainForm::CopyUsername()
{
    if (const TVaultEntry* entry = SelectedEntry()) {
        CopyToClipboard(entry->Username, "Username");
    }
}

void TMainForm::CopyPassword()
{
    if (const TVaultEntry* entry = SelectedEntry()) {
        CopyToClipboard(entry->Password, "Password");
    }
}

void TMainForm::CopyWebsite()
{
    if (const TVaultEntry* entry = SelectedEntry()) {
        CopyToClipboard(entry->Url, "Website");
    }
}

void TMainForm::ClipboardStep()
{
    // Signed, so that a deadline already passed counts as run out.
    const auto remaining = std::int64_t(clipboardDeadline_ - Now());
    if (remaining > 0) {
        const auto seconds = (remaining + 999) / 1000;
        statusStrip_->SetStatus(QString::fromUtf8("Copied — clipboard clears in %1 s").arg(seconds), tkSuccess,
                                float(double(remaining) / ClipboardCountdown));
        return;
    }
    ClearClipboard();
    statusStrip_->SetStatus("Clipboard cleared", tkNeutral, -1.0f);
    statusRestoreAt_ = Now() + ClipboardClearedDuration;
}

void TMainForm::ClearClipboard()
{
    if (!clipboardPending_) {
        return;
    }
    clipboardPending_ = false;
    try {
        QClipboard* clipboard = QGuiApplication::clipboard();
        QString current = clipboard->text();
        TSecretString readBack = ClipboardForm(current);
        WipeQString(current);
        TSHA256Digest digest = SHA256OfString(readBack);
        WipeString(readBack);
        if (ConstantTimeEqual(digest, clipboardDigest_)) {
            clipboard->clear();
        }
        SecureZero(digest.data(), digest.size());
    } catch (...) {
        // The pending state ends all the same.
    }
    clipboardDigest_.fill(0);
}
