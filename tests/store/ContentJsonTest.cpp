// The content document: the exact text written, and the reader's grammar and tolerance.
#include "StoreTestSupport.h"

#include <cstdio>
#include <locale>
#include <vector>

namespace {

std::string Json(const TVault& vault)
{
    return Text(vault.ContentToJson());
}

// Returns the message of the EVaultError that loading threw, or an empty string when it threw
// none; comparing with "" therefore means success.
std::string Load(TVault& vault, std::string_view text)
{
    return MessageOf<EVaultError>([&] { vault.LoadContentJson(text); });
}

// Two different failures: this one is for text that breaks the JSON grammar or nests too deep,
// NotValid for sound JSON whose root is not an object.
constexpr const char* Unreadable = "The vault content could not be read.";
constexpr const char* NotValid = "The vault content is not valid.";

// A fixed id, so that the written document is known exactly: 31 zeros and the digit.
std::unique_ptr<TVaultEntry> WithId(std::unique_ptr<TVaultEntry> entry, char digit)
{
    entry->Id = std::string(31, '0') + digit;
    return entry;
}

TEST(ContentToJson, WritesTheExactDocument)
{
    TVault vault;
    EXPECT_EQ(Json(vault), R"({"format":1,"entries":[]})");

    // An entry without icon and colour: both keys are left out when empty, while the six text keys
    // are written even with nothing in them.
    auto plain = MakeEntry("Mail", "me", "pw", "https://x.example/a/b", "", "");
    plain->Modified = 1.5;
    vault.AddEntry(WithId(std::move(plain), '1'));
    auto full = MakeEntry("T", "U", "P", "W", "C", "N");
    full->Icon = "key";
    full->Color = "#0a0B0c";
    vault.AddEntry(WithId(std::move(full), '2'));
    auto colourOnly = MakeEntry("");
    colourOnly->Color = "#ffffff";
    vault.AddEntry(WithId(std::move(colourOnly), '3'));

    // Key order is part of the check: icon and color come between notes and modified, and id
    // follows modified.
    EXPECT_EQ(Json(vault), R"({"format":1,"entries":[)"
                           R"({"title":"Mail","username":"me","password":"pw","url":"https://x.example/a/b",)"
                           R"("category":"","notes":"","modified":1.50000000000000E+000,)"
                           R"("id":"00000000000000000000000000000001"},)"
                           R"({"title":"T","username":"U","password":"P","url":"W","category":"C","notes":"N",)"
                           R"("icon":"key","color":"#0a0B0c","modified":0.00000000000000E+000,)"
                           R"("id":"00000000000000000000000000000002"},)"
                           R"({"title":"","username":"","password":"","url":"","category":"","notes":"",)"
                           R"("color":"#ffffff","modified":0.00000000000000E+000,)"
                           R"("id":"00000000000000000000000000000003"}]})");
}

TEST(ContentToJson, WritesModifiedWithFifteenDigitsAndThreeExponentDigits)
{
    // One digit, the point, fourteen digits, then a signed exponent padded to three:
    // 45678.123456789 becomes 4.56781234567890E+004. Longer values are rounded, so the digits of
    // 123456789012345678 end in 346. Infinity and NaN become plain zero, but negative zero keeps
    // its sign.
    const std::vector<std::pair<double, std::string>> cases = {
        {1.5, "1.50000000000000E+000"},
        {0.0, "0.00000000000000E+000"},
        {-0.0, "-0.00000000000000E+000"},
        {-1.5, "-1.50000000000000E+000"},
        {45678.123456789, "4.56781234567890E+004"},
        {-693593.0, "-6.93593000000000E+005"},
        {123456789012345678.0, "1.23456789012346E+017"},
        {1e300, "1.00000000000000E+300"},
        {1e-5, "1.00000000000000E-005"},
        {2.5e-320, "2.49997216795671E-320"},  // a subnormal
        {0.1, "1.00000000000000E-001"},
        {std::numeric_limits<double>::infinity(), "0.00000000000000E+000"},  // no JSON form: 0
        {std::numeric_limits<double>::quiet_NaN(), "0.00000000000000E+000"},
    };
    for (const auto& [value, expected] : cases) {
        TVault vault;
        auto entry = MakeEntry("");
        entry->Modified = value;
        vault.AddEntry(std::move(entry));
        const std::string json = Json(vault);
        // The key with its quotes and colon is 11 characters long, so at is the first character of
        // the number. It runs to the comma before id, the next key written.
        const std::size_t at = json.find("\"modified\":") + 11;
        EXPECT_EQ(json.substr(at, json.find(",\"id\":") - at), expected) << value;
    }
}

// A decimal comma and digit grouping, as some locales have.
struct TCommaNumbers : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    // The character with value 3, not the digit: groups of three. Numbers formatted by this facet
    // look like 45.678,25, which is no JSON number.
    std::string do_grouping() const override { return "\3"; }
};

