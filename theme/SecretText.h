// Moving secrets between Qt's texts and the UTF-8 of wiping memory. Every QString or QByteArray
// made from a secret is a temporary that the caller wipes once done; these are the one place
// those conversions and wipes are written.
#pragma once

#include "crypto/VaultCrypto.h"

#include <QByteArray>
#include <QString>

#include <string_view>

// Overwrites the text's storage, when nothing else shares it, and empties it.
inline void WipeQString(QString& text) noexcept
{
    if (!text.isEmpty() && text.isDetached()) {
        SecureZero(text.data(), std::size_t(text.size()) * sizeof(QChar));
    }
    text.clear();
}

// Overwrites, in place, the storage this text shares with every other holder of it: a widget's
// own copy (QLineEdit::text() returns the edit box's buffer) is overwritten along with it. Its
// holders are left with a text of the same length that reads as zeros. Texts in read-only memory
// (literals, raw data) have no heap storage and are left alone.
inline void OverwriteShared(const QString& text) noexcept
{
    if (!text.isEmpty() && text.data_ptr().isMutable()) {
        SecureZero(const_cast<QChar*>(text.constData()), std::size_t(text.size()) * sizeof(QChar));
    }
}

// Overwrites the bytes' storage, when nothing else shares it, and empties them.
inline void WipeQBytes(QByteArray& bytes) noexcept
{
    if (!bytes.isEmpty() && bytes.isDetached()) {
        SecureZero(bytes.data(), std::size_t(bytes.size()));
    }
    bytes.clear();
}

// A Qt text of UTF-8 bytes (invalid sequences become replacement characters).
inline QString FromUtf8(std::string_view utf8)
{
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

// The text's UTF-8 in wiping memory; the intermediate byte array is wiped.
inline TSecretString ToSecret(const QString& text)
{
    QByteArray utf8 = text.toUtf8();
    TSecretString secret(utf8.constData(), std::size_t(utf8.size()));
    WipeQBytes(utf8);
    return secret;
}

// The UTF-8 of a text that holds no secret (a category name, a search text), for the store's
// byte-wise rules.
inline std::string ToUtf8(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    return std::string(utf8.constData(), std::size_t(utf8.size()));
}
