#include "OtpUri.h"

#include "store/TextRules.h"

namespace {

constexpr std::string_view Scheme = "otpauth://";

constexpr const char* NotALinkMessage = "The one-time code must be an otpauth:// link or a Base32 secret.";
constexpr const char* NotTotpMessage =
    "Only time-based one-time codes are supported: the link must begin with otpauth://totp/.";
constexpr const char* BadEscapeMessage =
    "The one-time code link is not valid: a \"%\" must be followed by two hexadecimal digits.";
constexpr const char* NoSecretMessage = "The one-time code link has no secret.";
constexpr const char* EmptySecretMessage = "The one-time code secret is empty.";
constexpr const char* AlgorithmMessage = "The one-time code algorithm must be SHA1, SHA256 or SHA512.";
constexpr const char* DigitsMessage = "A one-time code must have 6 or 8 digits.";
constexpr const char* PeriodMessage = "The one-time code period must be 30 or 60 seconds.";

bool StartsWithNoCase(std::string_view text, std::string_view prefix) noexcept
{
    return text.size() >= prefix.size() && SameAsciiNoCase(text.substr(0, prefix.size()), prefix);
}

// Returns 0 to 15, or -1 for any other character, which PercentDecode tests for as a negative
// value.
int HexValue(char c) noexcept
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Percent-decoding; in query values '+' stands for a space.
TSecretString PercentDecode(std::string_view text, bool plusIsSpace)
{
    TSecretString out;
    // Decoding never lengthens the text, so this one reservation is enough and the buffer does not
    // move while it fills.
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '%') {
            // Both digits must lie inside the text: a "%" or "%4" at the end gives -1 here without
            // reading past it. For "%4a" the digits are 4 and 10, giving 4 * 16 + 10 = 74, the
            // letter J.
            const int high = i + 2 < text.size() ? HexValue(text[i + 1]) : -1;
            const int low = i + 2 < text.size() ? HexValue(text[i + 2]) : -1;
            if (high < 0 || low < 0) {
                WipeString(out);
                throw EOtpError(BadEscapeMessage);
            }
            out.push_back(static_cast<char>(high * 16 + low));
            // Skips the two digits; the loop's own step passes the "%".
            i += 2;
        } else if (c == '+' && plusIsSpace) {
            out.push_back(' ');
        } else {
            out.push_back(c);
        }
    }
    return out;
}

// RFC 3986's unreserved characters stay; every other byte becomes %XX.
void AppendPercentEncoded(TSecretString& out, std::string_view text)
{
    static constexpr char HexDigits[] = "0123456789ABCDEF";
    for (const char c : text) {
        // Unsigned, because a byte above 0x7F could be negative as char and the shift below would
        // index before HexDigits. Byte 0xC3 becomes "%C3".
        const auto byte = static_cast<unsigned char>(c);
        const bool unreserved = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                                (byte >= '0' && byte <= '9') || c == '-' || c == '.' || c == '_' || c == '~';
        if (unreserved) {
            out.push_back(c);
        } else {
            out.push_back('%');
            out.push_back(HexDigits[byte >> 4]);
            out.push_back(HexDigits[byte & 0x0F]);
        }
    }
}

// Converts the Base32 error to EOtpError, keeping its text, so callers have one exception type to
// handle. Refusing an empty result upholds the rule that TOtpParameters::Secret is never empty.
TBytes DecodeSecret(std::string_view base32)
{
    TBytes secret;
    try {
        secret = Base32Decode(base32);
    } catch (const EBase32Error& error) {
        throw EOtpError(error.what());
    }
    if (secret.empty()) {
        throw EOtpError(EmptySecretMessage);
    }
    return secret;
}

// The whole name must match, so "sha256" is accepted but "SHA-256" is refused.
THashAlgorithm AlgorithmNamed(std::string_view name)
{
    if (SameAsciiNoCase(name, "SHA1")) {
        return THashAlgorithm::haSHA1;
    }
    if (SameAsciiNoCase(name, "SHA256")) {
        return THashAlgorithm::haSHA256;
    }
    if (SameAsciiNoCase(name, "SHA512")) {
        return THashAlgorithm::haSHA512;
    }
    throw EOtpError(AlgorithmMessage);
}

}  // namespace