TEST(ContentJson, NumbersIgnoreTheLocale)
{
    const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new TCommaNumbers));
    TVault vault;
    auto entry = MakeEntry("");
    entry->Modified = 45678.25;
    vault.AddEntry(std::move(entry));
    const std::string json = Json(vault);
    TVault loaded;
    const std::string message = Load(loaded, json);
    // Restored before the first check, so that a failing ASSERT cannot leave the comma to later
    // tests.
    std::locale::global(previous);

    EXPECT_NE(json.find("4.56782500000000E+004"), std::string::npos) << json;
    EXPECT_EQ(message, "");
    ASSERT_EQ(loaded.Count(), 1);
    // 45678.25 is exact in binary and fits in fifteen digits, so exact equality can be asked.
    EXPECT_EQ(loaded.Entries(0).Modified, 45678.25);
}

TEST(ContentToJson, EscapesQuoteBackslashAndControlsOnly)
{
    TVault vault;
    // The length 18 is needed because a NUL is among the bytes and would end the text early.
    // Slash, DEL and the two UTF-8 bytes of é must come out untouched; control characters without
    // a short form get the u escape with four capital hex digits.
    vault.AddEntry(MakeEntry(std::string_view("q\"b\\s/\b\t\n\f\r\x01\x1F\x7F\xC3\xA9\0z", 18)));
    const std::string json = Json(vault);
    EXPECT_NE(json.find(R"("title":"q\"b\\s/\b\t\n\f\r\u0001\u001F)"
                        "\x7F\xC3\xA9"
                        R"(\u0000z")"),
              std::string::npos)
        << json;
    EXPECT_EQ(json.find('\n'), std::string::npos);  // one line

    // The same inside long plain runs, which the writer passes over sixteen bytes at a time.
    TVault padded;
    // At 21 letters the run is one block of sixteen and five more, so the special characters do
    // not begin on a block's edge. The control character at the very end tests the last bytes.
    const std::string plain = "abcdefghijklmnopqrstu";
    padded.AddEntry(MakeEntry(plain + std::string("q\"b\\s/\b\t\n\f\r\x01\x1F\x7F\xC3\xA9\0z", 18) + plain + "\x02"));
    EXPECT_NE(Json(padded).find("\"title\":\"" + plain +
                                R"(q\"b\\s/\b\t\n\f\r\u0001\u001F)"
                                "\x7F\xC3\xA9" +
                                R"(\u0000z)" + plain + R"(\u0002")"),
              std::string::npos);
}

