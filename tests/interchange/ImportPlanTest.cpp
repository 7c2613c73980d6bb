// The import plan: duplicates of the vault's entries and of earlier rows are skipped; the
// preview shows no password; adding needs an open vault.
#include "InterchangeTestSupport.h"

namespace {

// An empty vault backed by a file in a folder of its own. Members are destroyed in reverse order,
// so the vault goes before the folder that holds its file; keep Folder declared first.
struct TOpenVault {
    TTempFolder Folder;
    TVault Vault;
    TOpenVault() { CreateTestVault(Vault, Folder.File("vault.khw"), "pw"); }
};

// Title, username, password and website decide whether two entries are the same; category and
// notes do not. Titles match without regard to case, but only for ASCII letters. The list is built
// anew for each call because its entries are handed on to the plan.
TImportedEntries Candidates()
{
    TImportedEntries list;
    list.push_back(MakeEntry("MAIL", "me", "pw1", "https://mail.example", "Other", "other notes"));  // in the vault
    list.push_back(MakeEntry("Mail", "me", "pw2", "https://mail.example"));                          // new password
    list.push_back(MakeEntry("Forum", "me", "pw", "https://forum.example"));
    list.push_back(MakeEntry("forum", "me", "pw", "https://forum.example", "Social"));  // repeats the row above
    list.push_back(MakeEntry("\xC3\xA4rger", "u", "p", "w"));                           // ärger: not Ärger
    return list;
}

TEST(PlanImport, SkipsWhatTheVaultOrAnEarlierRowHolds)
{
    TOpenVault target;
    target.Vault.AddEntry(MakeEntry("Mail", "me", "pw1", "https://mail.example", "Work", "notes"));
    target.Vault.AddEntry(MakeEntry("\xC3\x84rger", "u", "p", "w"));  // Ärger

    TImportPlan plan = PlanImport(target.Vault, Candidates());
    // Skipped are "MAIL", which the vault holds, and "forum", which repeats the row before it.
    // "Mail" with pw2 stays, as its password differs.
    EXPECT_EQ(plan.Skipped, 2);
    ASSERT_EQ(plan.Entries.size(), 3u);
    EXPECT_EQ(Text(plan.Entries[0]->Title), "Mail");
    EXPECT_EQ(Text(plan.Entries[1]->Title), "Forum");
    EXPECT_EQ(Text(plan.Entries[2]->Title), "\xC3\xA4rger");
    EXPECT_EQ(target.Vault.Count(), 2);  // planning changes nothing

    // Adding moves the entries out of the plan, which is left empty, and appends them in row order
    // after those already there.
    EXPECT_EQ(AddPlannedEntries(target.Vault, plan), 3);
    EXPECT_TRUE(plan.Entries.empty());
    EXPECT_EQ(Titles(target.Vault), "Mail|\xC3\x84rger|Mail|Forum|\xC3\xA4rger");

    // The same file again finds everything.
    const TImportPlan again = PlanImport(target.Vault, Candidates());
    // All five are skipped now, including the repeated "forum".
    EXPECT_EQ(again.Skipped, 5);
    EXPECT_TRUE(again.Entries.empty());
}

TEST(PlanImport, AddingNeedsAnOpenVaultAndThenChangesNothing)
{
    TVault closed;
    TImportPlan plan = PlanImport(closed, Candidates());
    // Planning works without an open vault. Nothing matches an empty one, so only the repeated
    // "forum" drops out of the five.
    ASSERT_EQ(plan.Entries.size(), 4u);
    EXPECT_EQ(MessageOf<EVaultError>([&] { AddPlannedEntries(closed, plan); }), "No vault is open.");
    EXPECT_EQ(closed.Count(), 0);
    // The check for an open vault comes before the first entry is moved, so the plan is still
    // complete after the failure.
    EXPECT_EQ(plan.Entries.size(), 4u);
}

TEST(ImportPreview, TheFirstRowsWithoutPasswords)
{
    TImportedEntries entries;
    // The passwords share the word "secret", which appears in no other field, so finding it in a
    // preview column means a password got there.
    entries.push_back(MakeEntry("Mail", "me", "secret-1", "https://mail.example", "Work"));
    entries.push_back(MakeEntry("Forum", "you", "secret-2", "https://forum.example", ""));
    entries.push_back(MakeEntry("Bank", "them", "secret-3", "https://bank.example", "Money"));

    const std::vector<TImportPreviewRow> rows = ImportPreview(entries, 2);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(Text(rows[0].Title), "Mail");
    EXPECT_EQ(Text(rows[0].Username), "me");
    EXPECT_EQ(Text(rows[0].Website), "https://mail.example");
    EXPECT_EQ(Text(rows[0].Category), "Work");
    EXPECT_EQ(Text(rows[1].Title), "Forum");
    EXPECT_EQ(Text(rows[1].Category), "");
    for (const TImportPreviewRow& row : rows) {
        for (const TSecretString* field : {&row.Title, &row.Username, &row.Website, &row.Category}) {
            EXPECT_EQ(Text(*field).find("secret"), std::string::npos);
        }
    }
    // The limit is an upper bound: asking for more rows than there are gives them all.
    EXPECT_EQ(ImportPreview(entries, 10).size(), 3u);
    EXPECT_TRUE(ImportPreview(entries, 0).empty());
}

TEST(PlanImport, AWholeFileFromReadingToAdding)
{
    TOpenVault target;
    target.Vault.AddEntry(MakeEntry("Library", "frank", "l1brary", "https://library.example"));
    const TCsvTable table = ReadCsvFile(FixturePath("keepass2.csv"));
    const TCsvLayout layout = RecognizeCsvLayout(table);
    // The fixture's "Library" has notes that the vault's entry lacks and still counts as a
    // duplicate, which leaves "Router" to add.
    TImportPlan plan = PlanImport(target.Vault, EntriesFromLayout(table, layout, 46000.0));
    EXPECT_EQ(plan.Skipped, 1);
    EXPECT_EQ(AddPlannedEntries(target.Vault, plan), 1);
    EXPECT_EQ(Titles(target.Vault), "Library|Router");
    // The import time must pass through planning and adding unchanged; adding does not stamp the
    // entry anew.
    EXPECT_EQ(target.Vault.Entries(1).Modified, 46000.0);
}

}  // namespace
