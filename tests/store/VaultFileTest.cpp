// The vault file: header checks, authentication, unlocking, the fixed format and file errors.
#include "FirstFormatReader.h"
#include "StoreTestSupport.h"

#include <cstring>
#include <vector>

namespace {

constexpr const char* TooShort = "This file is not a Keyhollow file (too short).";
constexpr const char* NotKeyhollow = "This file is not a Keyhollow file.";
constexpr const char* Corrupted = "The vault header is corrupted.";
// The tag check cannot tell a wrong password from altered bytes, so one message covers both. The
// tests compare these four texts whole, so rewording a message in the store means changing it here
// too.
constexpr const char* WrongPassword = "Wrong master password, or the vault file has been modified or damaged.";

TBytes ToBytes(const std::string& text)
{
    return TBytes(text.begin(), text.end());
}

std::string ToText(const TBytes& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// A saved vault with two entries, kept open to supply its keys.
struct TSavedVault {
    // Members are initialized in declaration order, and the initializer of File calls Folder.File,
    // so Folder has to stay above File.
    TTempFolder Folder;
    std::string File = Folder.File("vault.khw");
    TVault Vault;

    TSavedVault()
    {
        CreateTestVault(Vault, File, "correct horse");
        Vault.AddEntry(MakeEntry("Mail", "me@example.com", "pa55word", "https://mail.example"));
        Vault.AddEntry(MakeEntry("Bank", "anna", "0000"));
        // CreateTestVault has already written a vault without entries. This second save puts the
        // two entries into the file that Image() returns.
        Vault.Save();
    }
    // Reads the file anew on each call, so it returns whatever was last written there. Tests that
    // overwrite File take their good image first and derive the altered ones from that copy.
    TBytes Image() const { return ToBytes(ReadFileText(File)); }
};

// Header checks and unlocking of an image with the saved vault's keys; "" when it opens.
std::string UnlockMessage(const TSavedVault& saved, TBytes image)
{
    // The image is taken by value because UnlockImage changes it, so a caller can pass the same
    // good image again and again. The keys are handed over instead of being derived from a
    // password, which keeps the loops over every length and every bit affordable.
    TVault target;
    try {
        CheckVaultHeader(image);
        target.UnlockImage(image, saved.Vault.EncKey(), saved.Vault.MacKey());
    } catch (const EVaultError& error) {
        return error.what();
    }
    // Reached only when nothing was thrown. An image that is refused returns through the handler
    // above, so this function says nothing about what is left in it.
    EXPECT_TRUE(image.empty()) << "the decrypted image is wiped";
    return "";
}

TEST(VaultFile, NewVaultIsTheEmptyDocumentSealed)
{
    TTempFolder folder;
    const std::string file = folder.File("new.khw");
    TVault vault;
    CreateTestVault(vault, file, "pw");
    EXPECT_TRUE(vault.IsOpen());
    EXPECT_EQ(vault.Iterations(), TestIterations);
    EXPECT_EQ(vault.Salt().size(), 16u);
    EXPECT_EQ(vault.EncKey().size(), 32u);
    EXPECT_EQ(vault.MacKey().size(), 32u);
    EXPECT_NE(BytesToHex(vault.EncKey()), BytesToHex(vault.MacKey()));

    const TBytes image = ToBytes(ReadFileText(file));
    const std::string emptyDocument = R"({"format":1,"entries":[]})";
    // The fixed part is 4 bytes magic, 1 version, 4 iteration count, 16 salt, 16 IV and 32 tag,
    // which makes 73. The empty document has 25 characters and is stored without padding, so the
    // file has 98 bytes.
    ASSERT_EQ(image.size(), 73 + emptyDocument.size());
    EXPECT_EQ(ToText(TBytes(image.begin(), image.begin() + 5)), "KHWF\x01");
    EXPECT_EQ(BytesToHex(std::span(image).subspan(5, 4)), "10270000");  // 10000 little-endian
    EXPECT_EQ(BytesToHex(std::span(image).subspan(9, 16)), BytesToHex(vault.Salt()));

    // Decrypt by hand: the content is the empty document, the tag covers everything before it.
    TBytes content(image.begin() + 41, image.end() - 32);
    // CTR mode uses the same operation to encrypt and to decrypt, and it works here in place on
    // the copy. The IV stands at offset 25, right after the salt, and the ciphertext begins at 41.
    AES256CTR(vault.EncKey(), std::span(image).subspan(25, 16), content);
    EXPECT_EQ(ToText(content), emptyDocument);
    const TSHA256Digest tag = HMACSHA256(vault.MacKey(), std::span(image).first(image.size() - 32));
    EXPECT_EQ(BytesToHex(tag), BytesToHex(std::span(image).last(32)));

    TVault reopened;
    reopened.Open(file, "pw");
    EXPECT_TRUE(reopened.IsOpen());
    EXPECT_EQ(reopened.Count(), 0);
    EXPECT_EQ(reopened.FileName(), file);
    EXPECT_EQ(BytesToHex(reopened.Salt()), BytesToHex(vault.Salt()));
    // The reopened vault got its keys from the password and the salt and count in the file. An
    // equal MAC key shows that this derivation repeats the one made at creation.
    EXPECT_EQ(BytesToHex(reopened.MacKey()), BytesToHex(vault.MacKey()));
}

TEST(VaultFile, OpenLoadsEntriesAndKeepsTheFilesIterationCount)
{
    TSavedVault saved;
    TVault vault;
    // The value differs from TestIterations on purpose: had Open or Save taken it up, the count
    // checked below, or the bytes in the file, would show 20000.
    vault.SetNewKeyIterations(20000);  // used only for new keys, never by Open or Save
    vault.Open(saved.File, "correct horse");
    EXPECT_EQ(Titles(vault), "Mail|Bank");
    EXPECT_EQ(Text(vault.Entries(0).Password), "pa55word");
    EXPECT_EQ(vault.Iterations(), TestIterations);
    vault.Save();
    // Two hex digits stand for one byte, so the count at byte offset 5 starts at character 10 and
    // its four bytes take 8 characters.
    EXPECT_EQ(BytesToHex(saved.Image()).substr(10, 8), "10270000");
}

// A vault of several megabytes: its text is given back page by page while it is read. It opens
// with every entry as saved, a fault near its end still reads as unreadable, and afterwards the
// secure memory holds nothing more of it.
TEST(VaultFile, ALargeVaultOpensWholeAndLeavesNothingBehind)
{
    TTempFolder folder;
    const std::string file = folder.File("large.khw");
    TVault saved;
    CreateTestVault(saved, file, "pw");
    const std::string notes(400, 'n');
    // The notes alone give 12000 times 400, or 4800000 bytes. Titles, names, addresses and key
    // names push the document past the 5242880 bytes asserted below. The quotes and line breaks
    // make the reader undo escapes, and every third entry has an empty category.
    for (int i = 0; i < 12000; ++i) {
        const std::string n = std::to_string(i);
        saved.AddEntry(MakeEntry("Title " + n, "user" + n, "pass \"" + n + "\"", "https://" + n + ".example",
                                 i % 3 == 0 ? "" : "Work", notes + "\n\u00e9" + n));
    }
    saved.Save();
    const TSecretString document = saved.ContentToJson();
    ASSERT_GT(document.size(), std::size_t{5} << 20);

    // Taken while saved and document are alive. Both live on to the end of the test, so whatever
    // they hold is in each measurement and cancels out. The inner scopes destroy the opened vaults
    // before the next measurement.
    const std::size_t before = SecureMemoryInUse();
    {
        TVault opened;
        opened.Open(file, "pw");
        EXPECT_EQ(opened.Count(), 12000);
        EXPECT_TRUE(opened.ContentToJson() == document);
    }
    EXPECT_EQ(SecureMemoryInUse(), before);

    std::string broken(document);
    // JSON does not allow this character unescaped. Placed 100 bytes before the end, it is met
    // only after nearly the whole text has been read, when thousands of entries have already been
    // parsed.
    broken.replace(broken.size() - 100, 1, "\x01");  // a raw control character
    // The damaged text is sealed again with the keys of the saved vault, so its tag is right. The
    // failure below therefore comes from reading the content and not from authentication.
    TBytes image = SealImage(saved, TestIterations, broken);
    {
        TVault target;
        EXPECT_EQ(MessageOf<EVaultError>([&] { target.UnlockImage(image, saved.EncKey(), saved.MacKey()); }),
                  "The vault content could not be read.");
        EXPECT_EQ(target.Count(), 0);
    }
    // The image is emptied on this failing path too, not only when the content could be read.
    EXPECT_TRUE(image.empty());
    EXPECT_EQ(SecureMemoryInUse(), before);
}

TEST(VaultFile, HeaderChecksComeFirstAndInOrder)
{
    TSavedVault saved;
    const TBytes good = saved.Image();
    // Returns a copy of the good image with some bytes overwritten from the offset on. The copy
    // does not grow, so offset plus the number of bytes must stay within the image.
    const auto with = [&](std::size_t offset, std::vector<std::uint8_t> bytes) {
        TBytes image = good;
        std::copy(bytes.begin(), bytes.end(), image.begin() + static_cast<std::ptrdiff_t>(offset));
        return image;
    };
    const auto withIterations = [&](std::uint32_t n) {
        // Splits the count into little-endian bytes at offset 5. For 9999, which is 0x270F, the
        // bytes are 0F 27 00 00.
        return with(5, {static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8),
                        static_cast<std::uint8_t>(n >> 16), static_cast<std::uint8_t>(n >> 24)});
    };
    struct TCase {
        TBytes Image;
        std::string Message;
    };
    // The order under test is length, magic, version, iteration range, then tag. Several images
    // break two rules at once, and the expected message shows which check comes first. The range
    // runs from 10000 to 50000000 with both ends included, so 9999 and 50000001 are the nearest
    // refused values.
    std::vector<TCase> cases = {
        {TBytes(), TooShort},
        {TBytes(72, 0), TooShort},  // too short wins over a wrong magic
        {TBytes(good.begin(), good.begin() + 72), TooShort},
        {with(0, {'k'}), NotKeyhollow},
        {with(3, {'X'}), NotKeyhollow},
        {with(0, {'K', 'H', 'W', 'F', 2, 0, 0, 0, 0}), "Unsupported vault format version 2."},  // version before range
        {with(4, {0}), "Unsupported vault format version 0."},
        {with(4, {255}), "Unsupported vault format version 255."},
        {with(0, {'P', 'K', 3, 4, 200}), NotKeyhollow},  // magic before version
        {withIterations(9999), Corrupted},
        {withIterations(50000001), Corrupted},
        {withIterations(0), Corrupted},
        {withIterations(0xFFFFFFFF), Corrupted},
        {withIterations(10001), WrongPassword},  // in range: the tag check finds the change
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(UnlockMessage(saved, c.Image), c.Message) << BytesToHex(c.Image).substr(0, 20);
    }
    // The bounds themselves are accepted.
    EXPECT_EQ(CheckVaultHeader(withIterations(10000)).Iterations, 10000u);
    EXPECT_EQ(CheckVaultHeader(withIterations(50000000)).Iterations, 50000000u);

    // Through Open the header checks answer before any key derivation: a header announcing
    // 50000000 iterations with a wrong version byte fails at once.
    TBytes slow = with(4, {7});
    // Copies only the four count bytes into the image that already has version 7. The temporary
    // image lives until the end of the statement, so the iterator into it stays valid during the
    // copy.
    std::copy_n(withIterations(50000000).begin() + 5, 4, slow.begin() + 5);
    WriteFileText(saved.File, ToText(slow));
    TVault vault;
    EXPECT_EQ(MessageOf<EVaultError>([&] { vault.Open(saved.File, "correct horse"); }),
              "Unsupported vault format version 7.");
    ExpectClosedAndKeyless(vault);
}

TEST(VaultFile, EveryTruncationGivesItsMessage)
{
    TSavedVault saved;
    const TBytes good = saved.Image();
    // An image of 72 bytes cannot hold the header and the tag. One of 73 can, with no ciphertext
    // between them, so it passes the length check and fails at the tag. The complete image is left
    // out of the loop and must open.
    for (std::size_t length = 0; length < good.size(); ++length) {
        const TBytes truncated(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(length));
        EXPECT_EQ(UnlockMessage(saved, truncated), length < 73 ? TooShort : WrongPassword) << length;
    }
    EXPECT_EQ(UnlockMessage(saved, good), "");
}

TEST(VaultFile, EveryBitFlipIsCaught)
{
    TSavedVault saved;
    const TBytes good = saved.Image();
    for (std::size_t offset = 0; offset < good.size(); ++offset) {
        for (int bit = 0; bit < 8; ++bit) {
            TBytes image = good;
            image[offset] ^= static_cast<std::uint8_t>(1u << bit);
            const std::string message = UnlockMessage(saved, image);
            // A flip in the magic is reported before anything else is looked at. From offset 9 on,
            // no header check applies and only the tag can find the change.
            if (offset < 4) {
                EXPECT_EQ(message, NotKeyhollow);
            } else if (offset == 4) {
                // The good version is 1, so flipping bit 0 gives version 0, bit 1 gives 3 and bit
                // 7 gives 129. None of them is 1, so every flip here is refused by the version
                // check.
                EXPECT_EQ(message, "Unsupported vault format version " + std::to_string(1u ^ (1u << bit)) + ".");
            } else if (offset < 9) {
                // Works out the count that the flip produces. At offset 5, bit 0 turns 10000 into
                // 10001, which is in range and left for the tag to catch, while bit 4 gives 9984,
                // which is below the range. At offset 8, bit 2 adds 67108864 and goes above it.
                const std::uint32_t n = CheckVaultHeader(good).Iterations ^ (1u << (8 * (offset - 5) + bit));
                EXPECT_EQ(message, n >= 10000 && n <= 50000000 ? WrongPassword : Corrupted) << offset << ":" << bit;
            } else {
                EXPECT_EQ(message, WrongPassword) << offset << ":" << bit;
            }
        }
    }
}

TEST(VaultFile, FlipsInEveryFieldFailAuthenticationThroughOpen)
{
    TSavedVault saved;
    const TBytes good = saved.Image();
    const std::size_t ciphertextEnd = good.size() - 32;
    // iterations (10000 -> 10001), salt, IV, first and last ciphertext byte, tag
    for (std::size_t offset : {std::size_t{5}, std::size_t{9}, std::size_t{24}, std::size_t{25}, std::size_t{40},
                               std::size_t{41}, ciphertextEnd - 1, ciphertextEnd, good.size() - 1}) {
        TBytes image = good;
        image[offset] ^= 0x01;
        WriteFileText(saved.File, ToText(image));
        TVault vault;
        // Open derives the keys from the password each time, so only the edges of the fields are
        // tried here. A changed count or salt also leads to different keys. The exception type
        // matters: header and content errors are vault errors too, but must not be taken for a
        // failed authentication.
        EXPECT_THROW(vault.Open(saved.File, "correct horse"), EVaultAuthError) << offset;
        ExpectClosedAndKeyless(vault);
    }
}

TEST(VaultFile, WrongPasswordLeavesTheVaultClosedWithTheOldFileName)
{
    TSavedVault saved;
    TTempFolder other;
    TVault vault;
    CreateTestVault(vault, other.File("first.khw"), "first");
    vault.AddEntry(MakeEntry("kept?"));

    try {
        // The password differs from the right one only in its first letter. The vault was open on
        // another file with an unsaved entry, and the failed attempt closes it: neither the old
        // entries nor the old keys remain, only the old file name.
        vault.Open(saved.File, "Correct horse");
        FAIL() << "a wrong password opened the vault";
    } catch (const EVaultAuthError& error) {
        EXPECT_STREQ(error.what(), WrongPassword);
    }
    ExpectClosedAndKeyless(vault);
    EXPECT_EQ(vault.FileName(), other.File("first.khw"));
}

TEST(VaultFile, ContentErrorsAfterTheTagLeaveTheVaultClosed)
{
    TSavedVault saved;
    // Each content is sealed with a valid tag, so the reader alone decides. Text that is not
    // complete JSON "could not be read"; well-formed JSON with an array at the top instead of an
    // object "is not valid". The last case has no "format" key and still opens.
    const struct {
        const char* Content;
        const char* Message;
    } cases[] = {
        {"", "The vault content could not be read."},
        {"{\"entries\":[", "The vault content could not be read."},
        {"[{\"title\":\"x\"}]", "The vault content is not valid."},
        {"{\"entries\":[{\"title\":\"sealed by hand\"}]}", ""},
    };
    for (const auto& c : cases) {
        WriteFileText(saved.File, ToText(SealImage(saved.Vault, TestIterations, c.Content)));
        TVault vault;
        EXPECT_EQ(MessageOf<EVaultError>([&] { vault.Open(saved.File, "correct horse"); }), c.Message);
        if (*c.Message != '\0') {
            ExpectClosedAndKeyless(vault);
        } else {
            EXPECT_EQ(Titles(vault), "sealed by hand");
        }
    }
}

TEST(VaultFile, TwoSavesDifferOnlyFromTheIVOn)
{
    TSavedVault saved;
    const TBytes first = saved.Image();
    saved.Vault.Save();
    const TBytes second = saved.Image();
    ASSERT_EQ(first.size(), second.size());
    // The first 25 bytes end with the salt. Saving keeps salt and keys, so a new IV is needed for
    // each save: in CTR mode the same key and IV would give the same key stream twice. No entry
    // changes in between, so the different ciphertext comes from the IV.
    EXPECT_EQ(BytesToHex(std::span(first).first(25)), BytesToHex(std::span(second).first(25)));
    EXPECT_NE(BytesToHex(std::span(first).subspan(25, 16)), BytesToHex(std::span(second).subspan(25, 16)));
    EXPECT_NE(BytesToHex(std::span(first).subspan(41, first.size() - 73)),
              BytesToHex(std::span(second).subspan(41, second.size() - 73)));
    EXPECT_NE(BytesToHex(std::span(first).last(32)), BytesToHex(std::span(second).last(32)));
}

TEST(VaultFile, PasswordsAreTheirExactUtf8Bytes)
{
    TTempFolder folder;
    const std::string file = folder.File("v.khw");
    const std::string composed = "caf\xC3\xA9 ";     // é as one code point, trailing space kept
    const std::string decomposed = "cafe\xCC\x81 ";  // e + combining acute accent
    TVault vault;
    CreateTestVault(vault, file, composed);

    TVault other;
    // The passwords may look alike on screen, but they are neither normalized nor trimmed, so
    // other bytes mean other keys. The same object then opens with the exact bytes, which shows
    // that failed attempts do not stand in the way of a later one.
    EXPECT_THROW(other.Open(file, decomposed), EVaultAuthError);
    EXPECT_THROW(other.Open(file, "caf\xC3\xA9"), EVaultAuthError);
    other.Open(file, composed);
    EXPECT_TRUE(other.IsOpen());
}

TEST(VaultFile, FileErrorsNameThePathAndTheReason)
{
    TTempFolder folder;
    const std::string missing = folder.File("missing.khw");
    TVault vault;
    try {
        vault.Open(missing, "pw");
        FAIL() << "opened a missing file";
    } catch (const EVaultError&) {
        // Handlers are tried in order, so this one comes first to catch a file error that had
        // become a kind of EVaultError. Behind the EFileError handler it could miss that.
        FAIL() << "a file error must not look like a vault error";
    } catch (const EFileError& error) {
        EXPECT_EQ(std::string(error.what()), "Could not open the file " + missing + ": No such file or directory");
        EXPECT_EQ(error.Path(), missing);
        EXPECT_EQ(error.ErrorNumber(), ENOENT);
    }
    ExpectClosedAndKeyless(vault);
}

// The checked-in fixture was written once by DISABLED_WriteFixture below (10000 iterations).
// Any change of the format, the labels, the key derivation or the codec makes it fail to open
// or to read back its fields.
constexpr const char* FixturePassword = "fixture P\xC3\xA4sswort";

// Used both to write the fixture and to state what it must contain. A change here without writing
// the fixture file again makes the comparison with the checked-in file fail.
void FillFixtureVault(TVault& vault)
{
    auto bank = MakeEntry("Bank", "anna@example.com", "Tr0ub4dor&3-horse!", "https://bank.example/login", "Money",
                          "PIN in the safe\nsecond line");
    bank->Icon = "bank";
    bank->Color = "#2f80ed";
    bank->Modified = 45678.5;
    vault.AddEntry(std::move(bank));
    // The literal is split because a hex escape takes in every hex digit that follows. Unsplit,
    // the "e" after \x9F would become part of the escape.
    auto greeting = MakeEntry("Gr\xC3\xBC\xC3\x9F"
                              "e \xE2\x9C\x93",
                              "", "p\xC3\xA4ssw\xC3\xB6rd", "", " Work ", "quote \" backslash \\ tab\t slash /");
    vault.AddEntry(std::move(greeting));
    auto wifi = MakeEntry("Wi-Fi", "guest", "12345678901234567890", "", "Home", "");
    wifi->Icon = "wifi";
    wifi->Modified = 46000.123456789012;
    vault.AddEntry(std::move(wifi));
}

std::string FixtureFile()
{
    return std::string(KEYHOLLOW_STORE_FIXTURES) + "/fixture-v1.khw";
}

TEST(VaultFile, DISABLED_WriteFixture)
{
    TVault vault;
    CreateTestVault(vault, FixtureFile(), FixturePassword);
    FillFixtureVault(vault);
    vault.Save();
    // The first save, inside CreateTestVault, wrote an empty vault, and the second one kept it as
    // the previous version. Removing that leaves only the fixture itself in the folder.
    std::filesystem::remove(FixtureFile() + ".bak");
}

TEST(VaultFile, CheckedInFixtureOpensWithEveryField)
{
    TTempFolder folder;
    const std::string copy = folder.File("fixture.khw");
    // The vault is opened from a copy, so nothing the store does beside its file can touch the
    // checked-in one.
    std::filesystem::copy_file(FixtureFile(), copy);
    const TBytes image = ToBytes(ReadFileText(copy));
    ASSERT_EQ(image.size(), 660u);

    TVault vault;
    vault.Open(copy, FixturePassword);
    EXPECT_EQ(vault.Iterations(), 10000u);
    EXPECT_EQ(BytesToHex(vault.Salt()), BytesToHex(std::span(image).subspan(9, 16)));

    // Never opened or saved; it only holds the expected entries in memory.
    TVault expected;
    FillFixtureVault(expected);
    ASSERT_EQ(vault.Count(), expected.Count());
    for (std::int32_t i = 0; i < expected.Count(); ++i) {
        const TVaultEntry& a = vault.Entries(i);
        const TVaultEntry& b = expected.Entries(i);
        EXPECT_EQ(Text(a.Title), Text(b.Title));
        EXPECT_EQ(Text(a.Username), Text(b.Username));
        // EXPECT_TRUE reports only that the comparison failed, where EXPECT_EQ would print both
        // passwords.
        EXPECT_TRUE(a.Password == b.Password) << i;
        EXPECT_EQ(Text(a.Url), Text(b.Url));
        EXPECT_EQ(Text(a.Category), Text(b.Category));
        EXPECT_EQ(Text(a.Notes), Text(b.Notes));
        EXPECT_EQ(Text(a.Icon), Text(b.Icon));
        EXPECT_EQ(Text(a.Color), Text(b.Color));
    }
    // Modified is checked apart from the loop because the third entry was given more digits than
    // the file keeps, so it would not equal the value in expected. The second entry was given no
    // time and reads back as 0.
    EXPECT_EQ(vault.Entries(0).Modified, 45678.5);
    EXPECT_EQ(vault.Entries(1).Modified, 0.0);
    EXPECT_EQ(vault.Entries(2).Modified, 46000.1234567890);  // 15 significant digits were stored

    // The labels are part of the format: keys derived here must match the ones the file needs.
    TBytes encKey;
    TBytes macKey;
    DeriveKeys(FixturePassword, vault.Salt(), 10000, encKey, macKey);
    // Repeats the derivation from its parts: PBKDF2 yields a 32-byte master key, and an HMAC of
    // each label under it yields the two keys. Changing a label, the count or the order of the
    // steps would lock users out of existing files.
    const TBytes masterKey = PBKDF2SHA256(StringToBytes(FixturePassword), vault.Salt(), 10000, 32);
    EXPECT_EQ(BytesToHex(encKey), BytesToHex(HMACSHA256(masterKey, StringToBytes("Keyhollow enc key v1"))));
    EXPECT_EQ(BytesToHex(macKey), BytesToHex(HMACSHA256(masterKey, StringToBytes("Keyhollow mac key v1"))));
}

TEST(VaultFile, RealIterationCountForNewVaults)
{
    TTempFolder folder;
    const std::string file = folder.File("real.khw");
    TVault vault;  // no seam: the program's own count
    vault.CreateNew(file, "slow but real");
    EXPECT_EQ(vault.Iterations(), DefaultIterations);
    // 600000 is 0x000927C0, so its little-endian bytes are C0 27 09 00. The literals here and
    // below pin the number itself, so changing DefaultIterations fails this test even though the
    // comparison with the constant would still hold.
    EXPECT_EQ(BytesToHex(StringToBytes(ReadFileText(file))).substr(10, 8), "c0270900");  // 600000 LE

    TVault reopened;
    reopened.Open(file, "slow but real");
    EXPECT_EQ(reopened.Iterations(), 600000u);
    EXPECT_TRUE(reopened.CheckPassword("slow but real"));
}

}  // namespace