TEST(ContentJson, EveryByteValueRoundTrips)
{
    // Including bytes that are not valid UTF-8: the reader keeps string bytes exactly.
    std::string all;
    // An int, because a char could never reach 256 and the loop would not end.
    for (int c = 0; c < 256; ++c) {
        all.push_back(static_cast<char>(c));
    }
    TVault vault;
    // 0xFF and 0xFE occur in no UTF-8 text, and ED A0 80 would be a surrogate, which UTF-8
    // forbids. The literal is split before the e, since \x9F would otherwise take it as another
    // hex digit.
    auto entry = MakeEntry(all, "\xFF\xFE", "\xED\xA0\x80",
                           "Gr\xC3\xBC\xC3\x9F"
                           "e \xF0\x9F\x94\x91",
                           "\"quoted\"", "back\\slash\r\nnext line");
    entry->Icon = "\xC3\xA9";
    entry->Color = "#123456";
    entry->Modified = 45678.123456789;
    vault.AddEntry(std::move(entry));
    const TSecretString json = vault.ContentToJson();

    TVault loaded;
    loaded.LoadContentJson(json);
    ASSERT_EQ(loaded.Count(), 1);
    const TVaultEntry& back = loaded.Entries(0);
    EXPECT_EQ(Text(back.Title), all);
    EXPECT_EQ(Text(back.Username), "\xFF\xFE");
    EXPECT_EQ(Text(back.Password), "\xED\xA0\x80");
    EXPECT_EQ(Text(back.Url), "Gr\xC3\xBC\xC3\x9F"
                              "e \xF0\x9F\x94\x91");
    EXPECT_EQ(Text(back.Category), "\"quoted\"");
    EXPECT_EQ(Text(back.Notes), "back\\slash\r\nnext line");
    EXPECT_EQ(Text(back.Icon), "\xC3\xA9");
    EXPECT_EQ(Text(back.Color), "#123456");
    EXPECT_DOUBLE_EQ(back.Modified, 45678.123456789);
    EXPECT_EQ(Text(loaded.ContentToJson()), Text(json));
}

TEST(LoadContentJson, TolerantRules)
{
    struct TCase {
        const char* document;
        // Titles joined by "|": two bars are three entries with empty titles. An empty string
        // stands for no entry or for one without a title.
        const char* titles;
    };
    // Wrong types are passed over, not refused. In the entries list only objects count, and an
    // array inside it is not searched. A known key with a wrong type leaves its field empty: of
    // the six objects in the case giving "A||", three have an entry key and become entries.
    const TCase cases[] = {
        {R"({"format":1})", ""},
        {R"({})", ""},
        {R"({"format":1,"entries":"not an array"})", ""},
        {R"({"entries":{"title":"x"}})", ""},
        {R"({"entries":[1,"s",{"title":"A"},null,[{"title":"nested"}],true,{"title":"B"}]})", "A|B"},
        {R"({"entries":[{"title":5},{"title":null},{"title":["x"]}]})", "||"},
        // An object without any entry key holds nothing and is skipped; one key, of any type, is enough.
        {R"({"entries":[{},{"title":"A"},{"other":1},{"modified":"x"},{"url":""},{ }]})", "A||"},
        {R"({"extra":{"deep":[1,2,{"entries":[{"title":"no"}]}]},"entries":[{"title":"yes","other":[1]}]})", "yes"},
        // Duplicate keys: the last one wins, also when it has the wrong type.
        {R"({"entries":[{"title":"first","title":"last"}]})", "last"},
        {R"({"entries":[{"title":"first","title":7}]})", ""},
        {R"({"entries":[{"title":"a"}],"entries":[{"title":"b"},{"title":"c"}]})", "b|c"},
        {R"({"entries":[{"title":"a"}],"entries":null})", ""},
        // Keys may be escaped; whitespace may stand between all tokens; a byte order mark is ignored.
        {R"({"\u0065ntries":[{"t\u0069tle":"x"}]})", "x"},
        {" \t\r\n{ \"entries\" : [ { \"title\" : \"s\" } , { \"url\" : \"\" } ] } \n", "s|"},
        {"\xEF\xBB\xBF{\"entries\":[{\"title\":\"bom\"}]}", "bom"},
    };
    for (const TCase& c : cases) {
        TVault vault;
        EXPECT_EQ(Load(vault, c.document), "") << c.document;
        EXPECT_EQ(Titles(vault), c.titles) << c.document;
    }
}

