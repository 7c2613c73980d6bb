// One vault file shared by two devices: entry ids, deletion records, noticing another writer, the
// three-way merge before a save, re-keyed files, files of a writer that knows no ids, and a sync
// tool's conflict copy.
#include "FirstFormatReader.h"
#include "StoreTestSupport.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <set>

namespace {

constexpr const char* Password = "shared secret";

// "Title:notes" of every entry, sorted: what a merge must leave, whatever the order.
std::string Contents(const TVault& vault)
{
    std::vector<std::string> items;
    for (std::int32_t i = 0; i < vault.Count(); ++i) {
        items.push_back(Text(vault.Entries(i).Title) + ":" + Text(vault.Entries(i).Notes));
    }
    std::sort(items.begin(), items.end());
    std::string result;
    for (const std::string& item : items) {
        result += (result.empty() ? "" : "|") + item;
    }
    return result;
}

std::string ContentsOnDisk(const std::string& file, const char* password = Password)
{
    TVault vault;
    vault.Open(file, password);
    return Contents(vault);
}

TVaultEntry* Find(TVault& vault, std::string_view title)
{
    for (std::int32_t i = 0; i < vault.Count(); ++i) {
        if (std::string_view(vault.Entries(i).Title) == title) {
            return &vault.Entries(i);
        }
    }
    return nullptr;
}

// Two devices on one file that holds "Bank" and "Mail" with the notes "base".
struct TTwoDevices {
    TTempFolder Folder;
    std::string File = Folder.File("shared.khw");
    TVault A;
    TVault B;
    double Clock = 46000;  // 2025-12-09