namespace {

// A vault whose entries use the keys added after the first format, in every combination.
void FillNewKeysVault(TVault& vault)
{
    auto bank = MakeEntry("Bank", "anna@example.com", "Tr0ub4dor&3-horse!", "https://bank.example/login", "Money",
                          "PIN in the safe\nsecond line");
    bank->Icon = "bank";
    bank->Color = "#2f80ed";
    bank->Modified = 45678.5;
    // The first old password has quotes, a backslash and a non-ASCII letter, so the history goes
    // through the same escaping as the other texts.
    bank->History = {{"previous \"password\" with \\ and \xC3\xA4", 45678.25}, {"first", 45000}};
    bank->Otp = "otpauth://totp/Bank:anna?secret=JBFHX9CSUMMI2IFV&issuer=Bank&algorithm=SHA256&digits=8";
    vault.AddEntry(std::move(bank));
    auto otpOnly = MakeEntry("Mail", "me", "pw", "", "", "");
    otpOnly->Otp = "otpauth://totp/Mail?secret=GEZDGNBVGY3TQOJQ";
    vault.AddEntry(std::move(otpOnly));
    auto historyOnly = MakeEntry("Wi-Fi", "", "12345678901234567890", "", "Home", "");
    historyOnly->Modified = 46000.123456789012;
    historyOnly->History = {{"password", 45999.5}};
    vault.AddEntry(std::move(historyOnly));
    vault.AddEntry(MakeEntry("Plain", "u", "p"));
}

// A reader that knows only the first format's keys opens a file written with the newer keys and
// reads every entry intact: the file is decrypted here by the format's layout, and the document is
// read by FirstFormat::ReadEntries, not by the store's reader.
TEST(VaultFile, ReaderOfTheFirstFormatReadsEveryEntryOfAVaultWithNewerKeys)
{
    TTempFolder folder;
    const std::string file = folder.File("newer.khw");
    TVault vault;
    CreateTestVault(vault, file, "pw");
    FillNewKeysVault(vault);
    vault.AddEntry(MakeEntry("Deleted", "u", "p"));
    // The entry just added is the last one, so its index is Count() - 1. After the deletion the
    // four entries of FillNewKeysVault remain, and the record of the deleted one must not appear
    // among the entries read below.
    vault.DeleteEntry(&vault.Entries(vault.Count() - 1));  // a deletion record after "entries"
    vault.Save();

    const TBytes image = ToBytes(ReadFileText(file));
    ASSERT_GT(image.size(), 73u);
    EXPECT_EQ(image[4], 1) << "the file version stays 1";
    const TSHA256Digest tag = HMACSHA256(vault.MacKey(), std::span(image).first(image.size() - 32));
    ASSERT_EQ(BytesToHex(tag), BytesToHex(std::span(image).last(32)));
    TBytes content(image.begin() + 41, image.end() - 32);
    AES256CTR(vault.EncKey(), std::span(image).subspan(25, 16), content);
    const std::string document = ToText(content);
    EXPECT_TRUE(document.starts_with(R"({"format":1,"entries":[)")) << "\"format\" stays 1";
    // Makes sure that the newer keys really are in the document. Without them the old reader would
    // have nothing unknown to skip, and the test would prove nothing.
    EXPECT_NE(document.find(R"(,"id":")"), std::string::npos);
    EXPECT_NE(document.find(R"(],"deleted":[{"id":")"), std::string::npos);

    std::vector<FirstFormat::TEntry> entries;
    // The vector is declared outside because the macro puts its statement in a scope of its own.
    ASSERT_NO_THROW(entries = FirstFormat::ReadEntries(document));
    ASSERT_EQ(static_cast<std::int32_t>(entries.size()), vault.Count());
    for (std::int32_t i = 0; i < vault.Count(); ++i) {
        const TVaultEntry& written = vault.Entries(i);
        const FirstFormat::TEntry& read = entries[static_cast<std::size_t>(i)];
        EXPECT_EQ(read.Title, Text(written.Title));
        EXPECT_EQ(read.Username, Text(written.Username));
        EXPECT_TRUE(read.Password == Text(written.Password)) << i;
        EXPECT_EQ(read.Url, Text(written.Url));
        EXPECT_EQ(read.Category, Text(written.Category));
        EXPECT_EQ(read.Notes, Text(written.Notes));
        EXPECT_EQ(read.Icon, Text(written.Icon));
        EXPECT_EQ(read.Color, Text(written.Color));
        // The file keeps 15 significant digits, so 46000.123456789012 comes back as
        // 46000.1234567890. That is less than two steps between neighbouring doubles of this size,
        // within the four that EXPECT_DOUBLE_EQ allows; an exact comparison would fail.
        EXPECT_DOUBLE_EQ(read.Modified, written.Modified);
    }
}

// The first-format reader is itself checked: it reads the checked-in first-format fixture the way
// the store does, so that a wrong reader cannot make the test above pass.
TEST(VaultFile, ReaderOfTheFirstFormatAgreesWithTheStoreOnTheFixture)
{
    TVault vault;
    FillFixtureVault(vault);
    // The document is made in memory by ContentToJson from the fixture's entries, so no file or
    // key is involved. The notes with a quote, a backslash, a tab and a line break check how the
    // reader undoes escapes.
    const std::vector<FirstFormat::TEntry> entries = FirstFormat::ReadEntries(Text(vault.ContentToJson()));
    ASSERT_EQ(static_cast<std::int32_t>(entries.size()), vault.Count());
    for (std::int32_t i = 0; i < vault.Count(); ++i) {
        EXPECT_EQ(entries[static_cast<std::size_t>(i)].Notes, Text(vault.Entries(i).Notes));
        EXPECT_EQ(entries[static_cast<std::size_t>(i)].Title, Text(vault.Entries(i).Title));
    }
    // A comma before the closing brace is not valid JSON. The reader has to refuse it, or its
    // success on the newer file would mean little.
    EXPECT_THROW(FirstFormat::ReadEntries(R"({"entries":[{"title":"x",}]})"), std::runtime_error);
}

// A second checked-in file with the newer keys, written once by DISABLED_WriteNewKeysFixture: any
// later change that stops reading them (or moves them) makes it fail.
std::string NewKeysFixtureFile()
{
    return std::string(KEYHOLLOW_STORE_FIXTURES) + "/fixture-v1-history-otp.khw";
}

TEST(VaultFile, DISABLED_WriteNewKeysFixture)
{
    TVault vault;
    CreateTestVault(vault, NewKeysFixtureFile(), FixturePassword);
    FillNewKeysVault(vault);
    vault.Save();
    std::filesystem::remove(NewKeysFixtureFile() + ".bak");
}

TEST(VaultFile, CheckedInFixtureWithHistoryAndOtpOpens)
{
    TTempFolder folder;
    const std::string copy = folder.File("fixture.khw");
    std::filesystem::copy_file(NewKeysFixtureFile(), copy);
    TVault vault;
    vault.Open(copy, FixturePassword);

    TVault expected;
    FillNewKeysVault(expected);
    ASSERT_EQ(vault.Count(), expected.Count());
    for (std::int32_t i = 0; i < expected.Count(); ++i) {
        const TVaultEntry& a = vault.Entries(i);
        const TVaultEntry& b = expected.Entries(i);
        EXPECT_EQ(Text(a.Title), Text(b.Title));
        EXPECT_TRUE(a.Password == b.Password) << i;
        EXPECT_TRUE(a.Otp == b.Otp) << i;
        // ASSERT leaves the test when the sizes differ, because the loop below uses one index for
        // both histories.
        ASSERT_EQ(a.History.size(), b.History.size()) << i;
        for (std::size_t h = 0; h < a.History.size(); ++h) {
            EXPECT_TRUE(a.History[h].Password == b.History[h].Password) << i << " " << h;
            // Exact comparison works here because 45678.25, 45000 and 45999.5 need few digits and
            // have exact binary values, so storing them as text loses nothing.
            EXPECT_EQ(a.History[h].Until, b.History[h].Until) << i << " " << h;
        }
    }
}

}  // namespace
