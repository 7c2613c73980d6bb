// Exit-code errors, JSON and terminal text, title matching and the last vault's path.
#include "CliSupport.h"

#include "store/TextRules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include <sys/stat.h>

namespace {

constexpr std::string_view ReplacementCharacter = "\xEF\xBF\xBD";  // U+FFFD

// The length of the valid UTF-8 sequence at text[i] (1 to 4), or 0 when none starts there.
// Overlong forms, surrogates and code points beyond U+10FFFF are not valid.
std::size_t Utf8SequenceLength(std::string_view text, std::size_t i) noexcept
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    // The caller must pass an i below text.size(), since the lead byte is read without a check.
    if (lead < 0x80) {
        return 1;
    }
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    // C0 and C1 are left out because they could only start overlong forms of ASCII characters.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // Only the second byte has a narrower range. After E0 it starts at A0, as lower values
        // would be overlong; after ED it stops at 9F, as ED A0 would begin the surrogates at
        // U+D800.
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        // After F0 the second byte starts at 90 to exclude overlong forms; after F4 it stops at
        // 8F, because F4 90 would already be U+110000.
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is invalid. This check must come before the reads
    // of the following bytes.
    if (i + length > text.size()) {
        return 0;
    }
    if (byte(i + 1) < low || byte(i + 1) > high) {
        return 0;
    }
    for (std::size_t k = 2; k < length; ++k) {
        if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) {
            return 0;
        }
    }
    return length;
}

// Follows symbolic links, as stat does. Any failure of stat, a missing path included, counts as no
// directory.
bool IsDirectory(const std::string& path)
{
    struct stat info {};
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The size test comes first so that a text shorter than the prefix is refused without a
// comparison.
bool StartsWithIgnoringAsciiCase(std::string_view text, std::string_view prefix) noexcept
{
    return text.size() >= prefix.size() && SameAsciiNoCase(text.substr(0, prefix.size()), prefix);
}

// Returns the root without adding a trailing slash; callers append "/Keyhollow/" and the like. An
// empty result means that neither variable is usable, and SettingsFolder passes that on.
std::string DataRoot()
{
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    if (dataHome != nullptr && dataHome[0] == '/') {
        return dataHome;
    }
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0') {
        return std::string(home) + "/.local/share";
    }
    return {};
}

}  // namespace

void AppendJsonString(TSecretString& out, std::string_view text)
{
    static constexpr char HexDigits[] = "0123456789abcdef";
    out.push_back('"');
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        const std::size_t length = Utf8SequenceLength(text, i);
        // Only one byte is skipped, so reading resumes at the very next one: the bytes E2 28 give
        // U+FFFD followed by "(", and the valid character is not lost.
        if (length == 0) {
            out.append(ReplacementCharacter);
            ++i;
            continue;
        }
        // Longer sequences are copied as they are, since JSON text may hold them unescaped.
        if (length > 1) {
            out.append(text.substr(i, length));
            i += length;
            continue;
        }
        ++i;
        switch (c) {
        case '"':
            out.append("\\\"");
            break;
        case '\\':
            out.append("\\\\");
            break;
        case '\b':
            out.append("\\b");
            break;
        case '\f':
            out.append("\\f");
            break;
        case '\n':
            out.append("\\n");
            break;
        case '\r':
            out.append("\\r");
            break;
        case '\t':
            out.append("\\t");
            break;
        default:
            if (c < 0x20 || c == 0x7F) {
                const char escape[] = {'\\', 'u', '0', '0', HexDigits[c >> 4], HexDigits[c & 0xF]};
                out.append(escape, sizeof escape);
            } else {
                out.push_back(static_cast<char>(c));
            }
        }
    }
    out.push_back('"');
}