    TTwoDevices()
    {
        TVault first;
        CreateTestVault(first, File, Password);
        first.AddEntry(MakeEntry("Bank", "me", "b", "", "", "base"));
        first.AddEntry(MakeEntry("Mail", "me", "m", "", "", "base"));
        first.Save();
        for (TVault* device : {&A, &B}) {
            device->SetNewKeyIterations(TestIterations);
            device->SetClockForTesting([this] { return Clock; });
            device->Open(File, Password);
        }
    }
};

enum class TAction { None, Edit1, Edit2, Delete, Add };

void Apply(TVault& vault, TAction action, double& clock)
{
    clock += 0.01;
    TVaultEntry* bank = Find(vault, "Bank");
    switch (action) {
    case TAction::None:
        break;
    case TAction::Edit1:
    case TAction::Edit2:
        // The same edit on both sides is the same content, its date included.
        bank->Notes = action == TAction::Edit1 ? "one" : "two";
        bank->Modified = action == TAction::Edit1 ? 46001 : 46002;
        break;
    case TAction::Delete:
        vault.DeleteEntry(bank);
        break;
    case TAction::Add: {
        auto entry = MakeEntry("New", "", "", "", "", "added");
        vault.AddEntry(std::move(entry));
        break;
    }
    }
}

struct TMergeCase {
    const char* Name;
    TAction Ours;    // device A, not yet saved
    TAction Theirs;  // device B, saved first
    const char* Expected;
};

// A saves after B: its save merges B's version first. The same result must be in A and in the file.
TEST(Merge, TableOfCases)
{
    const std::vector<TMergeCase> cases = {
        {"nothing on either side", TAction::None, TAction::None, "Bank:base|Mail:base"},
        {"their edit is taken", TAction::None, TAction::Edit1, "Bank:one|Mail:base"},
        {"our edit stays", TAction::Edit1, TAction::None, "Bank:one|Mail:base"},
        {"the same edit on both sides is one entry", TAction::Edit1, TAction::Edit1, "Bank:one|Mail:base"},
        {"different edits: theirs under the id, ours as a conflict copy", TAction::Edit1, TAction::Edit2,
         "Bank (conflict 2025-12-09):one|Bank:two|Mail:base"},
        {"our deletion of an entry they left alone", TAction::Delete, TAction::None, "Mail:base"},
        {"their deletion of an entry we left alone", TAction::None, TAction::Delete, "Mail:base"},
        {"their edit beats our deletion", TAction::Delete, TAction::Edit1, "Bank:one|Mail:base"},
        {"our edit beats their deletion", TAction::Edit1, TAction::Delete, "Bank:one|Mail:base"},
        {"deleted on both sides", TAction::Delete, TAction::Delete, "Mail:base"},
        {"added on both sides: both kept", TAction::Add, TAction::Add, "Bank:base|Mail:base|New:added|New:added"},
        {"their addition joins our deletion", TAction::Delete, TAction::Add, "Mail:base|New:added"},
    };
    for (const TMergeCase& merge : cases) {
        SCOPED_TRACE(merge.Name);
        TTwoDevices devices;
        Apply(devices.B, merge.Theirs, devices.Clock);
        devices.B.Save();
        Apply(devices.A, merge.Ours, devices.Clock);
        devices.A.Save();
        EXPECT_EQ(Contents(devices.A), merge.Expected);
        EXPECT_EQ(ContentsOnDisk(devices.File), merge.Expected);
        // B catches up without a save of its own and agrees.
        devices.B.MergeFromDisk();
        EXPECT_EQ(Contents(devices.B), merge.Expected);
        EXPECT_FALSE(devices.B.ChangedOnDisk());
    }
}

TEST(Merge, ReportCountsWhatTheOtherVersionBrought)
{
    TTwoDevices devices;
    Find(devices.B, "Bank")->Notes = "theirs";
    devices.B.DeleteEntry(Find(devices.B, "Mail"));
    devices.B.AddEntry(MakeEntry("Shop"));
    devices.B.Save();
    EXPECT_TRUE(devices.A.ChangedOnDisk());
    const TMergeReport report = devices.A.MergeFromDisk();
    EXPECT_EQ(report.Added, 1);
    EXPECT_EQ(report.Updated, 1);
    EXPECT_EQ(report.Removed, 1);
    EXPECT_EQ(report.Conflicts, 0);
    EXPECT_FALSE(report.NeedsSave) << "A holds exactly the file's version";
    EXPECT_FALSE(devices.A.ChangedOnDisk());
    // A merge with nothing new reports nothing.
    EXPECT_FALSE(devices.A.MergeFromDisk().ChangedEntries());
}

// Large lists are digested by two threads, a half each: changes in either half, on either side,
// must be told apart from entries left as they were.
TEST(Merge, LargeVaultsMergeEntryByEntryInBothHalves)
{
    TTempFolder folder;
    const std::string file = folder.File("large.khw");
    {
        TVault first;
        CreateTestVault(first, file, Password);
        for (int i = 0; i < 24000; ++i) {
            first.AddEntry(MakeEntry("Entry " + std::to_string(i), "user", "pw" + std::to_string(i)));
        }
        first.Save();
    }
    TVault a;
    TVault b;
    for (TVault* device : {&a, &b}) {
        device->SetNewKeyIterations(TestIterations);
        device->Open(file, Password);
    }
    Find(b, "Entry 5")->Notes = "theirs, first half";
    Find(b, "Entry 20000")->Notes = "theirs, second half";
    b.DeleteEntry(Find(b, "Entry 23999"));
    b.AddEntry(MakeEntry("Entry new"));
    b.Save();
    Find(a, "Entry 15001")->Notes = "ours";
    const TMergeReport report = a.MergeFromDisk();
    EXPECT_EQ(report.Updated, 2);
    EXPECT_EQ(report.Removed, 1);
    EXPECT_EQ(report.Added, 1);
    EXPECT_EQ(report.Conflicts, 0);
    EXPECT_EQ(a.Count(), 24000);
    EXPECT_EQ(Find(a, "Entry 15001")->Notes, "ours");
    EXPECT_EQ(Find(a, "Entry 20000")->Notes, "theirs, second half");

    // A large save digests its entries on a second thread while it writes: those digests are the
    // common version from then on, so entries changed only elsewhere merge as plain updates.
    a.Save();
    TVault c;
    c.Open(file, Password);
    for (int i = 0; i < 24000; i += 2999) {
        Find(c, "Entry " + std::to_string(i))->Notes = "changed elsewhere";
    }
    c.Save();
    Find(a, "Entry 1")->Notes = "ours again";
    const TMergeReport next = a.MergeFromDisk();
    EXPECT_EQ(next.Updated, 9);
    EXPECT_EQ(next.Conflicts, 0);
    EXPECT_EQ(Find(a, "Entry 23992")->Notes, "changed elsewhere");
    EXPECT_EQ(Find(a, "Entry 1")->Notes, "ours again");
}

TEST(Merge, EntriesKeepTheirPointersWhenTheOtherSideChangesThem)
{
    TTwoDevices devices;
    const TVaultEntry* bank = Find(devices.A, "Bank");
    const std::string id = bank->Id;
    Find(devices.B, "Bank")->Password = "new";
    devices.B.Save();
    devices.A.MergeFromDisk();
    EXPECT_EQ(Find(devices.A, "Bank"), bank);
    EXPECT_EQ(bank->Id, id);
    EXPECT_TRUE(std::string_view(bank->Password) == "new");
}

TEST(Merge, VanishedFileIsWrittenAnew)
{
    TTwoDevices devices;
    std::filesystem::remove(devices.File);
    EXPECT_FALSE(devices.A.ChangedOnDisk());
    devices.A.AddEntry(MakeEntry("Shop"));
    devices.A.Save();
    EXPECT_EQ(ContentsOnDisk(devices.File), "Bank:base|Mail:base|Shop:");
}

TEST(Merge, FileRekeyedElsewhereNeedsItsPasswordAndCancelWritesNothing)
{
    TTwoDevices devices;
    devices.B.SetNewKeyIterations(TestIterations + 1);
    Find(devices.B, "Mail")->Notes = "theirs";
    devices.B.ChangePassword("changed");
    const std::string written = ReadFileText(devices.File);

    Find(devices.A, "Bank")->Notes = "ours";
    EXPECT_THROW(devices.A.Save(), EVaultRekeyedError);
    EXPECT_EQ(ReadFileText(devices.File), written);
    EXPECT_EQ(Contents(devices.A), "Bank:ours|Mail:base") << "the change stays in memory";
    EXPECT_THROW(devices.A.SaveMerging("wrong"), EVaultAuthError);
    EXPECT_EQ(ReadFileText(devices.File), written);
    EXPECT_EQ(Contents(devices.A), "Bank:ours|Mail:base");

    devices.A.SaveMerging("changed");
    EXPECT_EQ(Contents(devices.A), "Bank:ours|Mail:theirs");
    EXPECT_EQ(ContentsOnDisk(devices.File, "changed"), "Bank:ours|Mail:theirs");
    EXPECT_TRUE(devices.A.CheckPassword("changed")) << "A took on the file's new password";
    EXPECT_EQ(devices.A.Iterations(), TestIterations + 1);
    // The next save needs no password.
    Find(devices.A, "Bank")->Notes = "again";
    devices.A.Save();
    EXPECT_EQ(ContentsOnDisk(devices.File, "changed"), "Bank:again|Mail:theirs");
}

TEST(Merge, PasswordChangeHereMergesTheOtherVersionFirst)
{
    TTwoDevices devices;
    Find(devices.B, "Mail")->Notes = "theirs";
    devices.B.Save();
    devices.A.ChangePassword("mine");
    EXPECT_EQ(ContentsOnDisk(devices.File, "mine"), "Bank:base|Mail:theirs");
}

TEST(Merge, DamagedFileWithTheSameKeysIsReportedAndNotOverwritten)
{
    TTwoDevices devices;
    std::string bytes = ReadFileText(devices.File);
    bytes[60] ^= 1;
    WriteFileText(devices.File, bytes);
    Find(devices.A, "Bank")->Notes = "ours";
    EXPECT_THROW(devices.A.Save(), EVaultError);
    EXPECT_EQ(ReadFileText(devices.File), bytes);
}

// A save makes what it wrote the common version, also when it only changed entries (the same
// ids in the same order): an edit made after it is not taken for a conflict with that save.
TEST(Merge, SaveRemembersTheContentItWrote)
{
    TTwoDevices devices;
    Find(devices.A, "Bank")->Notes = "saved";
    devices.A.Save();
    Find(devices.A, "Bank")->Notes = "edited after";
    devices.B.MergeFromDisk();
    Find(devices.B, "Mail")->Notes = "theirs";
    devices.B.Save();
    const TMergeReport report = devices.A.MergeFromDisk();
    EXPECT_EQ(report.Conflicts, 0);
    EXPECT_EQ(report.Updated, 1);
    EXPECT_EQ(Contents(devices.A), "Bank:edited after|Mail:theirs");
}

// The ways a file can be damaged after this vault read it: every one is noticed before a save,
// which then stops without writing. A damage in the middle is found by the tag once the file's
// time shows that it was written again.
TEST(Merge, DamagedFileIsNoticedWhereverItIsDamaged)
{
    struct TDamage {
        const char* Name;
        std::function<void(std::string&)> Change;
    };
    const std::vector<TDamage> damages = {
        {"a byte of the content", [](std::string& bytes) { bytes[60] ^= 1; }},
        {"a byte of the tag", [](std::string& bytes) { bytes.back() ^= 0x80; }},
        {"a byte of the header's IV", [](std::string& bytes) { bytes[30] ^= 4; }},
        {"one byte cut before the tag", [](std::string& bytes) { bytes.erase(bytes.size() - 33, 1); }},
        {"one byte appended", [](std::string& bytes) { bytes += '\0'; }},
        {"cut below a header and a tag", [](std::string& bytes) { bytes.resize(60); }},
        {"emptied", [](std::string& bytes) { bytes.clear(); }},
    };
    for (const TDamage& damage : damages) {
        SCOPED_TRACE(damage.Name);
        TTwoDevices devices;
        const auto written = std::filesystem::last_write_time(devices.File);
        std::string bytes = ReadFileText(devices.File);
        damage.Change(bytes);
        WriteFileText(devices.File, bytes);
        std::filesystem::last_write_time(devices.File, written + std::chrono::seconds(1));
        EXPECT_TRUE(devices.A.ChangedOnDisk());
        Find(devices.A, "Bank")->Notes = "ours";
        EXPECT_THROW(devices.A.Save(), EVaultError);
        EXPECT_EQ(ReadFileText(devices.File), bytes);
        EXPECT_EQ(Contents(devices.A), "Bank:ours|Mail:base");
    }
}

// The bytes this vault last read, written again (by a sync tool, say): as a new file renamed over
// the old one, or in place with a new time. No change: nothing to merge, and the next save
// writes without one.
TEST(Merge, SameBytesWrittenAgainAreNoChange)
{
    for (const bool renamed : {true, false}) {
        SCOPED_TRACE(renamed ? "a new file renamed over it" : "rewritten in place");
        TTwoDevices devices;
        const std::string bytes = ReadFileText(devices.File);
        const auto written = std::filesystem::last_write_time(devices.File);
        if (renamed) {
            WriteFileText(devices.File + ".new", bytes);
            std::filesystem::rename(devices.File + ".new", devices.File);
        } else {
            WriteFileText(devices.File, bytes);
        }
        std::filesystem::last_write_time(devices.File, written + std::chrono::seconds(5));
        EXPECT_FALSE(devices.A.ChangedOnDisk());
        EXPECT_FALSE(devices.A.MergeFromDisk().ChangedEntries());
        EXPECT_FALSE(devices.A.ChangedOnDisk());
        Find(devices.A, "Bank")->Notes = "ours";
        devices.A.Save();
        EXPECT_FALSE(devices.A.LastMerge().ChangedEntries());
        EXPECT_FALSE(devices.A.LastMerge().NeedsSave);
        EXPECT_EQ(ContentsOnDisk(devices.File), "Bank:ours|Mail:base");
    }
}

// A damage that leaves the file's size, header, tag, time and inode as they were cannot be told
// from the version this vault holds without reading every byte; that version is what the file
// should hold, so a save puts it back, and the damaged file stays beside it as the backup.
TEST(Merge, DamageThatLeavesTheFilesEndsAndTimeIsMendedBySave)
{
    TTwoDevices devices;
    const auto written = std::filesystem::last_write_time(devices.File);
    std::string bytes = ReadFileText(devices.File);
    bytes[60] ^= 1;
    WriteFileText(devices.File, bytes);
    std::filesystem::last_write_time(devices.File, written);
    EXPECT_FALSE(devices.A.ChangedOnDisk());
    Find(devices.A, "Bank")->Notes = "ours";
    devices.A.Save();
    EXPECT_EQ(ContentsOnDisk(devices.File), "Bank:ours|Mail:base");
    EXPECT_EQ(ReadFileText(devices.File + ".bak"), bytes);
}

// Edits that only move bytes from one field to the next, also across the length where a
// field's length takes a second byte in the digest, are changes like any other.
TEST(Merge, EditThatMovesBytesBetweenFieldsIsTaken)
{
    struct TMove {
        std::string Title;
        std::string Username;
    };
    const std::string long128(128, 'x');
    const std::vector<std::pair<TMove, TMove>> moves = {
        {{"ab", "c"}, {"a", "bc"}},
        {{"abc", ""}, {"", "abc"}},
        {{long128, ""}, {long128.substr(1), "x"}},
        {{long128 + "x", "y"}, {long128, "xy"}},
    };
    for (const auto& [before, after] : moves) {
        SCOPED_TRACE(before.Title.size());
        TTwoDevices devices;
        TVaultEntry* bank = Find(devices.B, "Bank");
        bank->Title = before.Title;
        bank->Username = before.Username;
        devices.B.Save();
        devices.A.MergeFromDisk();
        TVaultEntry* entry = Find(devices.B, before.Title);
        ASSERT_NE(entry, nullptr);
        entry->Title = after.Title;
        entry->Username = after.Username;
        devices.B.Save();
        const TMergeReport report = devices.A.MergeFromDisk();
        EXPECT_EQ(report.Updated, 1);
        EXPECT_EQ(report.Conflicts, 0);
        const TVaultEntry* merged = Find(devices.A, after.Title);
        ASSERT_NE(merged, nullptr);
        EXPECT_EQ(Text(merged->Username), after.Username);
        EXPECT_EQ(devices.A.Count(), 2);
    }
}

// Ids
// ---

TEST(EntryId, MadeOnAddKeptByEditsSavesBackupsAndImports)
{
    TTempFolder folder;
    TVault vault;
    CreateTestVault(vault, folder.File("v.khw"), Password);
    vault.AddEntry(MakeEntry("Bank"));
    const std::string id = vault.Entries(0).Id;
    EXPECT_TRUE(IsValidEntryId(id));
    EXPECT_FALSE(IsValidEntryId("0123456789ABCDEF0123456789abcdef"));
    EXPECT_NE(NewEntryId(), NewEntryId());

    vault.Entries(0).Notes = "edited";
    vault.Save();
    vault.BackupTo(folder.File("copy.khw"));
    TVault reopened;
    reopened.Open(folder.File("v.khw"), Password);
    EXPECT_EQ(reopened.Entries(0).Id, id);
    TVault backup;
    backup.Open(folder.File("copy.khw"), Password);
    EXPECT_EQ(backup.Entries(0).Id, id);

    // Import: a new entry keeps its id; an id this vault holds already is replaced.
    TVault target;
    CreateTestVault(target, folder.File("t.khw"), Password);
    std::int32_t added = 0;
    std::int32_t skipped = 0;
    target.ImportFrom(backup, false, added, skipped);
    EXPECT_EQ(target.Entries(0).Id, id);
    backup.Entries(0).Password = "changed";
    target.ImportFrom(backup, false, added, skipped);
    ASSERT_EQ(target.Count(), 2);
    EXPECT_NE(target.Entries(1).Id, id);
    EXPECT_TRUE(IsValidEntryId(target.Entries(1).Id));
}

TEST(EntryId, LoadGivesIdsToEntriesWithoutOneOrWithARepeatedOne)
{
    TVault vault;
    const std::string id(32, 'a');
    vault.LoadContentJson(R"({"entries":[{"title":"A","id":")" + id + R"("},{"title":"B","id":")" + id +
                          R"("},{"title":"C"},{"title":"D","id":"XYZ"},{"title":"E","id":7}]})");
    ASSERT_EQ(vault.Count(), 5);
    std::set<std::string> ids;
    for (std::int32_t i = 0; i < vault.Count(); ++i) {
        EXPECT_TRUE(IsValidEntryId(vault.Entries(i).Id)) << i;
        ids.insert(vault.Entries(i).Id);
    }
    EXPECT_EQ(ids.size(), 5u);
    EXPECT_EQ(vault.Entries(0).Id, id);
}

