// The CSV reader: RFC 4180 records, the forms real exports take, and the faults it names.
#include "InterchangeTestSupport.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using TRows = std::vector<std::vector<std::string>>;

// Copies the table by each row's own ColumnCount. Using the widest row instead would pad short
// rows with empty fields, and the "ragged rows" case could no longer tell them from full ones.
TRows RowsOf(const TCsvTable& table)
{
    TRows rows;
    for (std::int32_t row = 0; row < table.RowCount(); ++row) {
        rows.emplace_back();
        for (std::int32_t column = 0; column < table.ColumnCount(row); ++column) {
            rows.back().emplace_back(table.Field(row, column));
        }
    }
    return rows;
}

// One text and the rows it must give. Empty Rows means no row at all, while {{""}} is one row with
// one empty field; the reader has to keep the two apart.
struct TReadCase {
    const char* Name;
    std::string Text;
    TRows Rows;
};

TEST(ReadCsv, EdgeCases)
{
    // A quote has a meaning only at the start of a field: in ab"c it is plain text, and in "ab"c
    // the text after the closing quote is joined on, giving abc. Between quotes two quotes make
    // one, so four in a row are a field holding a single quote. A comma opens another field even
    // at the end of the text, so "a," has two.
    const TReadCase cases[] = {
        {"plain", "a,b,c\n1,2,3\n", {{"a", "b", "c"}, {"1", "2", "3"}}},
        {"no line break after the last record", "a,b\n1,2", {{"a", "b"}, {"1", "2"}}},
        {"CRLF", "a,b\r\n1,2\r\n", {{"a", "b"}, {"1", "2"}}},
        {"lone CR", "a,b\r1,2\r", {{"a", "b"}, {"1", "2"}}},
        {"byte order mark", "\xEF\xBB\xBFname,url\nx,y\n", {{"name", "url"}, {"x", "y"}}},
        {"only a byte order mark", "\xEF\xBB\xBF", {}},
        {"empty text", "", {}},
        {"comma inside quotes", "\"a,b\",c\n", {{"a,b", "c"}}},
        {"doubled quotes", "\"say \"\"hi\"\"\",\"\"\"\"\n", {{"say \"hi\"", "\""}}},
        {"line break inside quotes", "\"one\ntwo\",x\n", {{"one\ntwo", "x"}}},
        {"CRLF inside quotes is kept", "\"one\r\ntwo\",x\r\n", {{"one\r\ntwo", "x"}}},
        {"empty fields", ",,\n\"\",x,\n", {{"", "", ""}, {"", "x", ""}}},
        {"comma at the very end", "a,", {{"a", ""}}},
        {"ragged rows", "a,b,c\n1\n1,2,3,4\n", {{"a", "b", "c"}, {"1"}, {"1", "2", "3", "4"}}},
        {"empty lines are no rows", "a\n\n\r\nb\n\n", {{"a"}, {"b"}}},
        {"a quoted empty field is a row", "\"\"\n", {{""}}},
        {"blanks are kept", " a , b \t\n", {{" a ", " b \t"}}},
        {"quote inside an unquoted field", "ab\"c,d", {{"ab\"c", "d"}}},
        {"text after the closing quote", "\"ab\"c,d", {{"abc", "d"}}},
        {"UTF-8 of every length",
         "\xC3\x84rger,\xE6\x97\xA5\xE6\x9C\xAC,\xF0\x9F\x98\x80",
         {{"\xC3\x84rger", "\xE6\x97\xA5\xE6\x9C\xAC", "\xF0\x9F\x98\x80"}}},
    };
    for (const TReadCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const TCsvTable table = ReadCsv(c.Text);
        EXPECT_EQ(RowsOf(table), c.Rows);
    }
}

TEST(ReadCsv, ShortRowsReadAsEmptyFieldsAndTheWidestRowIsKnown)
{
    // Columns and rows are treated differently: a column outside the row reads as "", even a
    // negative one, so importers need not check each row's width, but a row that does not exist
    // throws.
    const TCsvTable table = ReadCsv("a,b,c\n1\n");
    EXPECT_EQ(table.MaxColumnCount(), 3);
    EXPECT_EQ(table.Field(1, 0), "1");
    EXPECT_EQ(table.Field(1, 2), "");
    EXPECT_EQ(table.Field(1, -1), "");
    EXPECT_THROW(table.Field(2, 0), std::out_of_range);
}

TEST(ReadCsv, RowsKnowTheLineTheyStartOn)
{
    const TCsvTable table = ReadCsv("a\r\n\"x\ny\r\nz\",1\n\nb\n");
    ASSERT_EQ(table.RowCount(), 3);
    EXPECT_EQ(table.LineOf(0), 1);
    EXPECT_EQ(table.LineOf(1), 2);
    EXPECT_EQ(table.LineOf(2), 6);
}

// A text that must be refused. Line is where the unclosed quote opens, not where the text ends, or
// the line that holds the first bytes that are not UTF-8.
struct TFaultCase {
    const char* Name;
    std::string Text;
    std::int32_t Line;
    const char* MessagePart;
};