TEST(LoadContentJson, ModifiedTakesJsonNumbersOnly)
{
    // A value that is not a number counts as 0, and so do numbers too large for a double: 1e999
    // would be infinity. 1e-999 is too small and ends at 0 as well. The last case is the writer's
    // own form.
    const std::vector<std::pair<std::string, double>> cases = {
        {"45000", 45000},  {"-1", -1},    {"1.5e3", 1500}, {"1E-2", 0.01},
        {"4.5e+4", 45000}, {"0", 0},      {"-0.0", 0},     {"0.25", 0.25},
        {"\"45000\"", 0},  {"true", 0},   {"null", 0},     {"[1]", 0},
        {"1e999", 0},      {"-1e999", 0}, {"1e-999", 0},   {"4.56781234567890E+004", 45678.123456789},
    };
    for (const auto& [number, expected] : cases) {
        TVault vault;
        const std::string document = R"({"entries":[{"modified":)" + number + "}]}";
        ASSERT_EQ(Load(vault, document), "") << document;
        ASSERT_EQ(vault.Count(), 1);
        EXPECT_DOUBLE_EQ(vault.Entries(0).Modified, expected) << number;
    }
}

TEST(LoadContentJson, DecodesEveryEscape)
{
    // A pair is joined by taking ten bits from each half: d83d and dd11 give 0x10000 + 0xF400 +
    // 0x111 = 0x1F511. In the case with d800 twice, the first has no partner and becomes U+FFFD,
    // and the other two halves give U+10000. The explicit 9 keeps the NUL in the second case.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {R"(\"\\\/\b\f\n\r\t)", "\"\\/\b\f\n\r\t"},
        {R"(\u0041\u00e9\u00E9\u20ac\u0000)", std::string("A\xC3\xA9\xC3\xA9\xE2\x82\xAC\0", 9)},
        {R"(\ud83d\udd11)", "\xF0\x9F\x94\x91"},  // a surrogate pair
        {R"(\uDBFF\uDFFF)", "\xF4\x8F\xBF\xBF"},
        // Lone surrogates read as U+FFFD; what follows a lone high surrogate is read on its own.
        {R"(\ud800x)", "\xEF\xBF\xBDx"},
        {R"(\udc00)", "\xEF\xBF\xBD"},
        {R"(\ud800\u0041)", "\xEF\xBF\xBD"
                            "A"},
        {R"(\ud800\ud800\udc00)", "\xEF\xBF\xBD\xF0\x90\x80\x80"},
        {R"(\ud800)", "\xEF\xBF\xBD"},
    };
    for (const auto& [escaped, expected] : cases) {
        TVault vault;
        const std::string document = R"({"entries":[{"notes":")" + escaped + "\"}]}";
        ASSERT_EQ(Load(vault, document), "") << document;
        ASSERT_EQ(vault.Count(), 1);
        EXPECT_EQ(BytesToHex(StringToBytes(vault.Entries(0).Notes)), BytesToHex(StringToBytes(expected))) << escaped;
    }
}

TEST(LoadContentJson, RootThatIsNotAnObjectIsNotValid)
{
    for (const char* document : {"[]", "[{\"title\":\"x\"}]", "\"text\"", "5", "null", "true", " [ ] "}) {
        TVault vault;
        EXPECT_EQ(Load(vault, document), NotValid) << document;
        EXPECT_EQ(vault.Count(), 0);
    }
}

TEST(LoadContentJson, TextThatIsNotJsonCannotBeRead)
{
    // Tolerance ends at the grammar: nothing may be missing, left over, or borrowed from
    // JavaScript, such as single quotes, trailing commas, NaN or a leading plus. "[] ," has a
    // wrong root as well, but broken text takes precedence over NotValid.
    const char* cases[] = {
        "",
        "   ",
        "{",
        "}",
        R"({"entries":[)",
        R"({"a":})",
        R"({"a":1,})",
        R"({"a":[1,]})",
        R"({"a" 1})",
        R"({a:1})",
        R"({'a':1})",
        "{} {}",
        "{} x",
        "[] ,",
        R"({"a":"unterminated})",
        "{\"a\":\"raw\ncontrol\"}",
        "{\"a\":\"tab\tinside\"}",
        R"({"a":"\x"})",
        R"({"a":"\u12"})",
        R"({"a":"\u12g4"})",
        R"({"a":"\)",
        R"({"a":01})",
        R"({"a":+1})",
        R"({"a":.5})",
        R"({"a":1.})",
        R"({"a":1e})",
        R"({"a":1e+})",
        R"({"a":-})",
        R"({"a":NaN})",
        R"({"a":Infinity})",
        R"({"a":tru})",
        R"({"a":nul})",
        R"({"a":True})",
        "\xEF\xBB\xBF",
    };
    for (const char* document : cases) {
        TVault vault;
        EXPECT_EQ(Load(vault, document), Unreadable) << document;
    }
    TVault vault;
    // Eight characters: the seven of the document and the NUL, which a plain literal would hide.
    EXPECT_EQ(Load(vault, std::string_view("{\"a\":1}\0", 8)), Unreadable);  // a NUL after the document
}