// Only the last "entries" of a document counts, and so only its ids are checked against each other.
TEST(EntryId, ALaterEntriesListIsCheckedOnItsOwn)
{
    TVault vault;
    const std::string id(32, 'b');
    const std::string entry = R"({"title":"A","id":")" + id + R"("})";
    vault.LoadContentJson(R"({"entries":[)" + entry + R"(],"entries":[)" + entry + "," + entry + "]}");
    ASSERT_EQ(vault.Count(), 2);
    EXPECT_EQ(vault.Entries(0).Id, id);
    EXPECT_NE(vault.Entries(1).Id, id);
    EXPECT_TRUE(IsValidEntryId(vault.Entries(1).Id));
}

// Ids that look almost valid (upper-case digits, a letter past f, one digit short or too many)
// are replaced, and among thousands of ids the first of each repeated one keeps it.
TEST(EntryId, LoadKeepsTheFirstOfEachValidIdAmongMany)
{
    std::vector<std::string> ids;
    for (int i = 0; i < 3000; ++i) {
        char id[33];
        std::snprintf(id, sizeof id, "%016x%016x", i * 7919u, i % 3 == 0 ? 0u : 0xabcdefu);
        ids.push_back(id);
    }
    for (int i = 0; i < 3000; i += 10) {
        ids.push_back(ids[std::size_t(i)]);  // repeated: a new id
    }
    const std::string upper = "0000000000000000000000000000ABCD";
    for (const std::string& odd : {upper, std::string(31, 'a'), std::string(33, 'a'), std::string(31, 'a') + "g"}) {
        ids.push_back(odd);
    }
    std::string document = R"({"entries":[)";
    for (std::size_t i = 0; i < ids.size(); ++i) {
        document += (i == 0 ? "" : ",") + std::string(R"({"title":"t","id":")") + ids[i] + "\"}";
    }
    document += "]}";
    TVault vault;
    vault.LoadContentJson(document);
    ASSERT_EQ(std::size_t(vault.Count()), ids.size());
    std::set<std::string> seen;
    for (std::int32_t i = 0; i < vault.Count(); ++i) {
        const std::string& id = vault.Entries(i).Id;
        EXPECT_TRUE(IsValidEntryId(id)) << i;
        EXPECT_TRUE(seen.insert(id).second) << i;
        EXPECT_EQ(id == ids[std::size_t(i)], i < 3000) << i;
    }
}

