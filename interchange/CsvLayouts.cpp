// Known export layouts, recognised by their header row, and the rows of a table made entries.
#include "Interchange.h"

#include "InterchangeDetail.h"
#include "store/OtpUri.h"
#include "store/TextRules.h"

#include <initializer_list>
#include <stdexcept>

namespace {

using THeader = std::initializer_list<std::string_view>;

// Names does not own its strings: an initializer_list only refers to an array. That works because
// the table below is a constant initialised in place and lives as long as the program.
struct TLayoutHeader {
    TCsvLayout Layout;
    THeader Names;
};

// The header rows, each exactly as the program writes it (compared without regard to case).
const TLayoutHeader LayoutHeaders[] = {
    {TCsvLayout::clKeePassXC,
     {"Group", "Title", "Username", "Password", "URL", "Notes", "TOTP", "Icon", "Last Modified", "Created"}},
    {TCsvLayout::clBitwarden,
     {"folder", "favorite", "type", "name", "notes", "fields", "reprompt", "login_uri", "login_username",
      "login_password", "login_totp"}},
    {TCsvLayout::clChrome, {"name", "url", "username", "password"}},
    {TCsvLayout::clChrome, {"name", "url", "username", "password", "note"}},
    {TCsvLayout::clFirefox,
     {"url", "username", "password", "httpRealm", "formActionOrigin", "guid", "timeCreated", "timeLastUsed",
      "timePasswordChanged"}},
    {TCsvLayout::clOnePassword,
     {"Title", "Url", "Username", "Password", "OTPAuth", "Favorite", "Archived", "Tags", "Notes"}},
    {TCsvLayout::clLastPass, {"url", "username", "password", "totp", "extra", "name", "grouping", "fav"}},
    {TCsvLayout::clKeePass2, {"Account", "Login Name", "Password", "Web Site", "Comments"}},
};

// The number of columns must match as well as every name in its place. That is what tells the two
// Chrome headers apart, one being the other plus "note".
bool HeaderMatches(const TCsvTable& table, THeader names)
{
    if (table.ColumnCount(0) != static_cast<std::int32_t>(names.size())) {
        return false;
    }
    std::int32_t column = 0;
    for (const std::string_view name : names) {
        if (!SameAsciiNoCase(TrimControlAndSpace(table.Field(0, column++)), name)) {
            return false;
        }
    }
    return true;
}

// One row's values for our fields, views into the table.
struct TRowValues {
    // The functions below fill this struct by position, and nearly all members have the same type.
    // Reordering them would still compile but put values into the wrong fields.
    std::string_view Title;
    std::string_view Username;
    std::string_view Password;
    std::string_view Url;
    std::string_view Category;
    std::string_view Notes;
    std::string_view MoreNotes;  // appended to the notes on a line of its own
    std::string_view OneTimeCode;
    double Modified = 0;  // 0: none in the file
};

// The last element of a group path such as "Root/Work/Mail"; the top group "Root" means none.
std::string_view LastGroup(std::string_view path)
{
    path = TrimControlAndSpace(path);
    // "Root/Work/Mail" gives "Mail". Without a slash the whole path is the last element, so a lone
    // "Work" is kept.
    const std::size_t slash = path.rfind('/');
    const std::string_view last = TrimControlAndSpace(slash == std::string_view::npos ? path : path.substr(slash + 1));
    return last == "Root" ? std::string_view() : last;
}

// The first of the tags, separated by commas or semicolons.
std::string_view FirstTag(std::string_view tags)
{
    // With no separator the search gives npos and substr keeps the whole text; "work, mail" gives
    // "work".
    return TrimControlAndSpace(tags.substr(0, tags.find_first_of(",;")));
}

// The host name of a web address: "https://user@mail.example.com:8443/inbox" gives
// "mail.example.com"; an address without "scheme://" is read from its start.
std::string_view HostOf(std::string_view url)
{
    url = TrimControlAndSpace(url);
    const std::size_t scheme = url.find("://");
    std::string_view authority = scheme == std::string_view::npos ? url : url.substr(scheme + 3);
    // The path is cut off before the search for '@', so that one in a path or query is not taken
    // for the end of the user name.
    authority = authority.substr(0, authority.find_first_of("/?#"));
    // The last '@' counts, since a user name or password may hold one itself.
    if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
        authority = authority.substr(at + 1);
    }
    // An IPv6 address holds colons, so it is cut at its bracket and not at the port: "[::1]:8080"
    // gives "[::1]".
    if (authority.starts_with('[')) {
        const std::size_t close = authority.find(']');
        return close == std::string_view::npos ? authority : authority.substr(0, close + 1);
    }
    return authority.substr(0, authority.find(':'));
}

