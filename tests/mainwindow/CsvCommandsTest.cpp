// Importing another app's CSV export and exporting to CSV, through the real window, its settings
// menu and the import dialog.
#include "MainWindowHarness.h"

#include "dialogs/CsvImportDlg.h"
#include "interchange/Interchange.h"
#include "platform/FileChoice.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QTest>

#include <sys/stat.h>

#include <cmath>

namespace {

const QString Dot = QString::fromUtf8("·");
// The menu item is looked up by its whole text, so the ellipsis must be the single character, not
// three dots.
const QString ImportItem = QString::fromUtf8("Import from another app…");
const QString ExportItem = QString::fromUtf8("Export to CSV…");
const QString DialogCaption = QStringLiteral("Import from another app");

// Test data, not real secrets. Every password starts with "pw-" so that a leak is easy to find.
const char* const KeePassXcFile =
    "\"Group\",\"Title\",\"Username\",\"Password\",\"URL\",\"Notes\",\"TOTP\",\"Icon\",\"Last "
    "Modified\",\"Created\"\r\n"
    "\"Root/Work\",\"Mail\",\"me@example.org\",\"pw-mail\",\"mail.example.org\",\"\",\"\",\"0\",\"\",\"\"\r\n"
    "\"Root/Home\",\"Shop\",\"buyer\",\"pw-shop\",\"https://shop.example.com\",\"a note\",\"\",\"0\",\"\",\"\"\r\n"
    "\"Root\",\"Router\",\"admin\",\"pw-router\",\"http://192.168.1.1\",\"\",\"\",\"0\",\"\",\"\"\r\n";

// Equal to the Mail row of KeePassXcFile in title, user name, password and address, so that
// importing that file into this vault meets exactly one duplicate.
const std::vector<TEntrySpec> OneEntry = {
    {"Mail", "me@example.org", "pw-mail", "mail.example.org", "Work"},
};

// Compares the whole text of each item. A missing item is reported by its name, which tells a
// renamed menu entry from a failing command.
QAction* MenuAction(QMenu* menu, const QString& text)
{
    for (QAction* action : menu->actions()) {
        if (action->text() == text) {
            return action;
        }
    }
    ADD_FAILURE() << "no menu item " << text.toStdString();
    return nullptr;
}

TCsvImportDialog& AsCsvImport(TThemedDialog& shown)
{
    auto* dialog = qobject_cast<TCsvImportDialog*>(&shown);
    // EXPECT rather than ASSERT, because the ASSERT macros return without a value and cannot be
    // used in a function that returns one.
    EXPECT_NE(dialog, nullptr);
    return *dialog;
}

// Whether any label of the dialog shows any of the texts.
bool ShowsAnyOf(const TThemedDialog& dialog, const QStringList& secrets)
{
    // A text counts when it contains the secret anywhere, so the prefix "pw-" alone finds any
    // password of the test data, even inside a longer label.
    for (const QString& text : TModalScript::Texts(dialog)) {
        for (const QString& secret : secrets) {
            if (text.contains(secret)) {
                return true;
            }
        }
    }
    return false;
}

QStringList TitlesOf(const std::vector<TVaultEntry>& entries)
{
    QStringList titles;
    for (const TVaultEntry& entry : entries) {
        titles << FromSecret(entry.Title);
    }
    // Sorted, so that the checks do not depend on the order in which the vault keeps its entries.
    titles.sort();
    return titles;
}

// The result points into the vector passed in, so callers keep that vector in a variable for as
// long as they use the entry.
const TVaultEntry* FindTitle(const std::vector<TVaultEntry>& entries, const char* title)
{
    for (const TVaultEntry& entry : entries) {
        if (entry.Title == title) {
            return &entry;
        }
    }
    ADD_FAILURE() << "no entry " << title;
    return nullptr;
}

class CsvCommandsTest : public MainWindowHarness {
protected:
    QString WriteCsv(const char* name, const QByteArray& bytes) const
    {
        // The file lands in the test's own home folder and replaces one of the same name. It is
        // closed when the function ends, so its bytes are written out before the caller gets the
        // path.
        const QString path = Home() + "/" + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        return path;
    }

