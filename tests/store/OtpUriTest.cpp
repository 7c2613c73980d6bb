// One-time code links: reading, normalising what the user enters, and the code at a given time.
#include "OtpUri.h"
#include "StoreTestSupport.h"

#include <fstream>
#include <map>
#include <sstream>

namespace {

// Gives each algorithm the spelling used in a link, so the tables can hold plain text and a failed
// comparison prints a readable name.
std::string AlgorithmName(THashAlgorithm algorithm)
{
    switch (algorithm) {
    case THashAlgorithm::haSHA1:
        return "SHA1";
    case THashAlgorithm::haSHA256:
        return "SHA256";
    case THashAlgorithm::haSHA512:
        return "SHA512";
    }
    // Reached only for a value outside the three enumerators. No table expects "?", so such a
    // value fails the comparison.
    return "?";
}

// JBSWY3DPEHPK3PXP is the Base32 of "Hello!\xDE\xAD\xBE\xEF", the usual example secret.
constexpr const char* ExampleHex = "48656c6c6f21deadbeef";

// Each row is compared on all six fields, so a row that leaves out a parameter also pins its
// default: SHA1, 6 digits, 30 seconds.
TEST(ParseOtpUri, ReadsEveryParameterWithTheFormatsDefaults)
{
    struct TCase {
        const char* uri;
        const char* issuer;
        const char* account;
        const char* algorithm;
        std::int32_t digits;
        std::int32_t period;
    };
    // The label is unescaped and split at its colon, and the blanks after the colon are dropped:
    // "Big%3A%20%20bob" reads as "Big:  bob" and gives issuer "Big" and account "bob".
    const TCase cases[] = {
        {"otpauth://totp/alice?secret=JBFHX9CSUMMI2IFV", "", "alice", "SHA1", 6, 30},
        {"otpauth://totp/Example:alice@example.com?secret=JBFHX9CSUMMI2IFV&issuer=Example", "Example",
         "alice@example.com", "SHA1", 6, 30},
        {"otpauth://totp/ACME%20Co:john.doe%40email.com?secret=JBFHX9CSUMMI2IFV&issuer=ACME%20Co&algorithm=SHA256"
         "&digits=8&period=60",
         "ACME Co", "john.doe@email.com", "SHA256", 8, 60},
        {"otpauth://totp/Big%3A%20%20bob?secret=JBFHX9CSUMMI2IFV&algorithm=sha512", "Big", "bob", "SHA512", 6, 30},
        // The issuer parameter wins over the label's prefix; '+' in a value is a space.
        {"otpauth://totp/Old:me?issuer=New+Name&secret=JBFHX9CSUMMI2IFV", "New Name", "me", "SHA1", 6, 30},
        // Case of scheme, type and names; surrounding spaces; lower-case, spaced and padded secrets.
        {"  OTPAUTH://TOTP/x?SECRET=jbakq3syrdoz7pza&Digits=8  ", "", "x", "SHA1", 8, 30},
        {"otpauth://totp/x?secret=JBSW%20Y3DP%20EHPK%203PXP", "", "x", "SHA1", 6, 30},
        // No label at all; unknown parameters and a fragment are ignored; the last repeat counts.
        {"otpauth://totp?secret=JBFHX9CSUMMI2IFV", "", "", "SHA1", 6, 30},
        {"otpauth://totp/?secret=JBFHX9CSUMMI2IFV&image=https%3A%2F%2Fx.example%2Fa.png&counter=5#top", "", "", "SHA1",
         6, 30},
        {"otpauth://totp/x?digits=8&secret=AAAA&digits=6&secret=JBFHX9CSUMMI2IFV", "", "x", "SHA1", 6, 30},
    };
    for (const TCase& c : cases) {
        TOtpParameters parameters;
        // The variable is declared before the macro because the macro runs its statement in a
        // block of its own. A link that throws ends the test here, since the comparisons below
        // would otherwise look at a default object.
        ASSERT_NO_THROW(parameters = ParseOtpUri(c.uri)) << c.uri;
        // Every row ends up with the same secret, so one constant serves them all. In the row with
        // repeated parameters, the earlier "AAAA" would decode to two zero bytes and could not
        // pass for it.
        EXPECT_EQ(BytesToHex(parameters.Secret), ExampleHex) << c.uri;
        EXPECT_EQ(Text(parameters.Issuer), c.issuer) << c.uri;
        EXPECT_EQ(Text(parameters.Account), c.account) << c.uri;
        EXPECT_EQ(AlgorithmName(parameters.Algorithm), c.algorithm) << c.uri;
        EXPECT_EQ(parameters.Digits, c.digits) << c.uri;
        EXPECT_EQ(parameters.Period, c.period) << c.uri;
    }
    // Padding, raw or escaped, where the secret's length needs it.
    EXPECT_EQ(BytesToHex(ParseOtpUri("otpauth://totp/x?secret=MZXW6YQ=").Secret), BytesToHex(StringToBytes("foob")));
    // Seven characters carry 35 bits, which is four bytes and three spare bits, so one "=" fills
    // the group of eight. The escape is in lower case here, while the table above uses upper-case
    // hexadecimal letters.
    EXPECT_EQ(BytesToHex(ParseOtpUri("otpauth://totp/x?secret=MZXW6YQ%3d").Secret), BytesToHex(StringToBytes("foob")));
}

// The refusal tests compare these sentences whole, so a change of wording in the parser has to be
// repeated here.
const std::string NotALink = "The one-time code must be an otpauth:// link or a Base32 secret.";
const std::string NotTotp = "Only time-based one-time codes are supported: the link must begin with otpauth://totp/.";
const std::string BadEscape =
    "The one-time code link is not valid: a \"%\" must be followed by two hexadecimal digits.";
const std::string NoSecret = "The one-time code link has no secret.";
const std::string EmptySecret = "The one-time code secret is empty.";
const std::string Algorithm = "The one-time code algorithm must be SHA1, SHA256 or SHA512.";
const std::string Digits = "A one-time code must have 6 or 8 digits.";
const std::string Period = "The one-time code period must be 30 or 60 seconds.";
const std::string Base32Character =
    "The secret is not valid Base32: it may hold only the letters A to Z and the digits 2 to 7.";
// A last group of 2, 4, 5 or 7 characters can hold whole bytes. "JBSWY3DPEHPK3P" has 14 characters
// and leaves 6, whose 30 bits are three bytes and one character too many.
const std::string Base32Length =
    "The secret is not valid Base32: its length does not fit (a character may be missing or extra).";
const std::string Base32Padding =
    "The secret is not valid Base32: \"=\" may only fill up the last group of 8 characters.";

TEST(ParseOtpUri, RefusesWithAMessageForTheUser)
{
    // A parameter that is present but empty does not fall back to its default: "digits=" and
    // "algorithm=" are refused. Values are matched by spelling, not by number, so "06" is refused
    // although it equals 6. An absent secret and an empty one get different messages.
    const std::pair<const char*, std::string> cases[] = {
        {"", NotALink},
        {"https://example.com/?secret=JBFHX9CSUMMI2IFV", NotALink},
        {"otpauth:/totp/x?secret=JBFHX9CSUMMI2IFV", NotALink},
        {"otpauth://hotp/x?secret=JBFHX9CSUMMI2IFV&counter=1", NotTotp},
        {"otpauth://totpx/x?secret=JBFHX9CSUMMI2IFV", NotTotp},
        {"otpauth://", NotTotp},
        {"otpauth://totp/x", NoSecret},
        {"otpauth://totp/x?issuer=A", NoSecret},
        {"otpauth://totp/x?secret=", EmptySecret},
        {"otpauth://totp/x?secret", EmptySecret},
        {"otpauth://totp/x?secret=%20%20", EmptySecret},
        {"otpauth://totp/x?secret=JBRUF4RFHVWA9RB8", Base32Character},
        {"otpauth://totp/x?secret=JBSWY3DPEHPK3P", Base32Length},
        {"otpauth://totp/x?secret=JB=SWY3DP", Base32Padding},
        {"otpauth://totp/x?secret=JBFHX9CSUMMI2IFV%3D%3D%3D%3D", Base32Padding},  // 16 characters need none
        {"otpauth://totp/x?secret=JBFHX9CSUMMI2IFV&algorithm=MD5", Algorithm},
        {"otpauth://totp/x?secret=JBFHX9CSUMMI2IFV&algorithm=", Algorithm},
        {"otpauth://totp/x?secret=JBFHX9CSUMMI2IFV&algorithm=SHA-256", Algorithm},
        {"otpauth://totp/x?secret=JBFHX9CSUMMI2IFV&digits=7", Digits},
        {"otpauth://totp/x?secret=JBFHX9CSUMMI2IFV&digits=06", Digits},
        {"otpauth://totp/x?secret=JBFHX9CSUMMI2IFV&digits=", Digits},
        {"otpauth://totp/x?secret=JBFHX9CSUMMI2IFV&period=15", Period},
        {"otpauth://totp/x?secret=JBFHX9CSUMMI2IFV&period=30s", Period},
        {"otpauth://totp/x%2?secret=JBFHX9CSUMMI2IFV", BadEscape},
        {"otpauth://totp/x?secret=JBFHX9CSUMMI2IFV&issuer=%G0", BadEscape},
        {"otpauth://totp/x?secret=JBFHX9CSUMMI2IFV&issuer=%", BadEscape},
    };
    for (const auto& [uri, message] : cases) {
        // MessageOf returns "" when nothing is thrown, and no expected message is empty, so a link
        // that is wrongly accepted fails here. An exception of another type is not caught by it
        // and fails the test as well.
        EXPECT_EQ(MessageOf<EOtpError>([&] { ParseOtpUri(uri); }), message) << uri;
    }
    // The dialog may catch the store's error type.
    EXPECT_THROW(ParseOtpUri("otpauth://totp/x"), EVaultError);
}

// Three outcomes are covered: blank input gives an empty text, a link is only trimmed, and a bare
// secret is cleaned and wrapped in a new link that carries the label.
TEST(NormaliseOtpInput, KeepsLinksAndTurnsBareSecretsIntoLinks)
{
    struct TCase {
        const char* input;
        const char* label;
        const char* expected;
    };
    // A kept link retains its letter case and even unknown parameters such as "foo=bar". A bare
    // secret loses blanks and padding and becomes upper case. The label is escaped byte by byte,
    // so "\xC3\xBC" becomes "%C3%BC"; a raw "?" in it would start the parameters too early.
    const TCase cases[] = {
        {"", "Bank", ""},
        {" \t\n", "Bank", ""},
        {"otpauth://totp/Bank:anna?secret=JBFHX9CSUMMI2IFV&issuer=Bank", "ignored",
         "otpauth://totp/Bank:anna?secret=JBFHX9CSUMMI2IFV&issuer=Bank"},
        {"  OTPAUTH://totp/x?secret=jbakq3syrdoz7pza&foo=bar \n", "",
         "OTPAUTH://totp/x?secret=jbakq3syrdoz7pza&foo=bar"},
        {"JBFHX9CSUMMI2IFV", "Bank", "otpauth://totp/Bank?secret=JBFHX9CSUMMI2IFV"},
        {"jbsw y3dp ehpk 3pxp", "Bank", "otpauth://totp/Bank?secret=JBFHX9CSUMMI2IFV"},
        {" MZXW6YQ= ", "", "otpauth://totp/?secret=MZXW6YQ"},
        {"MZXW6YTBOI======",
         "Gr\xC3\xBC\xC3\x9F"
         "e & Co: a/b?",
         "otpauth://totp/Gr%C3%BC%C3%9Fe%20%26%20Co%3A%20a%2Fb%3F?secret=MZXW6YTBOI"},
    };
    for (const TCase& c : cases) {
        TSecretString normalised;
        ASSERT_NO_THROW(normalised = NormaliseOtpInput(c.input, c.label)) << c.input;
        EXPECT_EQ(Text(normalised), c.expected) << c.input;
        // Blank input gives an empty text, which ParseOtpUri refuses as not being a link, so only
        // the other results are read back.
        if (!normalised.empty()) {
            EXPECT_NO_THROW(ParseOtpUri(normalised)) << "the result reads back: " << c.input;
        }
    }
    // The label survives the trip through the link.
    const TOtpParameters back = ParseOtpUri(NormaliseOtpInput("JBFHX9CSUMMI2IFV", "Mail: me & you"));
    // The label's colon is escaped in the link but still splits it after unescaping, so one label
    // comes back as issuer and account, without the blank between them.
    EXPECT_EQ(Text(back.Issuer), "Mail");
    EXPECT_EQ(Text(back.Account), "me & you");
    EXPECT_EQ(BytesToHex(back.Secret), ExampleHex);
}

TEST(NormaliseOtpInput, RefusesWithAMessageForTheUser)
{
    // Spaces in a bare secret are tolerated but hyphens are not. A web address gets the message
    // about links rather than the one about Base32 characters, and input that is already a link is
    // checked in full, down to its digits.
    const std::pair<const char*, std::string> cases[] = {
        {"JBRUF4RFHVWA9RB8", Base32Character},
        {"JBSW-Y3DP-EHPK-3PXP", Base32Character},
        {"JBSWY3DPEHPK3P", Base32Length},
        {"====", Base32Padding},
        {"https://example.com/setup", NotALink},
        {"otpauth://hotp/x?secret=JBFHX9CSUMMI2IFV", NotTotp},
        {"otpauth://totp/x?secret=JBFHX9CSUMMI2IFV&digits=10", Digits},
    };
    for (const auto& [input, message] : cases) {
        EXPECT_EQ(MessageOf<EOtpError>([&] { NormaliseOtpInput(input, "x"); }), message) << input;
    }
}

// RFC 6238 appendix B through links: each seed as Base32 in a link with 8 digits and its algorithm.
TEST(OtpCodeAt, Rfc6238AppendixBThroughLinks)
{
    std::ifstream file(std::string(KEYHOLLOW_TESTDATA_DIR) + "/derived/rfc-6238-totp-appendix-b.txt");
    ASSERT_TRUE(file) << "test data";
    std::map<std::string, std::string> record;
    std::size_t count = 0;
    // Checks the record collected so far. A block without a TOTP field, such as the empty one left
    // by two blank lines in a row, is skipped and not counted.
    const auto check = [&] {
        if (!record.contains("TOTP")) {
            return;
        }
        ++count;
        // Using at() makes a record that lacks a field throw and fail the test, where operator[]
        // would quietly supply an empty text.
        const TSecretString secret = Base32Encode(HexToBytes(record.at("SECRET")));
        const std::string uri =
            "otpauth://totp/RFC%206238?secret=" + Text(secret) + "&algorithm=" + record.at("MODE") + "&digits=8";
        const TOtpParameters parameters = ParseOtpUri(uri);
        // Needs 64 bits: the appendix's largest time is 20000000000.
        const std::int64_t time = std::stoll(record.at("TIME"));
        EXPECT_EQ(Text(OtpCodeAt(parameters, time)), record.at("TOTP"))
            << "TIME = " << time << " MODE = " << record.at("MODE");
    };
    std::string line;
    while (std::getline(file, line)) {
        // getline removes only the line feed. With CRLF line ends the carriage return would stay,
        // so blank lines would not look empty and values would end in it.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        // A blank line closes a record. Clearing it afterwards keeps old fields out of the next
        // one and stops the same code from being checked twice.
        if (line.empty()) {
            check();
            record.clear();
        } else if (line[0] != '#') {
            // The separator is three characters long, hence the + 3: "MODE = SHA1" is stored as
            // "MODE" and "SHA1".
            const std::size_t equals = line.find(" = ");
            if (equals != std::string::npos) {
                record[line.substr(0, equals)] = line.substr(equals + 3);
            }
        }
    }
    // The last record may end with the file instead of a blank line. If a blank line did follow,
    // the record is empty and this call does nothing.
    check();
    // Six times for each of three algorithms. Without the count, a file that yields no records
    // would pass.
    EXPECT_EQ(count, 18u);
}

TEST(OtpCodeAt, SixDigitsByDefaultAndTheSecondsLeft)
{
    // "12345678901234567890" in Base32; at 59 s the 8-digit SHA-1 code is 94287082.
    const TOtpParameters thirty = ParseOtpUri("otpauth://totp/x?secret=GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ");
    // 59 / 30 is step 1, and six digits are the last six of the eight: 94287082 gives 287082.
    EXPECT_EQ(Text(OtpCodeAt(thirty, 59)), "287082");
    EXPECT_EQ(Text(OtpCodeAt(thirty, 1111111109)), "081804");  // leading zero kept
    const TOtpParameters sixty = ParseOtpUri("otpauth://totp/x?secret=GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ&period=60");
    // With 60 seconds the step at 59 s is 0, the RFC 4226 counter 0 code.
    EXPECT_EQ(Text(OtpCodeAt(sixty, 59)), "755224");
    // 60 / 60 is step 1 again, so the code equals the one for 30-second steps at 59 s.
    EXPECT_EQ(Text(OtpCodeAt(sixty, 60)), "287082");

    // Each row holds a time, then the seconds left for periods of 30 and 60. The result is the
    // period minus the time's remainder, so it runs from the full period down to 1 and is never 0:
    // 1111111109 leaves remainder 29 for both, giving 1 and 31.
    const std::pair<std::int64_t, std::pair<std::int32_t, std::int32_t>> cases[] = {
        {0, {30, 60}}, {1, {29, 59}},  {29, {1, 31}},         {30, {30, 30}},
        {59, {1, 1}},  {60, {30, 60}}, {1111111109, {1, 31}},
    };
    for (const auto& [time, left] : cases) {
        EXPECT_EQ(OtpSecondsLeft(thirty, time), left.first) << time;
        EXPECT_EQ(OtpSecondsLeft(sixty, time), left.second) << time;
    }
    EXPECT_THROW(OtpCodeAt(thirty, -1), std::invalid_argument);
}

TEST(GroupOtpCode, TwoGroups)
{
    // With an odd length the first group takes the extra digit, so seven split as 4 and 3. A
    // single digit has no second group and gets no trailing space.
    const std::pair<const char*, const char*> cases[] = {
        {"123456", "123 456"}, {"12345678", "1234 5678"}, {"1234567", "1234 567"}, {"", ""}, {"1", "1"},
    };
    for (const auto& [code, grouped] : cases) {
        EXPECT_EQ(Text(GroupOtpCode(code)), grouped) << code;
    }
}

}  // namespace