TSecretString TerminalSafe(std::string_view text, bool keepLineBreaks)
{
    TSecretString safe;
    // Only a first estimate: each invalid byte grows to the three bytes of U+FFFD, so the text may
    // still have to grow.
    safe.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t length = Utf8SequenceLength(text, i);
        if (length == 0) {
            safe.append(ReplacementCharacter);
            ++i;
            continue;
        }
        const auto c = static_cast<unsigned char>(text[i]);
        // U+0080 to U+009F, the C1 controls, are C2 80 to C2 9F in UTF-8.
        const bool c1Control = length == 2 && c == 0xC2 && static_cast<unsigned char>(text[i + 1]) <= 0x9F;
        // This test must precede the one for control characters, which would turn LF into a space.
        // CR and tab become spaces even when line breaks are kept.
        if (keepLineBreaks && c == '\n') {
            safe.push_back('\n');
        } else if ((length == 1 && (c < 0x20 || c == 0x7F)) || c1Control) {
            safe.push_back(' ');
        } else {
            safe.append(text.substr(i, length));
        }
        i += length;
    }
    return safe;
}

std::string FormatModified(double modified, bool withT)
{
    // The Modified values of 0001-01-01 and of the day after 9999-12-31.
    constexpr double FirstDay = -693593;
    constexpr double EndOfDays = 2958466;
    // Written as a negated range so that NaN, for which every comparison with the limits is false,
    // is rejected too. The casts below rely on this bound.
    if (!(modified != 0 && modified >= FirstDay && modified < EndOfDays)) {
        return {};
    }
    const double wholeDays = std::floor(modified);
    auto seconds = static_cast<std::int64_t>(std::llround((modified - wholeDays) * 86400.0));
    const auto days = static_cast<std::int64_t>(wholeDays) - 25569 + 719468;  // days since 0000-03-01
    // For a fraction of 0.999999 the product is 86399.91, which rounds to 86400 and would print as
    // 24:00:00; the limit makes it 23:59:59.
    seconds = std::min<std::int64_t>(seconds, 86399);  // rounding never carries into the next day
    // H. Hinnant's civil_from_days; `days` is positive for every year from 1 on.
    const std::int64_t era = days / 146097;
    const std::int64_t dayOfEra = days - era * 146097;
    // The divisions take the leap days out before dividing by 365. For a Modified value of 25569,
    // days is 719468, era 4 and dayOfEra 135080, so this gives (135080 - 92 + 3 - 0) / 365 = 369.
    const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Months are counted from March, which puts the leap day at the end of the year. In the same
    // example dayOfYear is 306, monthIndex 10 and day 1.
    const std::int64_t monthIndex = (5 * dayOfYear + 2) / 153;
    const std::int64_t day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
    const std::int64_t month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
    // January and February belong to the next calendar year, since the counted year starts in
    // March: 369 + 4 * 400 + 1 = 1970, so the example ends as 1970-01-01.
    const std::int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    char text[128];
    if (withT) {
        std::snprintf(text, sizeof text, "%04lld-%02lld-%02lldT%02lld:%02lld:%02lld", static_cast<long long>(year),
                      static_cast<long long>(month), static_cast<long long>(day),
                      static_cast<long long>(seconds / 3600), static_cast<long long>(seconds / 60 % 60),
                      static_cast<long long>(seconds % 60));
    } else {
        // The short form drops the seconds without rounding, so 12:30:59 shows as 12:30.
        std::snprintf(text, sizeof text, "%04lld-%02lld-%02lld %02lld:%02lld", static_cast<long long>(year),
                      static_cast<long long>(month), static_cast<long long>(day),
                      static_cast<long long>(seconds / 3600), static_cast<long long>(seconds / 60 % 60));
    }
    return text;
}

std::size_t CodePointCount(std::string_view text) noexcept
{
    std::size_t count = 0;
    for (const char c : text) {
        // Continuation bytes have the form 10xxxxxx and are not counted, so the two bytes C3 A9
        // count as one. The count is right only for valid UTF-8; WriteTable passes cleaned cells.
        count += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    }
    return count;
}