TEST(DeletionRecords, WrittenReadAndToleratedInOddForms)
{
    TVault vault;
    vault.SetClockForTesting([] { return 46000.5; });
    vault.AddEntry(MakeEntry("Gone"));
    const std::string id = vault.Entries(0).Id;
    vault.DeleteEntry(&vault.Entries(0));
    ASSERT_EQ(vault.Deleted().size(), 1u);
    EXPECT_EQ(Text(vault.ContentToJson()),
              R"({"format":1,"entries":[],"deleted":[{"id":")" + id + R"(","modified":4.60005000000000E+004}]})");

    TVault read;
    read.LoadContentJson(R"({"deleted":[{"id":"x","modified":2},5,{"modified":3},{"id":1},{"id":"y","modified":"s"}],)"
                         R"("entries":[]})");
    ASSERT_EQ(read.Deleted().size(), 2u);
    EXPECT_EQ(read.Deleted()[0].Id, "x");
    EXPECT_EQ(read.Deleted()[0].Modified, 2);
    EXPECT_EQ(read.Deleted()[1].Id, "y");
    EXPECT_EQ(read.Deleted()[1].Modified, 0);
    read.LoadContentJson(R"({"deleted":"none","entries":[]})");
    EXPECT_TRUE(read.Deleted().empty());
}

