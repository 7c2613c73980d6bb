// Interchange: other password managers' CSV exports read into entries, and the vault written out
// as CSV. No Qt: the import dialog and the command-line tool use the same calls.
//
// An import runs in four steps, each one a call below:
//   ReadCsvFile (or ReadCsv)        the file's rows and fields, in wiped memory
//   RecognizeCsvLayout              which program wrote it, from the header row
//   EntriesFromLayout / ...Mapping  the rows as entries (a mapping for an unknown layout)
//   PlanImport, AddPlannedEntries   the entries not yet in the vault, then added; the caller saves
// Every text taken from a file lives in TSecretString or in an entry, both zeroed on release.
#pragma once

#include "VaultStore.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Errors
// ------

// A file that cannot be read as CSV. The message is written for the user and shown unchanged.
// Line() is the line (counted from 1) where the fault lies, 0 when it lies in no line (not a
// regular file, too large). Files that cannot be opened or read raise EFileError instead.
class ECsvError : public EVaultError {
public:
    explicit ECsvError(const std::string& message, std::int32_t line = 0);
    std::int32_t Line() const noexcept { return line_; }

private:
    std::int32_t line_;
};

// Reading CSV
// -----------

// The largest file ReadCsvFile reads: far more than any export of passwords.
inline constexpr std::size_t MaxCsvFileSize = 64u * 1024u * 1024u;

// The rows of a CSV text, each a list of fields. Every field's text sits in one wiped buffer;
// Field() returns views into it, valid as long as the table lives unchanged.
class TCsvTable {
public:
    TCsvTable() = default;
    ~TCsvTable() { Clear(); }
    TCsvTable(TCsvTable&&) noexcept = default;
    TCsvTable& operator=(TCsvTable&&) noexcept = default;
    TCsvTable(const TCsvTable&) = delete;
    TCsvTable& operator=(const TCsvTable&) = delete;

    std::int32_t RowCount() const noexcept { return static_cast<std::int32_t>(rowLines_.size()); }
    // The number of fields of that row (rows may differ: ragged files are read as they are).
    std::int32_t ColumnCount(std::int32_t row) const;
    // The largest number of fields of any row.
    std::int32_t MaxColumnCount() const noexcept { return maxColumns_; }
    // The field's text; "" for a column past the end of a short row or a negative column.
    // Raises std::out_of_range for a row outside 0 to RowCount() - 1.
    std::string_view Field(std::int32_t row, std::int32_t column) const;
    // The line of the file (counted from 1) on which the row starts.
    std::int32_t LineOf(std::int32_t row) const;
    // Wipes every field and empties the table.
    void Clear() noexcept;

private:
    friend class TCsvParser;

    struct TFieldSpan {
        std::size_t Offset;
        std::size_t Length;
    };

    TSecretString text_;                  // every field's text, one after the other
    std::vector<TFieldSpan> fields_;      // every field of every row, row after row
    std::vector<std::size_t> rowStarts_;  // index of each row's first field in fields_
    std::vector<std::int32_t> rowLines_;  // the line each row starts on
    std::int32_t maxColumns_ = 0;
};

// Parses CSV after RFC 4180: fields separated by commas, records by CRLF, LF or a lone CR;
// a field in double quotes may hold commas, line breaks (kept exactly as written) and doubled
// quotes (each read as one quote). Also accepted: a UTF-8 byte order mark before the first
// record, and a quote inside an unquoted field or text after a closing quote (kept as written).
// Lines that hold nothing at all (such as the empty line after the last record) are no row.
// Raises ECsvError for text that is not UTF-8 and for a quoted field that is never closed,
// naming the line.
TCsvTable ReadCsv(std::string_view text);

// Reads a regular file of at most MaxCsvFileSize bytes through one descriptor, then ReadCsv.
// Raises EFileError when the file cannot be opened or read, ECsvError for anything else that
// is not a regular file, for a larger file and for the faults of ReadCsv.
TCsvTable ReadCsvFile(const std::string& path);

// Layouts
// -------

// The programs whose exports are recognised by their header row.
enum class TCsvLayout {
    clUnknown,
    clKeePassXC,    // Group,Title,Username,Password,URL,Notes,TOTP,Icon,Last Modified,Created
    clBitwarden,    // folder,favorite,type,name,notes,fields,reprompt,login_uri,login_username,
                    // login_password,login_totp
    clChrome,       // name,url,username,password[,note] (also Chromium and Edge)
    clFirefox,      // url,username,password,httpRealm,formActionOrigin,guid,timeCreated,
                    // timeLastUsed,timePasswordChanged
    clOnePassword,  // Title,Url,Username,Password,OTPAuth,Favorite,Archived,Tags,Notes
    clLastPass,     // url,username,password,totp,extra,name,grouping,fav
    clKeePass2      // Account,Login Name,Password,Web Site,Comments
};