TOtpParameters ParseOtpUri(std::string_view uri)
{
    uri = TrimControlAndSpace(uri);
    if (!StartsWithNoCase(uri, Scheme)) {
        throw EOtpError(NotALinkMessage);
    }
    std::string_view rest = uri.substr(Scheme.size());
    // The type must end after "totp": a longer word such as "totpx" is refused, while
    // "totp?secret=..." without a label passes.
    if (!StartsWithNoCase(rest, "totp") || (rest.size() > 4 && rest[4] != '/' && rest[4] != '?')) {
        throw EOtpError(NotTotpMessage);
    }
    rest.remove_prefix(4);
    // Cut before the search for "?", so a question mark inside the fragment cannot start a query.
    rest = rest.substr(0, rest.find('#'));  // a fragment carries nothing for us

    const std::size_t question = rest.find('?');
    std::string_view label = rest.substr(0, question);
    if (label.starts_with('/')) {
        label.remove_prefix(1);
    }
    std::string_view query = question == std::string_view::npos ? std::string_view() : rest.substr(question + 1);

    TOtpParameters parameters;
    // Decoded before the split, so an escaped colon separates too: "Acme%3A%20bob" gives issuer
    // "Acme" and account "bob". labelIssuer and account are views into this buffer, which must
    // stay unchanged until both have been copied.
    TSecretString decodedLabel = PercentDecode(label, false);
    std::string_view labelIssuer;
    std::string_view account = decodedLabel;
    if (const std::size_t colon = account.find(':'); colon != std::string_view::npos) {
        labelIssuer = account.substr(0, colon);
        account.remove_prefix(colon + 1);
        while (account.starts_with(' ')) {
            account.remove_prefix(1);
        }
    }
    parameters.Account = account;

    bool hasSecret = false;
    bool hasIssuer = false;
    while (!query.empty()) {
        const std::size_t amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
        // Only the first "=" separates, so padding at the end of a secret stays in the value. A
        // pair without "=" has an empty value.
        const std::size_t equals = pair.find('=');
        const std::string_view name = pair.substr(0, equals);
        // Runs before the name is looked at, so a broken escape is refused even in a parameter
        // that is otherwise ignored.
        TSecretString value =
            PercentDecode(equals == std::string_view::npos ? std::string_view() : pair.substr(equals + 1), true);
        try {
            if (SameAsciiNoCase(name, "secret")) {
                // A repeated parameter replaces the earlier secret, whose bytes are wiped first.
                WipeBytes(parameters.Secret);
                parameters.Secret = DecodeSecret(value);
                hasSecret = true;
            } else if (SameAsciiNoCase(name, "issuer")) {
                WipeString(parameters.Issuer);
                parameters.Issuer = value;
                hasIssuer = true;
            } else if (SameAsciiNoCase(name, "algorithm")) {
                parameters.Algorithm = AlgorithmNamed(value);
            } else if (SameAsciiNoCase(name, "digits")) {
                // Compared as text, so "06" or "6 " is refused, and the single character left
                // converts directly: '8' - '0' is 8.
                if (value != "6" && value != "8") {
                    throw EOtpError(DigitsMessage);
                }
                parameters.Digits = value[0] - '0';
            } else if (SameAsciiNoCase(name, "period")) {
                if (value != "30" && value != "60") {
                    throw EOtpError(PeriodMessage);
                }
                parameters.Period = value == "30" ? 30 : 60;
            }
        } catch (...) {
            WipeString(value);
            WipeString(decodedLabel);
            throw;
        }
        WipeString(value);
    }
    // Tests whether the parameter was present, not whether it has text: "issuer=" leaves the
    // issuer empty even if the label names one.
    if (!hasIssuer) {
        parameters.Issuer = labelIssuer;
    }
    WipeString(decodedLabel);
    if (!hasSecret) {
        throw EOtpError(NoSecretMessage);
    }
    return parameters;
}

TSecretString NormaliseOtpInput(std::string_view input, std::string_view label)
{
    input = TrimControlAndSpace(input);
    if (input.empty()) {
        return {};
    }
    if (StartsWithNoCase(input, Scheme)) {
        // Called only for its checks; the result is dropped and the link is kept as written,
        // including parameters ParseOtpUri ignores.
        ParseOtpUri(input);  // raises for anything we cannot use
        return TSecretString(input);
    }
    if (input.find("://") != std::string_view::npos) {
        throw EOtpError(NotALinkMessage);
    }
    // Decoding and encoding again both checks the secret and gives it one spelling, however it was
    // typed.
    TBytes secret = DecodeSecret(input);
    TSecretString canonical = Base32Encode(secret);
    WipeBytes(secret);
    const std::size_t padding = canonical.find('=');
    TSecretString uri = "otpauth://totp/";
    // A colon in the label becomes "%3A", which ParseOtpUri decodes before splitting, so a title
    // "Acme: bob" reads back as issuer and account.
    AppendPercentEncoded(uri, label);
    uri.append("?secret=");
    // Leaves out the padding: for "MY======" the first "=" is at 2, so only "MY" is appended.
    uri.append(canonical, 0, padding == TSecretString::npos ? canonical.size() : padding);
    WipeString(canonical);
    return uri;
}

TSecretString OtpCodeAt(const TOtpParameters& parameters, std::int64_t unixTime)
{
    return TOTP(parameters.Algorithm, parameters.Secret, unixTime, parameters.Period, parameters.Digits);
}

std::int32_t OtpSecondsLeft(const TOtpParameters& parameters, std::int64_t unixTime)
{
    return TOTPSecondsLeft(unixTime, parameters.Period);
}

TSecretString GroupOtpCode(std::string_view code)
{
    // Rounds up, so an odd length puts the extra digit in the first group: 7 characters split as 4
    // and 3. With one character or none, nothing remains for a second group and no space is added.
    const std::size_t split = (code.size() + 1) / 2;
    TSecretString grouped(code.substr(0, split));
    if (split < code.size()) {
        grouped.push_back(' ');
        grouped.append(code.substr(split));
    }
    return grouped;
}