// A writer that knows only the first format's keys
// ------------------------------------------------

// Rewrites the file as such a writer would: the first format's keys of each entry (read by the
// first-format reader), no ids, no deletion records, sealed with the vault's keys.
void RewriteAsFirstFormatWriter(const std::string& file, const TVault& keys,
                                const std::function<void(std::vector<FirstFormat::TEntry>&)>& change)
{
    const std::string bytes = ReadFileText(file);
    TBytes image(bytes.begin(), bytes.end());
    TBytes content(image.begin() + 41, image.end() - 32);
    AES256CTR(keys.EncKey(), std::span(image).subspan(25, 16), content);
    std::vector<FirstFormat::TEntry> entries =
        FirstFormat::ReadEntries(std::string_view(reinterpret_cast<const char*>(content.data()), content.size()));
    change(entries);

    TVault plain;  // writes the nine keys; ids are stripped below
    for (const FirstFormat::TEntry& read : entries) {
        auto entry = MakeEntry(read.Title, read.Username, read.Password, read.Url, read.Category, read.Notes);
        entry->Icon = read.Icon;
        entry->Color = read.Color;
        entry->Modified = read.Modified;
        plain.AddEntry(std::move(entry));
    }
    std::string document = Text(plain.ContentToJson());
    for (std::size_t at; (at = document.find(",\"id\":\"")) != std::string::npos;) {
        document.erase(at, 7 + 32 + 1);
    }
    ASSERT_EQ(document.find("\"id\""), std::string::npos);

    TBytes sealed(image.begin(), image.begin() + 41);
    sealed.insert(sealed.end(), document.begin(), document.end());
    AES256CTR(keys.EncKey(), std::span(image).subspan(25, 16), std::span(sealed).subspan(41));
    const TSHA256Digest tag = HMACSHA256(keys.MacKey(), sealed);
    sealed.insert(sealed.end(), tag.begin(), tag.end());
    WriteFileText(file, std::string(sealed.begin(), sealed.end()));
}