TEST(LoadContentJson, NestingIsLimitedTo64Levels)
{
    const auto nested = [](int arrays) {
        // The root object is level 1, so `arrays` arrays inside it reach level arrays + 1.
        return "{\"x\":" + std::string(static_cast<std::size_t>(arrays), '[') +
               std::string(static_cast<std::size_t>(arrays), ']') + ",\"entries\":[{\"title\":\"t\"}]}";
    };
    TVault vault;
    // 63 arrays and the root make 64 levels, the deepest that is accepted. The entries after them
    // show that the depth falls again as brackets close.
    EXPECT_EQ(Load(vault, nested(63)), "");
    EXPECT_EQ(Titles(vault), "t");
    EXPECT_EQ(Load(vault, nested(64)), Unreadable);
    EXPECT_EQ(vault.Count(), 0);

    // Far deeper than any stack would take by recursion: refused, not crashed.
    const std::string deepArrays(1000000, '[');
    EXPECT_EQ(Load(vault, deepArrays), Unreadable);
    std::string deepObjects;
    // Objects are tried apart from arrays. Both texts are also unclosed and would be refused
    // anyway; what counts is that the call returns.
    for (int i = 0; i < 200000; ++i) {
        deepObjects += "{\"a\":";
    }
    EXPECT_EQ(Load(vault, deepObjects), Unreadable);
    // Entry objects count too: root, entries array, entry object, then the member's arrays.
    EXPECT_EQ(Load(vault, "{\"entries\":[{\"notes\":" + std::string(61, '[') + std::string(61, ']') + "}]}"), "");
    // Three levels plus 61 arrays are 64 and pass; 62 make 65. A value of the wrong type is
    // skipped, but its depth still counts.
    EXPECT_EQ(Load(vault, "{\"entries\":[{\"notes\":" + std::string(62, '[') + std::string(62, ']') + "}]}"),
              Unreadable);
}

TEST(LoadContentJson, FailureLeavesNoEntries)
{
    TVault vault;
    vault.AddEntry(MakeEntry("old"));
    // The entry is complete before the text breaks off, yet neither it nor the old one stays.
    EXPECT_EQ(Load(vault, R"({"entries":[{"title":"new"}],)"), Unreadable);
    EXPECT_EQ(vault.Count(), 0);

    vault.AddEntry(MakeEntry("old"));
    EXPECT_EQ(Load(vault, R"([{"title":"new"}])"), NotValid);
    EXPECT_EQ(vault.Count(), 0);

    vault.AddEntry(MakeEntry("old"));
    // Success replaces the entries, it does not append.
    EXPECT_EQ(Load(vault, R"({"entries":[{"title":"new"}]})"), "");
    EXPECT_EQ(Titles(vault), "new");
}

}  // namespace