    // Chooses the file and opens the import dialog from the settings menu; the action answers it.
    void ImportThroughMenu(const QString& fileName, TDialogAction action)
    {
        // Both the answer and the file choice must be in place before the menu item is triggered:
        // the dialog runs and is answered inside trigger(), and the tests look at the outcome
        // right after it.
        Expect(DialogCaption, std::move(action));
        SetNextFileChoiceForTesting(fileName);
        MenuAction(form->VaultCommands().SettingsMenu(), ImportItem)->trigger();
    }
};

TEST_F(CsvCommandsTest, ARecognisedFileIsPreviewedWithoutPasswordsAndImportedOnce)
{
    OpenVaultWith(OneEntry);
    const QString csv = WriteCsv("export.csv", KeePassXcFile);
    QString reminder;
    ImportThroughMenu(csv, [&](TThemedDialog& shown) {
        TCsvImportDialog& dialog = AsCsvImport(shown);
        EXPECT_EQ(dialog.LayoutText()->Caption(), "Recognised: KeePassXC");
        // Of the three rows, Mail is already in the vault, which leaves two for the button's
        // caption.
        EXPECT_EQ(dialog.CountText()->Caption(),
                  "3 entries in the file " + Dot + " 1 is already in your vault, skipped");
        const QStringList texts = Texts(shown);
        // "Home" comes from the group "Root/Home": the root group is dropped and the rest becomes
        // the category.
        for (const char* shownText : {"Mail", "me@example.org", "Shop", "buyer", "https://shop.example.com", "Home",
                                      "Router", "admin", "http://192.168.1.1"}) {
            EXPECT_TRUE(texts.contains(shownText)) << shownText;
        }
        EXPECT_FALSE(ShowsAnyOf(shown, {"pw-"}));
        // The column pickers are for unknown layouts only; a recognised file needs no mapping by
        // hand.
        EXPECT_FALSE(dialog.ColumnPicker(TImportField::ifTitle)->isVisible());
        EXPECT_EQ(shown.PrimaryButton()->Caption(), "Import 2 entries");
        EXPECT_TRUE(shown.PrimaryButton()->isEnabled());
        // Keyboard: the import button has the focus, so Enter imports.
        EXPECT_TRUE(QTest::qWaitFor([&] { return shown.PrimaryButton()->hasFocus(); }, 5000));
        // Announced while the import dialog is still open, because the reminder appears as a
        // result of the key press below.
        Expect("Delete the CSV file", [&](TThemedDialog& message) {
            reminder = Texts(message).join('\n');
            Press(message);
        });
        QTest::keyClick(shown.PrimaryButton(), Qt::Key_Return);
    });
    ASSERT_TRUE(AllDialogsCame());

    EXPECT_TRUE(reminder.contains("2 entries were added"));
    EXPECT_TRUE(reminder.contains(csv));
    EXPECT_TRUE(reminder.contains("every password in the clear"));
    // The strip counts both sides, 2 added and 1 skipped, while the reminder above speaks of the
    // added ones only.
    EXPECT_EQ(Message(), "2 entries imported " + Dot + " 1 duplicate skipped");
    EXPECT_EQ(ListedTitles(), QStringList({"Mail", "Router", "Shop"}));
    // Reads the vault file itself: the list in the window would look the same if the import had
    // not been saved.
    const std::vector<TVaultEntry> onDisk = EntriesOnDisk(VaultFile());
    EXPECT_EQ(TitlesOf(onDisk), QStringList({"Mail", "Router", "Shop"}));
    const TVaultEntry* shop = FindTitle(onDisk, "Shop");
    ASSERT_NE(shop, nullptr);
    EXPECT_TRUE(shop->Password == "pw-shop");
    EXPECT_EQ(FromSecret(shop->Category), "Home");
    EXPECT_EQ(FromSecret(shop->Notes), "a note");

    // The same file again: everything is in the vault now, so there is nothing to import.
    ImportThroughMenu(csv, [&](TThemedDialog& shown) {
        EXPECT_EQ(AsCsvImport(shown).CountText()->Caption(),
                  "3 entries in the file " + Dot + " 3 are already in your vault, skipped");
        EXPECT_EQ(shown.PrimaryButton()->Caption(), "Import 0 entries");
        EXPECT_FALSE(shown.PrimaryButton()->isEnabled());
        // Clicking the disabled button must have no effect, so the dialog is still open and has to
        // be cancelled.
        shown.PrimaryButton()->Click();
        EXPECT_TRUE(shown.isVisible());
        Cancel(shown);
    });
    ASSERT_TRUE(AllDialogsCame());
    // Still three titles; a second import of the same rows would show up here as doubles.
    EXPECT_EQ(TitlesOf(EntriesOnDisk(VaultFile())), QStringList({"Mail", "Router", "Shop"}));
}

TEST_F(CsvCommandsTest, OneEntryIsCountedInTheSingular)
{
    // With an empty vault there can be no duplicate, so both the count and the final message come
    // without their second half.
    OpenVaultWith({});
    const QString csv = WriteCsv("one.csv", "name,url,username,password\nForum,https://forum.example.net,me,pw-1\n");
    ImportThroughMenu(csv, [&](TThemedDialog& shown) {
        EXPECT_EQ(AsCsvImport(shown).LayoutText()->Caption(), "Recognised: Chrome, Chromium or Edge");
        EXPECT_EQ(AsCsvImport(shown).CountText()->Caption(), "1 entry in the file");
        EXPECT_EQ(shown.PrimaryButton()->Caption(), "Import 1 entry");
        Expect("Delete the CSV file", [](TThemedDialog& message) {
            EXPECT_TRUE(Texts(message).join('\n').contains("1 entry was added"));
            Press(message);
        });
        Press(shown);
    });
    ASSERT_TRUE(AllDialogsCame());
    EXPECT_EQ(Message(), "1 entry imported");
}

TEST_F(CsvCommandsTest, AnUnknownLayoutIsMappedByHand)
{
    OpenVaultWith(OneEntry);
    // None of the header names is enough for a known layout. Library has no address, and must be
    // imported all the same.
    const QString csv = WriteCsv("notebook.csv", "Site,Login,Secret,Address\n"
                                                 "Forum,alex_w,pw-forum,forum.example.net\n"
                                                 "Library,C-20931,pw-library,\n");
    ImportThroughMenu(csv, [&](TThemedDialog& shown) {
        TCsvImportDialog& dialog = AsCsvImport(shown);
        EXPECT_EQ(dialog.LayoutText()->Caption(), "Layout not recognised");
        // Without a title column no row can be added, although the file itself was read.
        EXPECT_EQ(dialog.ToAdd(), 0);
        EXPECT_FALSE(shown.PrimaryButton()->isEnabled());
        TChoiceButton* title = dialog.ColumnPicker(TImportField::ifTitle);
        EXPECT_TRUE(title->isVisible());
        // "None" takes place 0, so the first column of the file is choice 1 and the fourth is
        // choice 4.
        EXPECT_EQ(title->Choices(), QStringList({"None", "Site", "Login", "Secret", "Address"}));
        EXPECT_EQ(title->Choice(), 0);

        // The keyboard: the first picker has the focus; Down steps to the first column.
        EXPECT_TRUE(QTest::qWaitFor([&] { return title->hasFocus(); }, 5000));
        QTest::keyClick(title, Qt::Key_Down);
        EXPECT_EQ(title->Choice(), 1);
        // The title column alone is enough to make both rows ready for import.
        EXPECT_EQ(dialog.ToAdd(), 2);
        EXPECT_EQ(shown.PrimaryButton()->Caption(), "Import 2 entries");

        // The menu of a picker, as a click opens it.
        TChoiceButton* password = dialog.ColumnPicker(TImportField::ifPassword);
        password->Click();
        ASSERT_NE(password->Menu(), nullptr);
        // "None" and four columns make five items. A failing ASSERT leaves only this lambda, not
        // the test.
        ASSERT_EQ(password->Menu()->actions().size(), 5);
        // Item 3 is "Secret", the third column, as "None" comes first.
        password->Menu()->actions()[3]->trigger();
        EXPECT_EQ(password->Choice(), 3);

        // SetColumn counts the file's columns from 0, without "None": 1 is "Login" and 3 is
        // "Address".
        dialog.SetColumn(TImportField::ifUsername, 1);
        dialog.SetColumn(TImportField::ifUrl, 3);
        // The preview follows each change of a column at once, and shows the address and user name
        // but not the password column.
        EXPECT_TRUE(Texts(shown).contains("alex_w"));
        EXPECT_TRUE(Texts(shown).contains("forum.example.net"));
        EXPECT_FALSE(ShowsAnyOf(shown, {"pw-"}));
        Expect("Delete the CSV file", [](TThemedDialog& message) { Press(message); });
        Press(shown);
    });
    ASSERT_TRUE(AllDialogsCame());
    EXPECT_EQ(Message(), "2 entries imported");
    const std::vector<TVaultEntry> onDisk = EntriesOnDisk(VaultFile());
    EXPECT_EQ(TitlesOf(onDisk), QStringList({"Forum", "Library", "Mail"}));
    const TVaultEntry* forum = FindTitle(onDisk, "Forum");
    ASSERT_NE(forum, nullptr);
    EXPECT_EQ(FromSecret(forum->Username), "alex_w");
    EXPECT_TRUE(forum->Password == "pw-forum");
    EXPECT_EQ(FromSecret(forum->Url), "forum.example.net");
}

TEST_F(CsvCommandsTest, AFileWithoutAHeaderRowNamesItsColumnsByNumber)
{
    OpenVaultWith({});
    const QString csv = WriteCsv("bare.csv", "Forum,alex_w,pw-forum\nLibrary,C-20931,pw-library\n");
    ImportThroughMenu(csv, [&](TThemedDialog& shown) {
        TCsvImportDialog& dialog = AsCsvImport(shown);
        TChoiceButton* password = dialog.ColumnPicker(TImportField::ifPassword);
        // Read as a header row at first: the first row's fields name the columns.
        EXPECT_EQ(password->Choices(), QStringList({"None", "Forum", "alex_w", "pw-forum"}));
        dialog.SetColumn(TImportField::ifTitle, 0);
        // Column 2 counted from 0 is the third one, which the picker reports as choice 3 further
        // down.
        dialog.SetColumn(TImportField::ifPassword, 2);
        // The first row is taken for the header, so only Library is left to add.
        EXPECT_EQ(dialog.ToAdd(), 1);

        // Switching the header off turns the first row into an entry, 1 becomes 2, and the columns
        // get numbers for names. The columns chosen before must survive the switch.
        dialog.HeaderSwitch()->Click();
        EXPECT_FALSE(dialog.HeaderSwitch()->Checked());
        EXPECT_EQ(password->Choices(), QStringList({"None", "Column 1", "Column 2", "Column 3"}));
        EXPECT_EQ(password->Choice(), 3);
        EXPECT_EQ(dialog.ToAdd(), 2);
        // Up to the switch the picker named its column after the first row, "pw-forum" included.
        // From here on no password may be left in its caption or in any label.
        EXPECT_FALSE(password->Caption().contains("pw-"));
        EXPECT_FALSE(ShowsAnyOf(shown, {"pw-"}));
        Expect("Delete the CSV file", [](TThemedDialog& message) { Press(message); });
        Press(shown);
    });
    ASSERT_TRUE(AllDialogsCame());
    EXPECT_EQ(TitlesOnDisk(), QStringList({"Forum", "Library"}));
}

TEST_F(CsvCommandsTest, AFileThatCannotBeReadShowsItsMessageAndChangesNothing)
{
    OpenVaultWith(OneEntry);
    // The whole file is compared at the end, so any write to the vault that alters a byte is
    // noticed, not only a changed entry.
    const QByteArray vaultBefore = ReadBytes(VaultFile());
    // The first file has the single byte E9 for an accented letter, which is not valid UTF-8; the
    // second opens a quote that is never closed.
    const struct {
        const char* Name;
        QByteArray Bytes;
    } cases[] = {
        {"latin1.csv", QByteArray("Title,Password\nCaf\xe9,pw-1\n")},
        {"unclosed.csv", QByteArray("Title,Password\n\"Mail,pw-1\n")},
    };
    for (const auto& failing : cases) {
        SCOPED_TRACE(failing.Name);
        const QString csv = WriteCsv(failing.Name, failing.Bytes);
        std::string expected;
        try {
            // Takes the expected message from the reader itself, so the test holds the dialog to
            // showing that message whatever its wording. If the reader did not throw, the text
            // would stay empty and the check below would stop the test.
            ReadCsvFile(csv.toStdString());
        } catch (const ECsvError& error) {
            expected = error.what();
        }
        ASSERT_FALSE(expected.empty());

        // Taken anew for each file: a failed import must leave the status strip as it was just
        // before.
        const QString summary = Message();
        ImportThroughMenu(csv, [&](TThemedDialog& shown) {
            TCsvImportDialog& dialog = AsCsvImport(shown);
            EXPECT_FALSE(dialog.FileRead());
            EXPECT_EQ(dialog.LayoutText()->Caption(), "This file cannot be imported");
            EXPECT_EQ(dialog.CountText()->Caption(), QString::fromStdString(expected));
            EXPECT_EQ(dialog.CountText()->ColorRole, prDanger);
            EXPECT_FALSE(shown.PrimaryButton()->isEnabled());
            EXPECT_FALSE(ShowsAnyOf(shown, {"pw-"}));
            shown.PrimaryButton()->Click();
            EXPECT_TRUE(shown.isVisible());
            // The key goes to the dialog itself, not to a button, and must close it without an
            // import.
            QTest::keyClick(&shown, Qt::Key_Escape);
            EXPECT_FALSE(shown.isVisible());
        });
        ASSERT_TRUE(AllDialogsCame());
        EXPECT_EQ(Message(), summary);
    }
    EXPECT_EQ(ReadBytes(VaultFile()), vaultBefore);
}

TEST_F(CsvCommandsTest, ChoosingAnotherFileInTheDialogReadsIt)
{
    OpenVaultWith({});
    const QString broken = WriteCsv("broken.csv", "Title\n\"open");
    const QString good = WriteCsv("good.csv", KeePassXcFile);
    ImportThroughMenu(broken, [&](TThemedDialog& shown) {
        TCsvImportDialog& dialog = AsCsvImport(shown);
        EXPECT_FALSE(dialog.FileRead());
        // Set only now, as the first choice was used up by opening the dialog with the broken
        // file.
        SetNextFileChoiceForTesting(good);
        dialog.ChooseButton()->Click();
        EXPECT_TRUE(dialog.FileRead());
        EXPECT_EQ(dialog.Layout(), TCsvLayout::clKeePassXC);
        // The vault is empty, so all three rows count, and nothing of the failed first file is
        // left over.
        EXPECT_EQ(shown.PrimaryButton()->Caption(), "Import 3 entries");
        Expect("Delete the CSV file", [&](TThemedDialog& message) {
            // The reminder must name the file that was imported, not the one the dialog was opened
            // with.
            EXPECT_TRUE(Texts(message).join('\n').contains(good));
            Press(message);
        });
        Press(shown);
    });
    ASSERT_TRUE(AllDialogsCame());
    EXPECT_EQ(TitlesOnDisk(), QStringList({"Mail", "Router", "Shop"}));
}

TEST_F(CsvCommandsTest, ExportWarnsWritesAPrivateFileAndImportsBackToTheSameEntries)
{
    // Each entry holds something that CSV can damage: quotes, a comma, a line break, empty fields,
    // or letters beyond ASCII. The dates have parts of a day, 46000.25 being six in the morning,
    // so that a lost time would show.
    const std::vector<TEntrySpec> entries = {
        {"Mail", "me@example.org", "pw-mail \"quoted\", with comma", "https://mail.example.org", "Work",
         "line one\nline two", 46000.25},
        {"Bank", "12345", "pw-bank", "", "", "", 45123.5},
        {"Caf\xc3\xa9", "\xc3\xa9l\xc3\xa8ve", "pw-\xe2\x82\xac", "cafe.example.fr", "Home & Food", "", 45500.125},
    };
    OpenVaultWith(entries);
    const QString csv = Home() + "/out/export.csv";
    // The export does not create folders, so this one has to exist first.
    QDir().mkpath(Home() + "/out");

    // Declining the warning writes nothing.
    Expect("Export passwords unencrypted?", [](TThemedDialog& confirm) { Cancel(confirm); });
    // No file choice is set for this round: the warning comes before the file dialog, and
    // declining it must end the command there.
    MenuAction(form->VaultCommands().SettingsMenu(), ExportItem)->trigger();
    ASSERT_TRUE(AllDialogsCame());
    EXPECT_FALSE(QFile::exists(csv));

    QString warning;
    Expect("Export passwords unencrypted?", [&](TThemedDialog& confirm) {
        warning = Texts(confirm).join('\n');
        EXPECT_EQ(confirm.PrimaryButton()->Kind(), bkDanger);
        Press(confirm);
    });
    // Has to be set before the item is triggered, since the file is asked for as soon as the
    // warning is accepted.
    SetNextFileChoiceForTesting(csv);
    MenuAction(form->VaultCommands().SettingsMenu(), ExportItem)->trigger();
    ASSERT_TRUE(AllDialogsCame());
    EXPECT_TRUE(warning.contains("every password unencrypted"));
    // What the program asked of the file dialog: a dialog for saving that warns before overwriting
    // and adds "csv" to a name typed without it.
    const TFileRequest& request = LastFileRequestForTesting();
    EXPECT_TRUE(request.Save);
    EXPECT_TRUE(request.AskOverwrite);
    EXPECT_EQ(request.DefaultSuffix, "csv");
    EXPECT_TRUE(request.ProposedName.endsWith(".csv"));
    EXPECT_EQ(Message(), "3 entries exported to export.csv");
    struct stat status {};
    ASSERT_EQ(stat(QFile::encodeName(csv).constData(), &status), 0);
    // The mask keeps the permission bits and drops the file type. 0600 lets only the owner read
    // and write the file, which holds the passwords in plain text.
    EXPECT_EQ(status.st_mode & 0777, 0600u);

    // Into the same vault: every entry is already there.
    ImportThroughMenu(csv, [](TThemedDialog& shown) {
        // All three are recognised as duplicates only if each field compared comes back from the
        // file unchanged.
        EXPECT_EQ(AsCsvImport(shown).Skipped(), 3);
        EXPECT_EQ(AsCsvImport(shown).ToAdd(), 0);
        Cancel(shown);
    });
    ASSERT_TRUE(AllDialogsCame());

    // Into a new, empty vault: the same entries.
    form.reset();
    OpenVaultWith({});
    ImportThroughMenu(csv, [this](TThemedDialog& shown) {
        // The export is written in a layout that the import knows, so no column has to be mapped
        // by hand.
        EXPECT_EQ(AsCsvImport(shown).LayoutText()->Caption(), "Recognised: KeePassXC");
        Expect("Delete the CSV file", [](TThemedDialog& message) { Press(message); });
        Press(shown);
    });
    ASSERT_TRUE(AllDialogsCame());
    EXPECT_EQ(Message(), "3 entries imported");
    const std::vector<TVaultEntry> imported = EntriesOnDisk(VaultFile());
    // Checked before the loop, which looks up each expected title but would not notice an extra
    // entry.
    ASSERT_EQ(imported.size(), entries.size());
    for (const TEntrySpec& spec : entries) {
        SCOPED_TRACE(spec.Title);
        const TVaultEntry* entry = FindTitle(imported, spec.Title);
        ASSERT_NE(entry, nullptr);
        EXPECT_TRUE(entry->Username == spec.Username);
        EXPECT_TRUE(entry->Password == spec.Password);
        EXPECT_TRUE(entry->Url == spec.Url);
        EXPECT_TRUE(entry->Category == spec.Category);
        EXPECT_TRUE(entry->Notes == spec.Notes);
        // To the millisecond, the precision of the file's dates.
        EXPECT_NEAR(entry->Modified, spec.Modified, 1.0 / 86400000.0);
    }
}

TEST_F(CsvCommandsTest, AnExportThatCannotBeWrittenIsReportedAndLeavesNoFile)
{
    OpenVaultWith(OneEntry);
    const QString summary = Message();
    // The folder is missing, so the file cannot be created; the file choice itself goes through as
    // usual.
    const QString csv = Home() + "/no such folder/export.csv";
    QString failure;
    Expect("Export passwords unencrypted?", [](TThemedDialog& confirm) { Press(confirm); });
    // Both dialogs are announced before the command starts: the warning is accepted first, and the
    // failure message follows from the attempt to write.
    Expect("Export failed", [&](TThemedDialog& message) {
        failure = Texts(message).join('\n');
        Press(message);
    });
    SetNextFileChoiceForTesting(csv);
    MenuAction(form->VaultCommands().SettingsMenu(), ExportItem)->trigger();
    ASSERT_TRUE(AllDialogsCame());
    EXPECT_FALSE(failure.isEmpty());
    EXPECT_FALSE(QFile::exists(csv));
    // The strip still shows the text from before the command, so no success is announced for an
    // export that failed.
    EXPECT_EQ(Message(), summary);
}

}  // namespace