TEST(FirstFormatWriter, VaultItWroteMergesWithoutDuplicates)
{
    TTwoDevices devices;
    // Unchanged entries, one edited note, one changed password (a new entry to such a writer),
    // one added entry.
    RewriteAsFirstFormatWriter(devices.File, devices.A, [](std::vector<FirstFormat::TEntry>& entries) {
        for (FirstFormat::TEntry& entry : entries) {
            if (entry.Title == "Mail") {
                entry.Notes = "edited there";
            }
        }
        entries.push_back({"Shop", "buyer", "s", "", "", "", "", "", 0});
    });
    const std::string bankId = Find(devices.A, "Bank")->Id;
    const std::string mailId = Find(devices.A, "Mail")->Id;
    const TMergeReport report = devices.A.MergeFromDisk();
    EXPECT_EQ(Contents(devices.A), "Bank:base|Mail:edited there|Shop:");
    EXPECT_EQ(report.Added, 1);
    EXPECT_EQ(report.Updated, 1);
    EXPECT_EQ(Find(devices.A, "Bank")->Id, bankId);
    EXPECT_EQ(Find(devices.A, "Mail")->Id, mailId);

    // Our own edit meanwhile, then a save: still no duplicate.
    RewriteAsFirstFormatWriter(devices.File, devices.A, [](std::vector<FirstFormat::TEntry>&) {});
    Find(devices.A, "Bank")->Notes = "ours";
    devices.A.Save();
    EXPECT_EQ(ContentsOnDisk(devices.File), "Bank:ours|Mail:edited there|Shop:");
}