namespace {

TEST(ContentToJson, WritesIdHistoryOtpAfterModifiedAndDeletedAfterEntries)
{
    TVault vault;
    auto both = MakeEntry("T", "U", "new", "W", "C", "N");
    both->Color = "#010203";
    both->Modified = 2.5;
    // Each item is a password and its until value; the order given here is the order written.
    both->History = {{"older \"one\"", 2.25}, {"oldest", 1}};
    both->Otp = "otpauth://totp/Site:me?secret=JBFHX9CSUMMI2IFV&issuer=Site";
    vault.AddEntry(WithId(std::move(both), 'a'));
    auto otpOnly = MakeEntry("O");
    otpOnly->Otp = "otpauth://totp/x?secret=AAAA";
    vault.AddEntry(WithId(std::move(otpOnly), 'b'));
    auto historyOnly = MakeEntry("H");
    // One empty item still makes a history, so the key is written; an empty list leaves it out.
    historyOnly->History = {{"", 0}};
    vault.AddEntry(WithId(std::move(historyOnly), 'c'));
    vault.AddEntry(WithId(MakeEntry("plain"), 'd'));
    // Index 3 is the entry with id d, the last one added so far. It leaves entries, and its id
    // turns up in the deleted list.
    vault.DeleteEntry(&vault.Entries(3));
    vault.AddEntry(WithId(MakeEntry("plain"), 'e'));

    const std::string json = Json(vault);
    // The search text ends before the number: the modified value of the deleted record is left
    // unchecked, while everything in front of the list is compared to the letter.
    const std::size_t deletedAt = json.find(R"(,"deleted":[{"id":"0000000000000000000000000000000d","modified":)");
    EXPECT_NE(deletedAt, std::string::npos);
    EXPECT_EQ(json.substr(0, deletedAt),
              R"({"format":1,"entries":[)"
              R"({"title":"T","username":"U","password":"new","url":"W","category":"C","notes":"N",)"
              R"("color":"#010203","modified":2.50000000000000E+000,"id":"0000000000000000000000000000000a",)"
              R"("history":[{"password":"older \"one\"","until":2.25000000000000E+000},)"
              R"({"password":"oldest","until":1.00000000000000E+000}],)"
              R"("otp":"otpauth://totp/Site:me?secret=JBSWY3DPEHPK3PXP&issuer=Site"},)"
              R"({"title":"O","username":"","password":"","url":"","category":"","notes":"",)"
              R"("modified":0.00000000000000E+000,"id":"0000000000000000000000000000000b",)"
              R"("otp":"otpauth://totp/x?secret=AAAA"},)"
              R"({"title":"H","username":"","password":"","url":"","category":"","notes":"",)"
              R"("modified":0.00000000000000E+000,"id":"0000000000000000000000000000000c",)"
              R"("history":[{"password":"","until":0.00000000000000E+000}]},)"
              R"({"title":"plain","username":"","password":"","url":"","category":"","notes":"",)"
              R"("modified":0.00000000000000E+000,"id":"0000000000000000000000000000000e"}])");
    EXPECT_TRUE(json.ends_with("}]}"));
}

TEST(ContentJson, HistoryAndOtpRoundTrip)
{
    TVault vault;
    auto entry = MakeEntry("Bank", "anna", "current");
    entry->Modified = 46000.75;
    // Ten items at 46000.5 down to 45991.5. Their text holds an umlaut, a backslash, quotes, a
    // newline and a control character, so both escaping and plain bytes are covered.
    for (int i = 0; i < 10; ++i) {
        entry->History.emplace_back("p\xC3\xA4ss \\ \"" + std::to_string(i) + "\"\n\x01", 46000.5 - i);
    }
    // An eleventh item, later in time than the one before it: the reader neither sorts nor
    // shortens the list.
    entry->History.emplace_back("a password longer than the sixteen bytes of a short text", 45999.123456789);
    entry->Otp = "otpauth://totp/Bank%20AG:anna?secret=JBFHX9CSUMMI2IFV&issuer=Bank%20AG&digits=8";
    vault.AddEntry(std::move(entry));
    vault.AddEntry(MakeEntry("none"));
    const TSecretString json = vault.ContentToJson();

    TVault loaded;
    loaded.LoadContentJson(json);
    ASSERT_EQ(loaded.Count(), 2);
    const TVaultEntry& back = loaded.Entries(0);
    const TVaultEntry& original = vault.Entries(0);
    ASSERT_EQ(back.History.size(), original.History.size());  // the reader keeps what it finds
    for (std::size_t i = 0; i < back.History.size(); ++i) {
        // A failure names the index and prints no password.
        EXPECT_TRUE(back.History[i].Password == original.History[i].Password) << i;
        EXPECT_DOUBLE_EQ(back.History[i].Until, original.History[i].Until) << i;
    }
    EXPECT_TRUE(back.Otp == original.Otp);
    EXPECT_TRUE(loaded.Entries(1).History.empty());
    EXPECT_TRUE(loaded.Entries(1).Otp.empty());
    EXPECT_EQ(Text(loaded.ContentToJson()), Text(json));
}