// The column numbers are positions in the matching row of LayoutHeaders, so the two must be
// changed together. Columns with no counterpart in an entry, such as icons and favourites, are not
// read.
TRowValues ValuesOfLayout(const TCsvTable& table, std::int32_t row, TCsvLayout layout)
{
    const auto field = [&](std::int32_t column) { return table.Field(row, column); };
    TRowValues values;
    switch (layout) {
    case TCsvLayout::clKeePassXC:
        values = {field(1), field(2), field(3), field(4), LastGroup(field(0)), field(5), {}, field(6), 0};
        // The result can be ignored: an unreadable date leaves Modified at 0, and EntryOf then
        // puts in the import time.
        ParseCsvDate(field(8), values.Modified);
        break;
    case TCsvLayout::clBitwarden:
        // Column 2 is the type. Only a login has its address, user name, password and one-time
        // code taken over.
        if (SameAsciiNoCase(TrimControlAndSpace(field(2)), "login")) {
            values = {field(3), field(8), field(9), field(7), field(0), field(4), field(5), field(10), 0};
        } else {
            // A secure note, card or identity: its name and notes, and the custom fields.
            values = {field(3), {}, {}, {}, field(0), field(4), field(5), {}, 0};
        }
        break;
    case TCsvLayout::clChrome:
        // Serves both Chrome headers; column 4 is the note, which only the longer one names.
        values = {field(0), field(2), field(3), field(1), {}, field(4), {}, {}, 0};
        break;
    case TCsvLayout::clFirefox:
        // Firefox exports no title, so the host name of the address stands in. Column 8 is the
        // time of the password change, always in milliseconds, hence the call that does not guess
        // the unit.
        values = {HostOf(field(0)), field(1), field(2), field(0), {}, {}, {}, {}, 0};
        ModifiedFromUnixMilliseconds(field(8), values.Modified);
        break;
    case TCsvLayout::clOnePassword:
        values = {field(0), field(2), field(3), field(1), FirstTag(field(7)), field(8), {}, field(4), 0};
        break;
    case TCsvLayout::clLastPass:
        // Here the name and group come near the end of the row, and the notes are in the column
        // called "extra".
        values = {field(5), field(1), field(2), field(0), field(6), field(4), {}, field(3), 0};
        break;
    case TCsvLayout::clKeePass2:
        values = {field(0), field(1), field(2), field(3), {}, field(4), {}, {}, 0};
        break;
    case TCsvLayout::clUnknown:
        throw std::invalid_argument("EntriesFromLayout needs a known layout");
    }
    return values;
}

// The counterpart of ValuesOfLayout for columns chosen by a mapping. The group is taken as it is,
// without LastGroup or FirstTag, and there are no further notes.
TRowValues ValuesOfMapping(const TCsvTable& table, std::int32_t row, const TCsvMapping& mapping)
{
    const auto field = [&](TImportField which) { return table.Field(row, mapping[which]); };
    TRowValues values{field(TImportField::ifTitle),
                      field(TImportField::ifUsername),
                      field(TImportField::ifPassword),
                      field(TImportField::ifUrl),
                      field(TImportField::ifCategory),
                      field(TImportField::ifNotes),
                      {},
                      field(TImportField::ifOneTimeCode),
                      0};
    ParseCsvDate(field(TImportField::ifModified), values.Modified);
    return values;
}

// The entry for one row, or none when the row holds nothing to keep (a category alone is not
// worth an entry).
std::unique_ptr<TVaultEntry> EntryOf(const TRowValues& values, double importTime)
{
    // Password and notes are deliberately absent from the trimming: spaces at the ends of a
    // password are part of it, so a password of spaces alone still makes an entry.
    const std::string_view title = TrimControlAndSpace(values.Title);
    const std::string_view username = TrimControlAndSpace(values.Username);
    const std::string_view url = TrimControlAndSpace(values.Url);
    const std::string_view code = TrimControlAndSpace(values.OneTimeCode);
    if (title.empty() && username.empty() && values.Password.empty() && url.empty() && values.Notes.empty() &&
        values.MoreNotes.empty() && code.empty()) {
        return nullptr;
    }
    auto entry = std::make_unique<TVaultEntry>();
    const std::string_view host = TrimControlAndSpace(HostOf(url));
    // Falls back from the title to the host and then to the user name. A row holding only a
    // password or notes keeps an empty title.
    entry->Title = !title.empty() ? title : !host.empty() ? host : username;
    entry->Username = username;
    entry->Password = values.Password;
    entry->Url = url;
    entry->Category = TrimControlAndSpace(values.Category);
    entry->Notes = values.Notes;
    if (!values.MoreNotes.empty()) {
        // Adds a line break only when there are notes that do not already end in one, so no blank
        // line appears.
        if (!entry->Notes.empty() && entry->Notes.back() != '\n') {
            entry->Notes.push_back('\n');
        }
        entry->Notes.append(values.MoreNotes);
    }
    // Needs the title and notes already set: the title goes into the normalising of the code, and
    // a code that cannot be used is appended to the notes.
    KeepOneTimeCode(*entry, code);
    entry->Modified = values.Modified != 0 ? values.Modified : importTime;
    return entry;
}

}  // namespace