std::vector<std::int32_t> MatchTitle(const TVault& vault, std::string_view title)
{
    std::vector<std::int32_t> matches;
    for (std::int32_t i = 0; i < vault.Count(); ++i) {
        if (SameAsciiNoCase(vault.Entries(i).Title, title)) {
            matches.push_back(i);
        }
    }
    // An exact match ends the search, so an entry "Mail" can still be named when "Mail old" exists
    // as well.
    if (!matches.empty()) {
        return matches;
    }
    const TSecretString needle = AsciiLowered(title);
    for (std::int32_t i = 0; i < vault.Count(); ++i) {
        if (ContainsIgnoringAsciiCase(vault.Entries(i).Title, needle)) {
            matches.push_back(i);
        }
    }
    return matches;
}

std::int32_t FindOneEntry(const TVault& vault, std::string_view title)
{
    const std::vector<std::int32_t> matches = MatchTitle(vault, title);
    if (matches.empty()) {
        throw ECliError(TExitCode::ecNotFound, "No entry matches \"" + std::string(TerminalSafe(title)) + "\".");
    }
    // Several entries are an error even when their titles are exact matches. The titles in the
    // message are made terminal-safe because the message ends up on standard error.
    if (matches.size() > 1) {
        std::string message = std::to_string(matches.size()) + " entries match \"" + std::string(TerminalSafe(title)) +
                              "\"; give more of the title:";
        for (const std::int32_t index : matches) {
            message += "\n  " + std::string(TerminalSafe(vault.Entries(index).Title));
        }
        throw ECliError(TExitCode::ecAmbiguous, message);
    }
    return matches.front();
}

std::string SettingsFolder()
{
    const std::string root = DataRoot();
    if (root.empty()) {
        return {};
    }
    const std::string folder = root + "/Keyhollow/";
    const std::string older = root + "/KeyhollowData/";
    // The older folder is used only while the new one is missing. When neither exists, the new
    // name is returned, and nothing is created here.
    if (!IsDirectory(folder) && IsDirectory(older)) {
        return older;
    }
    return folder;
}

std::string LastFileFromIni(std::string_view iniText)
{
    std::string lastFile;
    bool inVaultSection = false;
    while (!iniText.empty()) {
        // Either character ends a line, so CR LF yields an extra empty line, which the test below
        // skips.
        const std::size_t end = iniText.find_first_of("\r\n");
        const std::string_view line =
            TrimControlAndSpace(iniText.substr(0, end == std::string_view::npos ? iniText.size() : end));
        iniText.remove_prefix(end == std::string_view::npos ? iniText.size() : end + 1);
        if (line.empty() || line.front() == ';' || line.front() == '#') {
            continue;
        }
        // The two brackets are different characters, so a matching line has at least two and
        // size() - 2 cannot wrap around. Section and key names are compared with their case.
        if (line.front() == '[' && line.back() == ']') {
            inVaultSection = TrimControlAndSpace(line.substr(1, line.size() - 2)) == "Vault";
            continue;
        }
        const std::size_t equals = line.find('=');
        if (!inVaultSection || equals == std::string_view::npos || equals == 0) {
            continue;
        }
        if (TrimControlAndSpace(line.substr(0, equals)) == "LastFile") {
            // Only the first "=" splits the line, so a path may contain more of them. A later
            // empty value also replaces an earlier one.
            lastFile = std::string(TrimControlAndSpace(line.substr(equals + 1)));
        }
    }
    return lastFile;
}

std::string DefaultVaultPath()
{
    const std::string folder = SettingsFolder();
    if (folder.empty()) {
        return {};
    }
    // A file that cannot be opened reads as empty text, which leads to vault.khw below just like a
    // file without LastFile.
    std::ifstream in(folder + "settings.ini", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string path = LastFileFromIni(text);
    if (path.empty()) {
        return folder + "vault.khw";
    }
    const std::string older = DataRoot() + "/KeyhollowData/";
    // Comparing with folder first leaves the path alone while the older folder is still in use.
    // Otherwise only the prefix is exchanged: "/d/KeyhollowData/work.khw" becomes
    // "/d/Keyhollow/work.khw". Whether the file exists is checked later, by OpenVault.
    if (folder != older && StartsWithIgnoringAsciiCase(path, older)) {
        path = folder + path.substr(older.size());
    }
    return path;
}