TEST(LoadContentJson, HistoryAndOtpFollowTheTolerantRules)
{
    struct TCase {
        const char* members;  // inside the entry object
        const char* history;  // "password@until" items joined by "|"
        const char* otp;
    };
    // Unlike an empty object among the entries, {} in a history is kept, as an item with no
    // password and time 0: the sixth case therefore gives "@0|@0|@3". Repeated keys follow the
    // last one, so a list followed by 7 ends empty.
    const TCase cases[] = {
        {R"("history":[{"password":"a","until":2},{"password":"b","until":1}])", "a@2|b@1", ""},
        {R"("history":"not an array")", "", ""},
        {R"("history":{"password":"a"})", "", ""},
        {R"("history":null,"otp":null)", "", ""},
        {R"("history":[1,"s",null,[{"password":"nested"}],{"password":"kept"}])", "kept@0", ""},
        {R"("history":[{},{"password":5,"until":"2"},{"until":3}])", "@0|@0|@3", ""},
        {R"("history":[{"password":"a","password":"b","until":1,"until":-2.5e0,"extra":[1]}])", "b@-2.5", ""},
        {R"("history":[{"password":"first"}],"history":[{"password":"last"}])", "last@0", ""},
        {R"("history":[{"password":"first"}],"history":7)", "", ""},
        {R"("otp":"otpauth://totp/a?secret=AAAA")", "", "otpauth://totp/a?secret=AAAA"},
        {R"("otp":"first","otp":["not text"])", "", ""},
        {R"("otp":"\u006ftp")", "", "otp"},
        // Before the first-format keys, too: order does not matter to the reader.
        {R"("otp":"o","history":[{"until":1,"password":"p"}],"title":"t")", "p@1", "o"},
    };
    for (const TCase& c : cases) {
        TVault vault;
        const std::string document = std::string(R"({"entries":[{)") + c.members + "}]}";
        ASSERT_EQ(Load(vault, document), "") << document;
        // A history or otp key alone is enough to make the object an entry, whatever the type of
        // its value.
        ASSERT_EQ(vault.Count(), 1) << document;
        std::string history;
        for (const TPasswordHistoryItem& item : vault.Entries(0).History) {
            char until[32];
            std::snprintf(until, sizeof until, "%g", item.Until);
            history += (history.empty() ? "" : "|") + Text(item.Password) + "@" + until;
        }
        EXPECT_EQ(history, c.history) << document;
        EXPECT_EQ(Text(vault.Entries(0).Otp), c.otp) << document;
    }
}

TEST(LoadContentJson, BrokenHistoryMakesTheDocumentUnreadable)
{
    // Wrong types are forgiven, broken grammar is not: a comma too many, a missing bracket, an
    // exponent without digits and a missing colon each spoil the whole document, not only the
    // history.
    for (const char* members : {R"("history":[{"password":"a",}])", R"("history":[{"password":"a"})",
                                R"("history":[{"until":1e}])", R"("history":[{"password" "a"}])"}) {
        TVault vault;
        const std::string document = std::string(R"({"entries":[{)") + members + "}]}";
        EXPECT_EQ(Load(vault, document), Unreadable) << document;
    }
    // History items are the fifth level: root, entries, entry, history, item.
    TVault vault;
    // Five levels and 59 arrays reach 64 and pass; with 60 the text is refused.
    EXPECT_EQ(
        Load(vault, R"({"entries":[{"history":[{"password":)" + std::string(59, '[') + std::string(59, ']') + "}]}]}"),
        "");
    EXPECT_EQ(
        Load(vault, R"({"entries":[{"history":[{"password":)" + std::string(60, '[') + std::string(60, ']') + "}]}]}"),
        Unreadable);
}

}  // namespace
