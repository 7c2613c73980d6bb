#include "mainwindow/ClipboardGuard.h"

#include "controls/ToastBar.h"
#include "mainwindow/StatusLine.h"
#include "theme/SecretText.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QStringList>

#include <memory>

namespace {

const QString PlainTextFormat = QStringLiteral("text/plain");
// Clipboard managers that honour this hint keep no history of the copy.
const QString PasswordManagerHintFormat = QStringLiteral("x-kde-passwordManagerHint");

// The UTF-8 of a text as it comes back from the clipboard, in wiping memory. Bytes that are not
// valid UTF-8 come back as replacement characters, so the copy and the read-back are compared in
// this form.
TSecretString ClipboardForm(std::string_view utf8)
{
    QString text = FromUtf8(utf8);
    TSecretString result = ToSecret(text);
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
            return FromUtf8(text_);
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

void TClipboardGuard::Copy(std::string_view text, const QString& label)
{
    if (text.empty()) {
        status_.ShowMessage(label + " is empty", tkNeutral);
        return;
    }
    auto copy = std::make_unique<TSecretMimeData>(ClipboardForm(text));
    digest_ = copy->Digest();
    QGuiApplication::clipboard()->setMimeData(copy.release());
    pending_ = true;
    deadline_ = status_.Now() + countdown_;
    status_.Hold();
    Step();
}

void TClipboardGuard::Tick()
{
    if (pending_) {
        Step();
    }
}

void TClipboardGuard::Step()
{
    // Signed, so that a deadline already passed counts as run out.
    const auto remaining = std::int64_t(deadline_ - status_.Now());
    if (remaining > 0) {
        const auto seconds = (remaining + 999) / 1000;
        status_.ShowHeld(QString::fromUtf8("Copied — clipboard clears in %1 s").arg(seconds), tkSuccess,
                         float(double(remaining) / double(countdown_)));
        return;
    }
    Clear();
    status_.ShowMessage("Clipboard cleared", tkNeutral, ClipboardClearedDuration);
}

void TClipboardGuard::Clear() noexcept
{
    if (!pending_) {
        return;
    }
    pending_ = false;
    status_.Release();
    try {
        QClipboard* clipboard = QGuiApplication::clipboard();
        QString current = clipboard->text();
        TSecretString readBack = ToSecret(current);
        WipeQString(current);
        TSHA256Digest digest = SHA256OfString(readBack);
        WipeString(readBack);
        if (ConstantTimeEqual(digest, digest_)) {
            clipboard->clear();
        }
        SecureZero(digest.data(), digest.size());
    } catch (...) {
        // The pending state ends all the same.
    }
    digest_.fill(0);
}
