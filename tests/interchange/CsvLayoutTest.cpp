// Known layouts: recognised by their header row, each fixture importing to the expected entries;
// a mapping chosen by hand; dates.
#include "InterchangeTestSupport.h"

namespace {

// Stamp expected on each entry whose row gives no usable date. It is passed to the import as an
// argument, so these tests do not depend on the clock, and its half day is exact in binary, so
// EXPECT_EQ can compare it without a tolerance.
constexpr double ImportTime = 46000.5;

// Converts by the layout the test expects, not by the one recognised, so the entries are still
// compared when recognition goes wrong.
TImportedEntries ImportFixture(const std::string& name, TCsvLayout expectedLayout)
{
    const TCsvTable table = ReadCsvFile(FixturePath(name));
    // EXPECT and not ASSERT: a fatal assertion returns without a value, which does not compile in
    // a function that returns the entries.
    EXPECT_EQ(RecognizeCsvLayout(table), expectedLayout) << name;
    return EntriesFromLayout(table, expectedLayout, ImportTime);
}

// Recognition
// -----------

TEST(RecognizeCsvLayout, EveryFixtureByItsHeaderRow)
{
    // edge.csv belongs to the Chrome layout, which covers files with and without a notes column.
    const std::pair<const char*, TCsvLayout> fixtures[] = {
        {"keepassxc.csv", TCsvLayout::clKeePassXC}, {"bitwarden.csv", TCsvLayout::clBitwarden},
        {"chrome.csv", TCsvLayout::clChrome},       {"edge.csv", TCsvLayout::clChrome},
        {"firefox.csv", TCsvLayout::clFirefox},     {"1password.csv", TCsvLayout::clOnePassword},
        {"lastpass.csv", TCsvLayout::clLastPass},   {"keepass2.csv", TCsvLayout::clKeePass2},
    };
    for (const auto& [name, layout] : fixtures) {
        EXPECT_EQ(RecognizeCsvLayout(ReadCsvFile(FixturePath(name))), layout) << name;
    }
}

TEST(RecognizeCsvLayout, LetterCaseAndBlanksAroundNamesDoNotMatter)
{
    // Names are compared after trimming and without regard to case, so " UserName " counts as
    // "username".
    EXPECT_EQ(RecognizeCsvLayout(ReadCsv("NAME,Url, UserName ,PASSWORD\n")), TCsvLayout::clChrome);
    EXPECT_EQ(RecognizeCsvLayout(ReadCsv("account,login name,password,web site,comments\n")), TCsvLayout::clKeePass2);
}

TEST(RecognizeCsvLayout, AnyOtherHeaderIsUnknown)
{
    // A header matches only as a whole. The last text holds the first two KeePassXC columns, which
    // is not enough, and the empty text gives a table without rows, so recognition must not count
    // on a first row being there.
    const char* others[] = {
        "url,name,username,password\n",             // the right names in another order
        "name,url,username,password,note,extra\n",  // one column more
        "name,url,username\n",                      // one column less
        "name,url,user name,password\n",            // a name spelt differently
        "",                                         // nothing at all
        "\"Group\",\"Title\"\n",
    };
    for (const char* text : others) {
        EXPECT_EQ(RecognizeCsvLayout(ReadCsv(text)), TCsvLayout::clUnknown) << text;
    }
    EXPECT_EQ(CsvLayoutName(TCsvLayout::clUnknown), "Unknown layout");
    // clUnknown has no columns to read by, so converting with it throws, even for a table with a
    // data row. An empty list would look the same as a file without entries.
    EXPECT_THROW(EntriesFromLayout(ReadCsv("a\n1\n"), TCsvLayout::clUnknown, ImportTime), std::invalid_argument);
}

// One fixture per layout
// ----------------------

TEST(EntriesFromLayout, KeePassXC)
{
    // The zone is fixed before the import because UTC stamps are turned into local time: with the
    // machine's own zone the expected hours would hold only where the offset happens to match.
    TTimeZone zone(CentralEurope);
    ExpectEntries(ImportFixture("keepassxc.csv", TCsvLayout::clKeePassXC),
                  {
                      // Last Modified is UTC: 18:00Z is 19:00 in Central Europe in winter.
                      {"Mail", "me@mail.example", "p,a\"ss", "https://mail.example", "", "first line\nsecond line",
                       LocalDays(2024, 2, 29, 19)},
                      // The last group of the path; the one-time code kept in the notes.
                      {"Build box", "ci", "s3cret", "ssh://build.example", "Servers", "",
                       LocalDays(2024, 3, 1, 9, 30, 15), "otpauth://totp/Build?secret=JBFHX9CSUMMI2IFV"},
                  });
}

TEST(EntriesFromLayout, Bitwarden)
{
    // No expected entry carries a date of its own, so each takes ImportTime and no time zone has
    // to be set. The blank at the end of "pa ss " belongs to the password and must survive.
    ExpectEntries(ImportFixture("bitwarden.csv", TCsvLayout::clBitwarden),
                  {
                      {"Forum", "alice", "pa ss ", "https://forum.example/login", "Social", "", ImportTime,
                       "otpauth://totp/Forum?secret=JBFHX9CSUMMI2IFV"},
                      // Not a login: a note entry with its name and notes.
                      {"Wi-Fi at home", "", "", "", "", "SSID: home\nKey: 1234", ImportTime},
                      // The custom fields follow the notes.
                      {"Bank", "bob", "b4nk!", "https://bank.example", "Finance", "Branch 12\nPIN: 0000", ImportTime},
                  });
}

TEST(EntriesFromLayout, ChromeWithoutAndEdgeWithNotes)
{
    ExpectEntries(ImportFixture("chrome.csv", TCsvLayout::clChrome),
                  {
                      {"example.com", "ann", "pw1", "https://example.com/", "", "", ImportTime},
                      // No name: the title is the website's host.
                      {"shop.example", "ann@shop.example", "pw,2", "https://shop.example/login", "", "", ImportTime},
                  });
    // The entry with nothing but a title is still imported: one filled field is enough to keep a
    // row.
    ExpectEntries(ImportFixture("edge.csv", TCsvLayout::clChrome),
                  {
                      {"Intranet", "gus", "in\"tra", "https://intranet.example/", "", "VPN first", ImportTime},
                      {"Bare", "", "", "", "", "", ImportTime},
                  });
}

TEST(EntriesFromLayout, Firefox)
{
    // Only the derived title is cut down to the host. The address itself stays whole, with its
    // user, port and query.
    TTimeZone zone(CentralEurope);
    ExpectEntries(ImportFixture("firefox.csv", TCsvLayout::clFirefox),
                  {
                      // The title is the host alone: no user, port, path or query.
                      {"accounts.example.com", "carol", "c@rol", "https://carol@accounts.example.com:8443/login?next=1",
                       "", "", LocalDays(2024, 2, 29, 19)},
                      // 1700000000000 ms is 2023-11-14 22:13:20 UTC.
                      {"www.example.org", "", "only-password", "https://www.example.org", "", "",
                       LocalDays(2023, 11, 14, 23, 13, 20)},
                  });
}

TEST(EntriesFromLayout, OnePassword)
{
    // A complete otpauth address is kept as it is and not rebuilt from the entry: its label says
    // "Mail:dave" while the title is "Email".
    ExpectEntries(
        ImportFixture("1password.csv", TCsvLayout::clOnePassword),
        {
            {"Router", "admin", "r0uter \"admin\"", "http://192.168.1.1", "Home", "Ask before changing", ImportTime},
            {"Email", "dave@mail.example", "d4ve", "https://mail.example", "", "", ImportTime,
             "otpauth://totp/Mail:dave?secret=GEZDGNBVGY3TQOJQ&issuer=Mail"},
        });
}

TEST(EntriesFromLayout, LastPass)
{
    // The category keeps the whole path "Work\Dev" (one backslash, escaped here), unlike the
    // KeePassXC layout, which takes the last group only. In the code's address the blank of "Git
    // hosting" has to be written as %20.
    ExpectEntries(
        ImportFixture("lastpass.csv", TCsvLayout::clLastPass),
        {
            {"News", "erin", "n3ws", "https://news.example/login", "Reading", "Subscribed since 2019", ImportTime},
            {"Git hosting", "erin", "g1t", "https://git.example", "Work\\Dev", "", ImportTime,
             "otpauth://totp/Git%20hosting?secret=JBFHX9CSUMMI2IFV"},
        });
}

TEST(EntriesFromLayout, KeePass2)
{
    // This layout gives neither category nor date, so the first stays empty and the second is
    // ImportTime. A title and a password without a username make a valid entry.
    ExpectEntries(
        ImportFixture("keepass2.csv", TCsvLayout::clKeePass2),
        {
            {"Library", "frank", "l1brary", "https://library.example", "", "Card number on the back", ImportTime},
            {"Router", "", "admin", "", "", "", ImportTime},
        });
}

TEST(EntriesFromLayout, BlanksAroundNamesGoPasswordsAndNotesStayExactRowsWithNothingAreLeftOut)
{
    // Whether a row is empty is decided after trimming: the title of two blanks becomes "", so
    // that row is dropped like the one of bare commas. Five records, header included, therefore
    // give two entries.
    const TCsvTable table = ReadCsv("name,url,username,password,note\n"
                                    " Mail , https://mail.example , me ,  pw  , note \n"
                                    ",,,,\n"
                                    "  ,,,,\n"
                                    "Short\n");
    ExpectEntries(EntriesFromLayout(table, TCsvLayout::clChrome, ImportTime),
                  {
                      {"Mail", "me", "  pw  ", "https://mail.example", "", " note ", ImportTime},
                      {"Short", "", "", "", "", "", ImportTime},  // a ragged row: the missing fields are empty
                  });
}

TEST(EntriesFromLayout, KeePassXCGroupsRootAndPaths)
{
    // The export writes "Root" for an entry without a category and "Root/Work" for one in Work;
    // the import has to undo both. A path that does not begin with Root is accepted too.
    const TCsvTable table =
        ReadCsv(R"("Group","Title","Username","Password","URL","Notes","TOTP","Icon","Last Modified","Created"
"Root","a","","","","","","","",""
"Root/Root","b","","","","","","","",""
"Root/Work/","c","","","","","","","",""
"Work","d","","","","","","","",""
"","e","","","","","","","",""
)");
    const TImportedEntries entries = EntriesFromLayout(table, TCsvLayout::clKeePassXC, ImportTime);
    ASSERT_EQ(entries.size(), 5u);
    EXPECT_EQ(Text(entries[0]->Category), "");
    // The last group is Root here as well, and that name stands for no category even at the end of
    // a longer path.
    EXPECT_EQ(Text(entries[1]->Category), "");
    EXPECT_EQ(Text(entries[2]->Category), "");  // a path ending in "/" has an empty last group
    EXPECT_EQ(Text(entries[3]->Category), "Work");
    EXPECT_EQ(Text(entries[4]->Category), "");
}

TEST(EntriesFromLayout, TheTitleFallsBackToTheHostThenTheUsername)
{
    // In each row the name is empty, so the title has to come from elsewhere. The host is tried
    // first, which is why "u" is not the title of the first two rows, and the username only when
    // no host is left.
    const TCsvTable table = ReadCsv("name,url,username,password\n"
                                    ",https://[2001:db8::1]:8443/x,u,p\n"
                                    ",mail.example/login,u,p\n"
                                    ",,only-user,p\n"
                                    ",https://\x01\x02/x,u,p\n"
                                    ",https://\x01mail.example/x,u,p\n");
    const TImportedEntries entries = EntriesFromLayout(table, TCsvLayout::clChrome, ImportTime);
    ASSERT_EQ(entries.size(), 5u);
    // The colons inside the brackets are part of the IPv6 address; only the one after the closing
    // bracket starts the port.
    EXPECT_EQ(Text(entries[0]->Title), "[2001:db8::1]");
    // An address without a scheme still has a host: the text up to the first slash.
    EXPECT_EQ(Text(entries[1]->Title), "mail.example");
    EXPECT_EQ(Text(entries[2]->Title), "only-user");
    // Titles are trimmed like every other title: a host of control characters is no host.
    EXPECT_EQ(Text(entries[3]->Title), "u");
    // The control character before the name is trimmed away, and what remains is enough for a
    // title, so the username is not needed.
    EXPECT_EQ(Text(entries[4]->Title), "mail.example");
}

TEST(KeepOneTimeCode, ASecretBecomesTheCodeAnythingElseALineAfterTheNotes)
{
    TVaultEntry entry;
    // The title must be set before the code is added, because a bare secret is wrapped in an
    // otpauth address that has the title as its label.
    entry.Title = "Mail";
    // Blanks alone count as no code: neither the notes nor the code may change.
    KeepOneTimeCode(entry, "  ");
    EXPECT_EQ(Text(entry.Notes), "");
    EXPECT_EQ(Text(entry.Otp), "");
    // Notes that already hold text show both rules below: a usable secret leaves them alone, and
    // any other text is added on a new line without replacing them.
    entry.Notes = "PIN 1234";
    KeepOneTimeCode(entry, " JBSWY3DP ");
    EXPECT_EQ(Text(entry.Otp), "otpauth://totp/Mail?secret=JBSWY3DP");
    EXPECT_EQ(Text(entry.Notes), "PIN 1234");
    KeepOneTimeCode(entry, "steam://1234");  // not a code this program computes: kept as text
    EXPECT_EQ(Text(entry.Notes), "PIN 1234\nOne-time code: steam://1234");
}

// Mapping by hand
// ---------------

TEST(EntriesFromMapping, ANewMappingChoosesNoColumn)
{
    const TCsvMapping mapping;
    for (std::size_t i = 0; i < ImportFieldCount; ++i) {
        EXPECT_EQ(mapping.Columns[i], TCsvMapping::NoColumn);
    }
    EXPECT_TRUE(mapping.FirstRowIsHeader);
    // With no column chosen each row comes out empty and is dropped, so the result is an empty
    // list and not an exception as for clUnknown.
    EXPECT_TRUE(EntriesFromMapping(ReadCsv("a,b\n1,2\n"), mapping, ImportTime).empty());
    EXPECT_EQ(ImportFieldName(TImportField::ifUrl), "Website");
    EXPECT_EQ(ImportFieldName(TImportField::ifOneTimeCode), "One-time code");
}

TEST(EntriesFromMapping, FillsEachFieldFromItsColumn)
{
    TTimeZone zone(CentralEurope);
    // Only the comma separates fields, so "site;login" is a single title cell and the columns
    // below count from 0 to 7. The second data row has a date that cannot be read, the third has
    // one field only.
    const TCsvTable table = ReadCsv("site;login,secret,address,folder,remarks,changed,otp\n"
                                    "Mail,me,pw,https://mail.example,Work,hi,2024-07-01 12:30,JBSWY3DP\n"
                                    "Bank,you,pw2,,,,not a date,\n"
                                    "Short\n");
    TCsvMapping mapping;
    mapping[TImportField::ifTitle] = 0;
    mapping[TImportField::ifUsername] = 1;
    mapping[TImportField::ifPassword] = 2;
    mapping[TImportField::ifUrl] = 3;
    mapping[TImportField::ifCategory] = 4;
    mapping[TImportField::ifNotes] = 5;
    mapping[TImportField::ifModified] = 6;
    mapping[TImportField::ifOneTimeCode] = 7;
    // An unreadable date does not reject its row: "Bank" is imported with ImportTime, as is
    // "Short", whose date field is missing.
    ExpectEntries(EntriesFromMapping(table, mapping, ImportTime),
                  {
                      {"Mail", "me", "pw", "https://mail.example", "Work", "hi", LocalDays(2024, 7, 1, 12, 30),
                       "otpauth://totp/Mail?secret=JBSWY3DP"},  // no zone: local time as written
                      {"Bank", "you", "pw2", "", "", "", ImportTime},
                      {"Short", "", "", "", "", "", ImportTime},
                  });

    // The header now counts as data, so the same table gives four entries instead of three, and
    // the row for "Mail" moves from index 0 to 1.
    mapping.FirstRowIsHeader = false;
    mapping[TImportField::ifModified] = TCsvMapping::NoColumn;
    mapping[TImportField::ifOneTimeCode] = 42;  // past every row: empty
    const TImportedEntries all = EntriesFromMapping(table, mapping, ImportTime);
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(Text(all[0]->Title), "site;login");
    // The column past the end reads as no code at all; otherwise a "One-time code:" line would
    // follow "hi".
    EXPECT_EQ(Text(all[1]->Notes), "hi");
}

// Dates
// -----

TEST(CsvDates, EveryAcceptedFormInCentralEurope)
{
    TTimeZone zone(CentralEurope);
    // A form without a zone is local time as written; Z or an offset is converted. For example
    // 12:00+05:30 is 06:30 UTC, which is 08:30 in Central European summer time. Plain numbers
    // count from 1970 in UTC, and 1709229600 with three more digits is read as milliseconds.
    const std::pair<const char*, double> dates[] = {
        {"2024-02-29", LocalDays(2024, 2, 29)},
        {"2024-02-29T18:05", LocalDays(2024, 2, 29, 18, 5)},
        {"2024-02-29 18:05:09", LocalDays(2024, 2, 29, 18, 5, 9)},
        {"2024-02-29T18:05:09.25", LocalDays(2024, 2, 29, 18, 5, 9, 250)},
        {"2024-02-29T18:05:09.123456Z", LocalDays(2024, 2, 29, 19, 5, 9, 123)},
        {"2024-02-29T23:30:00Z", LocalDays(2024, 3, 1, 0, 30)},  // the next local day
        {"2024-07-01T12:00:00+05:30", LocalDays(2024, 7, 1, 8, 30)},
        {"2024-07-01T12:00:00-0200", LocalDays(2024, 7, 1, 16)},
        {" 1709229600 ", LocalDays(2024, 2, 29, 19)},              // seconds since 1970
        {"1709229600500", LocalDays(2024, 2, 29, 19, 0, 0, 500)},  // milliseconds
    };
    // The dates go through the reader and the mapping like a real file, one row each. The title
    // "x" is there so that a row has content besides its date.
    const TCsvTable table = [&] {
        std::string text = "t,d\n";
        for (const auto& [date, expected] : dates) {
            text += std::string("x,\"") + date + "\"\n";
        }
        return ReadCsv(text);
    }();
    TCsvMapping mapping;
    mapping[TImportField::ifTitle] = 0;
    mapping[TImportField::ifModified] = 1;
    const TImportedEntries entries = EntriesFromMapping(table, mapping, ImportTime);
    // Fatal on purpose: the loop pairs entry i with date i, so a dropped row would shift the pairs
    // and a surplus one would read past the array.
    ASSERT_EQ(entries.size(), std::size(dates));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // An exact comparison of doubles: the import has to arrive at the very value LocalDays
        // gives, down to the milliseconds.
        EXPECT_EQ(entries[i]->Modified, dates[i].second) << dates[i].first;
    }
}

