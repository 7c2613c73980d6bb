// The breached-password list: lookups by binary search over generated hash files, the blocks a
// lookup reads, and the messages for files that are missing, malformed or out of order.
#include "HealthTestSupport.h"

#include <algorithm>
#include <filesystem>

namespace {

// The hash just after `hash` (the next 160-bit number).
TBreachHash Successor(TBreachHash hash)
{
    // Adds 1 at the last byte and carries to the left as long as a byte wraps to 0: an ending of
    // 01 FF becomes 02 00. A hash of all FF bytes wraps to all zeros. The test i-- > 0 lets the
    // unsigned index reach 0 without running below it.
    for (std::size_t i = hash.size(); i-- > 0;) {
        if (++hash[i] != 0) {
            break;
        }
    }
    return hash;
}

TEST(BreachList, AMillionLinesFindEveryPlantedPasswordAndNoAbsentOne)
{
    TTempFolder folder;
    const std::string path = folder.File("breached.txt");
    // 999000 random lines and 1000 planted ones make the million.
    std::vector<THashLine> lines = RandomLines(1000000 - 1000, 1);
    for (int i = 0; i < 1000; ++i) {
        // Each planted password has its own count, so a lookup that lands on another planted line
        // gives a wrong number and not just "found".
        lines.push_back({HashOf("planted-" + std::to_string(i)), 1000 + i});
    }
    // The planted lines were added at the end, and a file out of order is refused.
    SortByHash(lines);
    WriteHashFile(path, lines);

    TBreachList list(path);
    EXPECT_EQ(list.FileSize(), std::int64_t(std::filesystem::file_size(path)));
    std::int32_t mostBlocks = 0;
    for (int i = 0; i < 1000; ++i) {
        ASSERT_EQ(list.Find("planted-" + std::to_string(i)), 1000 + i) << "planted " << i;
        mostBlocks = std::max(mostBlocks, list.LastLookupBlocks());
        ASSERT_EQ(list.Find("absent-" + std::to_string(i)), 0) << "absent " << i;
        mostBlocks = std::max(mostBlocks, list.LastLookupBlocks());
    }
    // The first and last lines, and the hashes beyond either end.
    EXPECT_EQ(list.FindHash(lines.front().Hash), lines.front().Count);
    EXPECT_EQ(list.FindHash(lines.back().Hash), lines.back().Count);
    // The lowest and highest possible hashes send the search past either end of the file, where it
    // must stop with 0.
    TBreachHash zero{};
    TBreachHash ones;
    ones.fill(0xFF);
    EXPECT_EQ(list.FindHash(zero), 0);
    EXPECT_EQ(list.FindHash(ones), 0);
    // Halving a million lines takes about 20 steps, so the limit is generous, yet far below what
    // reading the file through would need. The check above 0 makes sure that blocks were counted
    // at all.
    EXPECT_LT(mostBlocks, 100);
    EXPECT_GT(mostBlocks, 0);
    RecordProperty("most_blocks_per_lookup", mostBlocks);
}

// Small blocks make many search steps: every line and every gap between lines is tried, for each
// form of line ending.
TEST(BreachList, EveryLineAndEveryGapWithSmallBlocks)
{
    const std::vector<TFileForm> forms = {
        {"\r\n", true, false}, {"\n", true, false}, {"\n", false, false}, {"\r\n", false, true}};
    TTempFolder folder;
    const std::vector<THashLine> lines = RandomLines(3000, 2);
    for (std::size_t f = 0; f < forms.size(); ++f) {
        SCOPED_TRACE("form " + std::to_string(f));
        const std::string path = folder.File("list" + std::to_string(f) + ".txt");
        WriteHashFile(path, lines, forms[f]);
        // A line takes at least 43 bytes (40 digits, a colon, one digit and a line end), so a
        // block of 256 holds at most five whole lines and many lines cross a block border.
        TBreachList list(path, 256);
        for (const THashLine& line : lines) {
            ASSERT_EQ(list.FindHash(line.Hash), line.Count);
            // The successor falls directly behind the line, in the gap before the next one.
            // Neighbours among 3000 random 160-bit hashes are practically never one apart, so 0 is
            // expected.
            ASSERT_EQ(list.FindHash(Successor(line.Hash)), 0);
            ASSERT_LT(list.LastLookupBlocks(), 40);
        }
    }
}

TEST(BreachList, FilesOfOneAndTwoLines)
{
    TTempFolder folder;
    const std::vector<THashLine> lines = RandomLines(2, 3);
    // With one or two lines the first and the last line are the same or adjacent, which leaves the
    // search no middle to halve.
    for (std::size_t count = 1; count <= 2; ++count) {
        const std::vector<THashLine> part(lines.begin(), lines.begin() + std::ptrdiff_t(count));
        for (const bool finalLineEnd : {true, false}) {
            const std::string path = folder.File("small.txt");
            WriteHashFile(path, part, {"\n", finalLineEnd, false});
            TBreachList list(path);
            for (const THashLine& line : part) {
                EXPECT_EQ(list.FindHash(line.Hash), line.Count) << count << " lines";
                EXPECT_EQ(list.FindHash(Successor(line.Hash)), 0) << count << " lines";
            }
            // Lies before the first line, the one gap that the successors do not cover.
            EXPECT_EQ(list.FindHash(TBreachHash{}), 0);
        }
    }
}

TEST(BreachList, ACountOfZeroStillCountsAsFound)
{
    TTempFolder folder;
    const std::string path = folder.File("zero.txt");
    std::vector<THashLine> lines = {{HashOf("listed"), 0}};
    WriteHashFile(path, lines);
    TBreachList list(path);
    // Find returns 0 for a password that is not listed, so a listed one with count 0 is reported
    // as 1 to keep the two apart.
    EXPECT_EQ(list.Find("listed"), 1);
}

TEST(BreachList, BlocksReadAddUp)
{
    TTempFolder folder;
    const std::string path = folder.File("count.txt");
    WriteHashFile(path, RandomLines(20000, 4));
    TBreachList list(path);
    const std::int64_t afterOpening = list.BlocksRead();
    EXPECT_GT(afterOpening, 0);
    // Opening reads blocks for its own checks; they count in the total but not as a lookup.
    EXPECT_EQ(list.LastLookupBlocks(), 0);
    list.Find("one");
    // Kept aside because the next lookup overwrites the figure.
    const std::int32_t first = list.LastLookupBlocks();
    list.Find("two");
    EXPECT_EQ(list.BlocksRead(), afterOpening + first + list.LastLookupBlocks());
}

struct TBadFileCase {
    const char* Label;
    std::string Content;
    const char* Message;  // a part of the expected message
};

TEST(BreachList, MissingEmptyAndMalformedFilesAreReported)
{
    TTempFolder folder;
    const std::string good = "0000000A1B2C3D4E5F60718293A4B5C6D7E8F901:12\r\n";
    const std::string later = "7000000A1B2C3D4E5F60718293A4B5C6D7E8F901:3\r\n";
    const char* const malformed = "is not in the expected form";
    // The rows with good and later put a defect between or after valid lines, so a check of the
    // first line alone would miss it. The same hash twice counts as disorder: each hash must be
    // greater than the one before, not merely equal.
    const std::vector<TBadFileCase> table = {
        {"empty", "", "is empty."},
        {"a text", "Dear diary,\nthe weather was fine.\n", malformed},
        {"a 32-digit hash", "0000000A1B2C3D4E5F60718293A4B5C6:12\n", malformed},
        {"no count", "0000000A1B2C3D4E5F60718293A4B5C6D7E8F901:\n", malformed},
        {"no colon", "0000000A1B2C3D4E5F60718293A4B5C6D7E8F901 12\n", malformed},
        {"a letter in the count", "0000000A1B2C3D4E5F60718293A4B5C6D7E8F901:1x\n", malformed},
        {"a count too long", "0000000A1B2C3D4E5F60718293A4B5C6D7E8F901:1234567890123456789\n", malformed},
        {"a non-digit in the hash", "0000000G1B2C3D4E5F60718293A4B5C6D7E8F901:12\n", malformed},
        {"a space before the hash", " 000000A1B2C3D4E5F60718293A4B5C6D7E8F901:12\n", malformed},
        {"a blank line inside", good + "\r\n" + later, malformed},
        {"a bad last line", good + later + "end\n", malformed},
        {"a line longer than a block", good + std::string(5000, '7') + "\n" + later, malformed},
        {"the same hash twice", good + good + later, "is not ordered by hash"},
        {"descending", later + good, "is not ordered by hash"},
    };
    for (const TBadFileCase& c : table) {
        const std::string path = folder.File("bad.txt");
        WriteFileText(path, c.Content);
        // Nothing is looked up: the constructor itself has to throw.
        const std::string message = MessageOf<EBreachListError>([&] { TBreachList list(path); });
        EXPECT_NE(message.find(c.Message), std::string::npos) << c.Label << ": " << message;
        // The message must name the file, whatever is wrong with it.
        EXPECT_NE(message.find(path), std::string::npos) << c.Label << ": " << message;
    }

    const std::string missing = folder.File("missing.txt");
    const std::string message = MessageOf<EBreachListError>([&] { TBreachList list(missing); });
    // The whole message is compared here, including the system's own wording for a missing file.
    EXPECT_EQ(message, "Could not open the breached-password list " + missing + ": No such file or directory");
    EXPECT_NE(MessageOf<EBreachListError>([&] { TBreachList list(folder.Path().string()); }).find("is not a file"),
              std::string::npos);
}

TEST(BreachList, AFileInRandomOrderIsReportedOnOpening)
{
    TTempFolder folder;
    const std::string path = folder.File("shuffled.txt");
    std::vector<THashLine> lines = RandomLines(100000, 5);
    // The same hashes ordered by count, as a list ordered by prevalence would be.
    std::stable_sort(lines.begin(), lines.end(),
                     [](const THashLine& a, const THashLine& b) { return a.Count > b.Count; });
    WriteHashFile(path, lines);
    const std::string message = MessageOf<EBreachListError>([&] { TBreachList list(path); });
    EXPECT_NE(message.find("is not ordered by hash"), std::string::npos) << message;
}

// A disorder between the probed lines passes the opening; lookups that run into it report it.
TEST(BreachList, DisorderMetDuringALookupIsReported)
{
    TTempFolder folder;
    const std::string path = folder.File("reversed.txt");
    std::vector<THashLine> lines = RandomLines(100000, 6);
    // The disorder covers 400 of 100000 lines, a small stretch off the middle, so that the sample
    // of lines checked on opening can miss it. Reversing moves the values and leaves the iterators
    // valid for the loop below.
    const auto regionStart = lines.begin() + 51000;
    std::reverse(regionStart, regionStart + 400);
    WriteHashFile(path, lines);

    // Stands outside MessageOf, so an error thrown on opening would fail the test.
    TBreachList list(path);
    std::int32_t reported = 0;
    // A search may reach its line without comparing two lines in the wrong order, or end without a
    // result, so not every lookup has to report. Those that do must name the order as the cause,
    // and at least one must.
    for (auto line = regionStart; line != regionStart + 400; ++line) {
        const std::string message = MessageOf<EBreachListError>([&] { list.FindHash(line->Hash); });
        if (!message.empty()) {
            EXPECT_NE(message.find("is not ordered by hash"), std::string::npos) << message;
            ++reported;
        }
    }
    EXPECT_GT(reported, 0);
}

}  // namespace
