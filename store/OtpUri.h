// OtpUri: the one-time code of an entry, kept in TVaultEntry::Otp as an otpauth:// URI in the Key
// Uri Format: otpauth://totp/LABEL?secret=BASE32&issuer=...&algorithm=SHA1|SHA256|SHA512&digits=6|8
// &period=30|60, with the format's defaults SHA1, 6 digits and 30 seconds.
//
// It lives in the store beside the content document because it is the form of an entry field and
// its errors are messages for the user (EVaultError); crypto/ keeps only the primitives (HOTP,
// TOTP, Base32) it builds on. No Qt. The secret is held in TBytes and every decoded text in
// TSecretString.
#pragma once

#include "VaultStore.h"

#include <cstdint>
#include <string_view>

// An input that is not a usable one-time code. The message is written for the user, names no part
// of the secret and is shown unchanged.
class EOtpError : public EVaultError {
public:
    using EVaultError::EVaultError;
};

inline constexpr THashAlgorithm DefaultOtpAlgorithm = THashAlgorithm::haSHA1;
inline constexpr std::int32_t DefaultOtpDigits = 6;
inline constexpr std::int32_t DefaultOtpPeriod = 30;

// What an otpauth://totp/ URI says.
struct TOtpParameters {
    TBytes Secret;          // the decoded key, never empty
    TSecretString Issuer;   // the issuer parameter, else the label's part before ':'; may be empty
    TSecretString Account;  // the label's part after ':' (leading spaces removed), else the whole label
    THashAlgorithm Algorithm = DefaultOtpAlgorithm;
    std::int32_t Digits = DefaultOtpDigits;
    std::int32_t Period = DefaultOtpPeriod;

    TOtpParameters() = default;
    TOtpParameters(const TOtpParameters&) = default;
    TOtpParameters& operator=(const TOtpParameters&) = default;
    // Short texts live inside the object, out of the zeroing allocator's reach. Copy only, no move.
    ~TOtpParameters()
    {
        SecureZero(Issuer.data(), Issuer.capacity());
        SecureZero(Account.data(), Account.capacity());
    }
};

// Reads an otpauth://totp/ URI (scheme, type and parameter names in either case; label and values
// percent-decoded; in values '+' reads as a space; surrounding spaces ignored; parameters not named
// above ignored; of a repeated parameter the last counts). Raises EOtpError for anything else:
// another scheme, an HOTP link, a missing or empty secret, a secret that is not Base32, an
// algorithm other than SHA1/SHA256/SHA512, digits other than 6 or 8, a period other than 30 or 60,
// a broken percent escape.
TOtpParameters ParseOtpUri(std::string_view uri);

// The text to keep in TVaultEntry::Otp for what the user typed or pasted:
// - only spaces or nothing: the empty text (the entry has no code);
// - an otpauth:// URI: the URI as given without surrounding spaces, once ParseOtpUri accepts it;
// - anything else is taken as a bare Base32 secret and becomes
//   "otpauth://totp/<label>?secret=<SECRET>": the secret in upper case without spaces or padding,
//   the label percent-encoded (the entry's title is a good label; it may be empty).
// Raises EOtpError with ParseOtpUri's messages or the Base32 message.
TSecretString NormaliseOtpInput(std::string_view input, std::string_view label);

// The code at a Unix time (seconds since 1970-01-01 UTC): exactly Digits digits, leading zeros kept.
// Raises std::invalid_argument for a time before 1970.
TSecretString OtpCodeAt(const TOtpParameters& parameters, std::int64_t unixTime);
// Seconds until the code changes: 1 to Period.
std::int32_t OtpSecondsLeft(const TOtpParameters& parameters, std::int64_t unixTime);
// The code in two groups for reading aloud: "123 456", "1234 5678".
TSecretString GroupOtpCode(std::string_view code);