TEST(CsvDates, AnythingElseTakesTheImportTime)
{
    // Fields must have their full width and lie in range (2023 has no 29 February), a time needs
    // its minutes, and a fraction needs digits. The number of twenty digits is beyond a signed
    // 64-bit integer and must be refused, not wrapped.
    const char* notDates[] = {"2023-02-29",
                              "2024-13-01",
                              "2024-00-10",
                              "2024-01-32",
                              "2024-1-5",
                              "24-01-05",
                              "2024-01-05T24:00",
                              "2024-01-05T12:60",
                              "2024-01-05T12:00:00X",
                              "2024-01-05T12",
                              "yesterday",
                              "-5",
                              "12345678901234567890",
                              "",
                              "2024-01-05T12:00:00.",
                              "2024-01-05T12:00+25:00"};
    std::string text = "t,d\n";
    for (const char* date : notDates) {
        // The title matters most for the empty date: without it that row would hold nothing, be
        // dropped, and break the count checked below.
        text += std::string("x,\"") + date + "\"\n";
    }
    TCsvMapping mapping;
    mapping[TImportField::ifTitle] = 0;
    mapping[TImportField::ifModified] = 1;
    const TImportedEntries entries = EntriesFromMapping(ReadCsv(text), mapping, ImportTime);
    ASSERT_EQ(entries.size(), std::size(notDates));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // A date is taken whole or not at all: "2024-01-05T12:00:00X" must not pass as its
        // readable beginning.
        EXPECT_EQ(entries[i]->Modified, ImportTime) << notDates[i];
    }
}

TEST(CsvDates, UnixTimeBecomesLocalDaysLikeTheEntryDialogMakesThem)
{
    TTimeZone zone(CentralEurope);
    // Midnight UTC is already 01:00 in Central Europe in winter.
    EXPECT_EQ(LocalDayCountFromUnixMilliseconds(0), LocalDays(1970, 1, 1, 1));
    // One millisecond before 1970 has to round down to the previous second, 00:59:59.999; cutting
    // towards zero would give a wrong second.
    EXPECT_EQ(LocalDayCountFromUnixMilliseconds(-1), LocalDays(1970, 1, 1, 0, 59, 59, 999));
    // 2024-03-31 01:00 UTC: summer time has just begun (03:00 local).
    EXPECT_EQ(LocalDayCountFromUnixMilliseconds(1711846800000), LocalDays(2024, 3, 31, 3));
    // The clock can only be checked by bounds. The last comparison allows equality because both
    // calls may fall on the same tick.
    const double before = LocalDayCountNow();
    EXPECT_GT(before, LocalDays(2024, 1, 1));
    EXPECT_LE(before, LocalDayCountNow());
}

}  // namespace