// A sync tool's conflict copy
// ---------------------------

TEST(ConflictCopy, MergesNewerEditsAdditionsAndDeletionsByRecord)
{
    TTwoDevices devices;
    const std::string copy = devices.Folder.File("shared.sync-conflict-20251209-101010-ABCDEFG.khw");
    // The other device's version, written as the copy: Mail edited later, Shop added, Bank deleted.
    devices.Clock += 1;
    Find(devices.B, "Mail")->Notes = "theirs";
    Find(devices.B, "Mail")->Modified = devices.Clock;
    devices.B.AddEntry(MakeEntry("Shop"));
    devices.B.DeleteEntry(Find(devices.B, "Bank"));
    devices.B.BackupTo(copy);

    const TMergeReport report = devices.A.MergeFile(copy);
    EXPECT_EQ(Contents(devices.A), "Mail:theirs|Shop:");
    EXPECT_EQ(report.Added, 1);
    EXPECT_EQ(report.Updated, 1);
    EXPECT_EQ(report.Removed, 1);
    EXPECT_TRUE(report.NeedsSave);
    // Merging it again changes nothing.
    EXPECT_FALSE(devices.A.MergeFile(copy).ChangedEntries());

    // A copy under another password needs it.
    devices.B.SetNewKeyIterations(TestIterations);
    devices.B.ChangePassword("other");
    devices.B.BackupTo(copy);
    EXPECT_THROW(devices.A.MergeFile(copy), EVaultRekeyedError);
    EXPECT_NO_THROW(devices.A.MergeFile(copy, "other"));
    EXPECT_TRUE(devices.A.CheckPassword(Password)) << "the open vault keeps its own password";
}

TEST(ConflictCopy, EntryChangedDifferentlyAtTheSameDateIsKeptTwice)
{
    TTwoDevices devices;
    const std::string copy = devices.Folder.File("shared (conflicted copy 2025-12-09).khw");
    Find(devices.B, "Bank")->Notes = "theirs";
    devices.B.BackupTo(copy);
    Find(devices.A, "Bank")->Notes = "ours";
    devices.A.MergeFile(copy);
    EXPECT_EQ(Contents(devices.A), "Bank (conflict 2025-12-09):ours|Bank:theirs|Mail:base");
}

// The randomized two-device test
// ------------------------------
//
// Two devices add, edit, delete, save and merge in random order on one file. Every edit writes a
// value never used before into the entry's notes, so the model needs no knowledge of the merge:
// it records which values were saved, which an edit replaced (on the side that made the edit), and
// which a deletion removed (on the side that deleted the entry holding it). After both devices
// have saved and merged at the end, the file must hold exactly the saved values that were neither
// replaced nor deleted, each once.

struct TModel {
    std::set<std::string> Saved;
    std::set<std::string> Replaced;
    std::set<std::string> Deleted;
    int NextValue = 0;
};

std::vector<std::string> NotesOf(const TVault& vault)
{
    std::vector<std::string> notes;
    for (std::int32_t i = 0; i < vault.Count(); ++i) {
        notes.push_back(Text(vault.Entries(i).Notes));
    }
    std::sort(notes.begin(), notes.end());
    return notes;
}