// The names are string literals, so the views stay valid for good. A value outside the enumeration
// also gets "Unknown layout".
std::string_view CsvLayoutName(TCsvLayout layout) noexcept
{
    switch (layout) {
    case TCsvLayout::clKeePassXC:
        return "KeePassXC";
    case TCsvLayout::clBitwarden:
        return "Bitwarden";
    case TCsvLayout::clChrome:
        return "Chrome, Chromium or Edge";
    case TCsvLayout::clFirefox:
        return "Firefox";
    case TCsvLayout::clOnePassword:
        return "1Password";
    case TCsvLayout::clLastPass:
        return "LastPass";
    case TCsvLayout::clKeePass2:
        return "KeePass 2";
    case TCsvLayout::clUnknown:
        break;
    }
    return "Unknown layout";
}

// Looks only at the first row. A file without a header, or with a column added, removed or moved,
// is unknown and needs EntriesFromMapping instead.
TCsvLayout RecognizeCsvLayout(const TCsvTable& table)
{
    if (table.RowCount() == 0) {
        return TCsvLayout::clUnknown;
    }
    for (const TLayoutHeader& header : LayoutHeaders) {
        if (HeaderMatches(table, header.Names)) {
            return header.Layout;
        }
    }
    return TCsvLayout::clUnknown;
}

// There is no default case, so a compiler can warn when a new field is missing here; a value
// outside the enumeration gives an empty name.
std::string_view ImportFieldName(TImportField field) noexcept
{
    switch (field) {
    case TImportField::ifTitle:
        return "Title";
    case TImportField::ifUsername:
        return "Username";
    case TImportField::ifPassword:
        return "Password";
    case TImportField::ifUrl:
        return "Website";
    case TImportField::ifCategory:
        return "Category";
    case TImportField::ifNotes:
        return "Notes";
    case TImportField::ifOneTimeCode:
        return "One-time code";
    case TImportField::ifModified:
        return "Modified";
    }
    return {};
}

TImportedEntries EntriesFromLayout(const TCsvTable& table, TCsvLayout layout, double importTime)
{
    // Checked before the loop so that a table with no data rows is refused as well, not only one
    // whose rows reach ValuesOfLayout.
    if (layout == TCsvLayout::clUnknown) {
        throw std::invalid_argument("EntriesFromLayout needs a known layout");
    }
    TImportedEntries entries;
    // Without the test an empty table would turn -1 into a huge unsigned size.
    entries.reserve(table.RowCount() > 0 ? static_cast<std::size_t>(table.RowCount() - 1) : 0);
    // Row 0 is the header that identified the layout. Rows with nothing to keep are skipped, so
    // entry positions need not match row numbers.
    for (std::int32_t row = 1; row < table.RowCount(); ++row) {
        if (auto entry = EntryOf(ValuesOfLayout(table, row, layout), importTime)) {
            entries.push_back(std::move(entry));
        }
    }
    return entries;
}

TImportedEntries EntriesFromMapping(const TCsvTable& table, const TCsvMapping& mapping, double importTime)
{
    TImportedEntries entries;
    entries.reserve(static_cast<std::size_t>(table.RowCount()));
    // Without a header the first row is data and must become an entry too.
    for (std::int32_t row = mapping.FirstRowIsHeader ? 1 : 0; row < table.RowCount(); ++row) {
        if (auto entry = EntryOf(ValuesOfMapping(table, row, mapping), importTime)) {
            entries.push_back(std::move(entry));
        }
    }
    return entries;
}

// Trims for itself, since it can be called from outside this file with raw text. An empty code
// leaves the entry unchanged.
void KeepOneTimeCode(TVaultEntry& entry, std::string_view code)
{
    code = TrimControlAndSpace(code);
    if (code.empty()) {
        return;
    }
    // An otpauth URI or a bare Base32 secret becomes the entry's one-time code; anything else
    // (a code this program cannot compute) is kept in the notes, so that nothing is lost.
    try {
        // The new value is complete before the swap, so when normalising throws, Otp still holds
        // what it had and the code goes to the notes below. Only EOtpError leads there; other
        // exceptions pass to the caller.
        TSecretString uri = NormaliseOtpInput(code, entry.Title);
        entry.Otp.swap(uri);
        return;
    } catch (const EOtpError&) {
    }
    if (!entry.Notes.empty() && entry.Notes.back() != '\n') {
        entry.Notes.push_back('\n');
    }
    // The label tells the user what the kept text is, as it stands among the ordinary notes.
    entry.Notes.append("One-time code: ");
    entry.Notes.append(code);
}