TEST(ReadCsv, FaultsNameTheLine)
{
    constexpr const char* NotUtf8 = "is not UTF-8 text";
    constexpr const char* Unclosed = "has no closing quote";
    const TFaultCase cases[] = {
        {"quote never closed", "a,b\n1,\"open\nstill open\n", 2, Unclosed},
        {"quote never closed on the first line", "\"x", 1, Unclosed},
        {"quote opened after multi-line fields", "\"a\nb\",c\nd,\"e\r\nf", 3, Unclosed},
        {"a closing quote doubled at the end", "a,\"b\"\"", 1, Unclosed},
        {"Latin-1", "a\nb\n\xE4rger\n", 3, NotUtf8},
        {"lines ended by CRLF", "a\r\nb\r\n\xFF", 3, NotUtf8},
        {"inside a quoted field", "\"x\ny\xFF\"", 2, NotUtf8},
        {"overlong form", "\xC0\xAF", 1, NotUtf8},
        {"surrogate", "ok\n\xED\xA0\x80", 2, NotUtf8},
        {"above U+10FFFF", "\xF4\x90\x80\x80", 1, NotUtf8},
        {"lone continuation byte", "\x80", 1, NotUtf8},
        {"sequence cut off at the end", "abc\xE2\x82", 1, NotUtf8},
    };
    for (const TFaultCase& c : cases) {
        SCOPED_TRACE(c.Name);
        try {
            ReadCsv(c.Text);
            // Reached only when nothing was thrown; without it a text wrongly accepted would pass
            // the test.
            ADD_FAILURE() << "no error";
        } catch (const ECsvError& error) {
            EXPECT_EQ(error.Line(), c.Line);
            const std::string message = error.what();
            EXPECT_NE(message.find(c.MessagePart), std::string::npos) << message;
            EXPECT_NE(message.find("line " + std::to_string(c.Line)), std::string::npos) << message;
        }
    }
}

TEST(ReadCsv, FaultsAreVaultErrorsForTheUser)
{
    // The same faults caught as EVaultError, so a caller that handles vault errors in general can
    // show them. The full wording is checked because it is what the user reads.
    EXPECT_EQ(MessageOf<EVaultError>([] { ReadCsv("a\n\"b"); }),
              "The file is not valid CSV: the quoted field that begins on line 2 has no closing quote.");
    EXPECT_EQ(MessageOf<EVaultError>([] { ReadCsv("\xE4"); }),
              "The file is not UTF-8 text: line 1 holds characters in another encoding. Save the file as UTF-8 and "
              "try again.");
}

// Reading files
// -------------

TEST(ReadCsvFile, ReadsARegularFile)
{
    // The header counts as row 0, so two entries make three rows and the first entry is row 1.
    const TCsvTable table = ReadCsvFile(FixturePath("keepass2.csv"));
    ASSERT_EQ(table.RowCount(), 3);
    EXPECT_EQ(table.Field(1, 0), "Library");
    EXPECT_EQ(table.Field(2, 4), "");
}

TEST(ReadCsvFile, RefusesWhatIsNotARegularFile)
{
    TTempFolder folder;
    const std::string pipe = folder.File("pipe.csv");
    // Created without a writer: a plain blocking open for reading would hang the test here.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const std::string expected = " cannot be imported: it is not a regular file.";
    // Opening a pipe without a writer must not wait.
    EXPECT_EQ(MessageOf<ECsvError>([&] { ReadCsvFile(pipe); }), "The file " + pipe + expected);
    // A folder can be opened for reading on POSIX systems, so the refusal has to come from a check
    // of the file type and not from a failed open.
    EXPECT_EQ(MessageOf<ECsvError>([&] { ReadCsvFile(folder.Path().string()); }),
              "The file " + folder.Path().string() + expected);
}

TEST(ReadCsvFile, RefusesAFileLargerThanTheLimitAndSaysSo)
{
    TTempFolder folder;
    const std::string path = folder.File("huge.csv");
    WriteFileText(path, "a,b\n");
    ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(MaxCsvFileSize) + 1), 0);  // sparse: no disk used
    EXPECT_EQ(MessageOf<ECsvError>([&] { ReadCsvFile(path); }),
              "The file " + path + " cannot be imported: it is larger than 64 MB, the most an import reads.");

    // The limit itself is still allowed. What the reader makes of the zero bytes that fill the
    // file is left open; only the complaint about its size is ruled out.
    ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(MaxCsvFileSize)), 0);  // at the limit: read
    EXPECT_EQ(MessageOf<ECsvError>([&] { ReadCsvFile(path); }).find("larger"), std::string::npos);
}

TEST(ReadCsvFile, AMissingFileIsAFileError)
{
    TTempFolder folder;
    const std::string path = folder.File("missing.csv");
    // Caught by hand because the test needs the exception's path and error number, not just its
    // message.
    try {
        ReadCsvFile(path);
        ADD_FAILURE() << "no error";
    } catch (const EFileError& error) {
        EXPECT_EQ(error.Path(), path);
        EXPECT_EQ(error.ErrorNumber(), ENOENT);
    }
}

}  // namespace