// The program's name for the user, such as "KeePassXC" or "Chrome, Chromium or Edge";
// "Unknown layout" for clUnknown.
std::string_view CsvLayoutName(TCsvLayout layout) noexcept;

// The layout whose header row is exactly the table's first row: the same names in the same
// order, ASCII letters without regard to case, blanks around a name ignored.
TCsvLayout RecognizeCsvLayout(const TCsvTable& table);

// Mapping by hand
// ---------------

// Our fields that a column can fill.
enum class TImportField { ifTitle, ifUsername, ifPassword, ifUrl, ifCategory, ifNotes, ifOneTimeCode, ifModified };
inline constexpr std::size_t ImportFieldCount = 8;

// The field's name for the user: "Title", "Username", "Password", "Website", "Category", "Notes",
// "One-time code", "Modified".
std::string_view ImportFieldName(TImportField field) noexcept;

// Which column fills each of our fields, for a file of an unknown layout. A new mapping has no
// column chosen.
struct TCsvMapping {
    static constexpr std::int32_t NoColumn = -1;

    std::array<std::int32_t, ImportFieldCount> Columns;
    bool FirstRowIsHeader = true;  // the first row names the columns and is not imported

    TCsvMapping() { Columns.fill(NoColumn); }
    std::int32_t& operator[](TImportField field) { return Columns[static_cast<std::size_t>(field)]; }
    std::int32_t operator[](TImportField field) const { return Columns[static_cast<std::size_t>(field)]; }
};

// Entries
// -------

using TImportedEntries = std::vector<std::unique_ptr<TVaultEntry>>;

// The entries of a table in a known layout, in file order; the first row is the header. For each
// row: title, username and website and category without blanks around them, password and notes
// exactly as written; a one-time code through KeepOneTimeCode; Modified from the layout's date
// column, else importTime. A row without a title takes the host name of its website, else its
// username. Rows with nothing to keep are left out. Raises std::invalid_argument for clUnknown.
TImportedEntries EntriesFromLayout(const TCsvTable& table, TCsvLayout layout, double importTime);

// The same for a mapping chosen by hand. A Modified column may hold an ISO 8601 date (with a time,
// with "Z" or an offset for a time in UTC) or a count of seconds or milliseconds since 1970.
TImportedEntries EntriesFromMapping(const TCsvTable& table, const TCsvMapping& mapping, double importTime);

// Stores a one-time-code setting with the entry: an otpauth:// URI or a bare Base32 secret becomes
// its Otp (a bare secret as a URI labelled with the title); any other text is appended to the
// notes on a line of its own, "One-time code: " followed by it. An empty code changes nothing.
void KeepOneTimeCode(TVaultEntry& entry, std::string_view code);

// Dates
// -----

// LocalDayCountFromUnixMilliseconds and LocalDayCountNow, the Modified form of a moment, live in
// VaultStore.h.

// Import plan
// -----------

// What an import adds: the entries not yet in the vault, in file order, and how many were
// skipped because the vault or an earlier row of the file holds the same entry (the same title,
// ASCII letters without regard to case, and the same username, password and website; the
// comparison of a backup merge).
struct TImportPlan {
    TImportedEntries Entries;
    std::int32_t Skipped = 0;
};

// Takes the entries over and sorts out the duplicates by hashing, in time linear in the number of
// entries and of the vault's entries.
TImportPlan PlanImport(const TVault& vault, TImportedEntries entries);

// Appends the plan's entries to the vault, empties the plan and returns the number added. Raises
// EVaultError "No vault is open." (changing nothing) for a vault that is not open. Saves nothing.
std::int32_t AddPlannedEntries(TVault& vault, TImportPlan& plan);

// One row of the import preview. It never holds a password.
struct TImportPreviewRow {
    TSecretString Title;
    TSecretString Username;
    TSecretString Website;
    TSecretString Category;

    TImportPreviewRow() = default;
    TImportPreviewRow(const TImportPreviewRow&) = default;
    TImportPreviewRow(TImportPreviewRow&&) = default;
    ~TImportPreviewRow();
};

// The title, username, website and category of the first rows (at most maxRows).
std::vector<TImportPreviewRow> ImportPreview(const TImportedEntries& entries, std::size_t maxRows);

// Export
// ------

// The vault's entries as CSV in the KeePassXC layout, which this module reads back: UTF-8 without
// a byte order mark, every field in quotes, records ended by CRLF. Group is "Root" followed by
// "/" and the category ("Root" alone without one); Last Modified is the local date and time
// "yyyy-mm-ddThh:mm:ss" (".zzz" added for milliseconds), empty when not set.
TSecretString CsvExportText(const TVault& vault);

// Writes CsvExportText to `path` in a file that only its owner may read (mode 0600), replacing
// that file when it exists; the text is written to a new file beside it and renamed into place.
// Raises EFileError on failure, leaving `path` as it was.
void ExportCsvFile(const TVault& vault, const std::string& path);