// Runs one random sequence; returns "" or what went wrong.
std::string RunSequence(std::uint32_t seed, int steps)
{
    std::mt19937 random(seed);
    // Thousands of flushed writes: in memory where the system has such a folder.
    const char* oldTemp = std::getenv("TMPDIR");
    const std::string savedTemp = oldTemp != nullptr ? oldTemp : "";
    if (std::filesystem::is_directory("/dev/shm")) {
        ::setenv("TMPDIR", "/dev/shm", 1);
    }
    TTempFolder folder;
    if (oldTemp != nullptr) {
        ::setenv("TMPDIR", savedTemp.c_str(), 1);
    } else {
        ::unsetenv("TMPDIR");
    }
    const std::string file = folder.File("shared.khw");
    TModel model;
    double clock = 46000;
    {
        TVault first;
        CreateTestVault(first, file, Password);
        for (int i = 0; i < 3; ++i) {
            const std::string value = "v" + std::to_string(model.NextValue++);
            first.AddEntry(MakeEntry("E" + value, "", "", "", "", value));
            model.Saved.insert(value);
        }
        first.Save();
    }
    TVault devices[2];
    for (TVault& device : devices) {
        device.SetClockForTesting([&clock] { return clock; });
        device.Open(file, Password);
    }
    const auto pick = [&random](int n) { return int(random() % std::uint32_t(n)); };
    const auto save = [&model](TVault& device) {
        device.Save();
        for (const std::string& value : NotesOf(device)) {
            model.Saved.insert(value);
        }
    };
    for (int step = 0; step < steps; ++step) {
        clock += 0.001;
        TVault& device = devices[pick(2)];
        const int action = pick(100);
        if (action < 15) {
            const std::string value = "v" + std::to_string(model.NextValue++);
            auto entry = MakeEntry("E" + value, "", "", "", "", value);
            entry->Modified = clock;
            device.AddEntry(std::move(entry));
        } else if (action < 45 && device.Count() > 0) {
            TVaultEntry& entry = device.Entries(pick(device.Count()));
            model.Replaced.insert(Text(entry.Notes));
            entry.Notes = "v" + std::to_string(model.NextValue++);
            entry.Modified = clock;
        } else if (action < 57 && device.Count() > 0) {
            TVaultEntry& entry = device.Entries(pick(device.Count()));
            model.Deleted.insert(Text(entry.Notes));
            device.DeleteEntry(&entry);
        } else if (action < 80) {
            save(device);
        } else {
            device.MergeFromDisk();
        }
    }
    save(devices[0]);
    save(devices[1]);
    devices[0].MergeFromDisk();

    std::vector<std::string> expected;
    for (const std::string& value : model.Saved) {
        if (!model.Replaced.contains(value) && !model.Deleted.contains(value)) {
            expected.push_back(value);
        }
    }
    const std::vector<std::string> onDisk = NotesOf(devices[1]);
    std::string fault;
    if (NotesOf(devices[0]) != onDisk) {
        fault += " the devices differ;";
    }
    TVault reopened;
    reopened.Open(file, Password);
    if (NotesOf(reopened) != onDisk) {
        fault += " the file differs from the devices;";
    }
    if (onDisk != expected) {
        fault += " expected";
        for (const std::string& value : expected) {
            fault += " " + value;
        }
        fault += ", found";
        for (const std::string& value : onDisk) {
            fault += " " + value;
        }
    }
    return fault.empty() ? "" : "seed " + std::to_string(seed) + ":" + fault;
}

// The default suite runs a few hundred sequences; a longer run sets these (10 000 sequences or more).
int FromEnvironment(const char* name, int fallback)
{
    const char* text = std::getenv(name);
    return text != nullptr && std::atoi(text) > 0 ? std::atoi(text) : fallback;
}

TEST(RandomTwoDevices, NoSavedEditIsLostAndNothingIsDuplicated)
{
    const int sequences = FromEnvironment("KEYHOLLOW_SYNC_SEQUENCES", 300);
    const int steps = FromEnvironment("KEYHOLLOW_SYNC_STEPS", 40);
    const int firstSeed = FromEnvironment("KEYHOLLOW_SYNC_FIRST_SEED", 1000);
    int failures = 0;
    for (int i = 0; i < sequences && failures < 5; ++i) {
        const std::string fault = RunSequence(std::uint32_t(firstSeed + i), steps);
        if (!fault.empty()) {
            ADD_FAILURE() << fault;
            ++failures;
        }
    }
    RecordProperty("sequences", sequences);
}

}  // namespace
