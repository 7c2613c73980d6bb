// VaultStore: the open vault and its entries, the content document, the encrypted vault file,
// saving, verified backup copies, the master password change and import.
//
// No Qt: everything here builds on VaultCrypto and the standard library. Every text that comes
// from an entry or from decrypted content lives in TSecretString, which is zeroed on release.
#pragma once

#include "MergeBase.h"
#include "VaultCrypto.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// Errors
// ------

// A message written for the user, shown unchanged.
class EVaultError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The tag did not match: a wrong master password, or a file changed after it was written.
class EVaultAuthError : public EVaultError {
public:
    using EVaultError::EVaultError;
};

// A file could not be opened, read, written, flushed or closed. Deliberately not an EVaultError:
// its message is the file layer's own ("Could not open the file <path>: <system reason>"), and it
// carries the path and the system's error number for callers that want them.
class EFileError : public std::runtime_error {
public:
    EFileError(const std::string& action, const std::string& path, int errorNumber);

    const std::string& Path() const noexcept { return path_; }
    int ErrorNumber() const noexcept { return errorNumber_; }

private:
    std::string path_;
    int errorNumber_;
};

// The vault file was re-keyed by another writer (its master password changed on another device):
// the open keys cannot read it. Nothing was written; the caller asks for that file's current
// master password and passes it to SaveMerging or MergeFromDisk.
class EVaultRekeyedError : public EVaultError {
public:
    using EVaultError::EVaultError;
};

// File format
// -----------

inline constexpr std::uint32_t DefaultIterations = 600000;
inline constexpr std::uint32_t MinIterations = 10000;
inline constexpr std::uint32_t MaxIterations = 50000000;
inline constexpr std::size_t SaltLength = 16;
inline constexpr std::size_t IVLength = 16;
inline constexpr std::size_t TagLength = 32;
inline constexpr std::size_t HeaderLength = 41;
inline constexpr std::size_t MinFileLength = HeaderLength + TagLength;  // 73: empty ciphertext
// The largest file Open (and so import) reads: far above any real vault (100 000 entries take
// about 25 MB), low enough that a wrong file cannot exhaust the memory.
inline constexpr std::uint64_t MaxVaultFileSize = std::uint64_t{256} << 20;

// The two fixed HMAC messages that split the master key into the encryption and MAC keys. Files
// written with one pair can be opened only by builds with the same pair: never change them.
inline constexpr std::string_view EncryptionLabel = "Keyhollow enc key v1";
inline constexpr std::string_view MacLabel = "Keyhollow mac key v1";
static_assert(EncryptionLabel.size() == 20 && MacLabel.size() == 20, "labels are 20 bytes each");

// The fields of a vault file header that passed the header checks; views into the file image.
struct TVaultHeader {
    std::uint32_t Iterations = 0;
    std::span<const std::uint8_t> Salt;
    std::span<const std::uint8_t> IV;
};

// Checks length, magic, version and iteration range, in that order, and raises EVaultError with
// the user's message for the first that fails. Cheap: runs before the key derivation.
TVaultHeader CheckVaultHeader(std::span<const std::uint8_t> image);

// PBKDF2 of the password's UTF-8 bytes (exactly as given), then HMAC-SHA256 of the master key over
// the two labels. The master key is wiped before returning.
void DeriveKeys(std::string_view password, std::span<const std::uint8_t> salt, std::uint32_t iterations, TBytes& EncKey,
                TBytes& MacKey);

// The signature of DeriveKeys, for TVault's key-derivation seam.
using TKeyDerivation = std::function<void(std::string_view password, std::span<const std::uint8_t> salt,
                                          std::uint32_t iterations, TBytes& EncKey, TBytes& MacKey)>;

// Entries
// -------

// A password an entry had before, and when it stopped being current.
struct TPasswordHistoryItem {
    TSecretString Password;
    double Until = 0;  // same form as TVaultEntry::Modified

    TPasswordHistoryItem() = default;
    TPasswordHistoryItem(std::string_view password, double until) : Password(password), Until(until) {}
    TPasswordHistoryItem(const TPasswordHistoryItem&) = default;
    TPasswordHistoryItem& operator=(const TPasswordHistoryItem&) = default;
    // Zeroes the text's whole storage, also a short text held inside the object (which a vector
    // releases without zeroing). Copy only, no move: a moved-from short text would leave its bytes.
    ~TPasswordHistoryItem() { SecureZero(Password.data(), Password.capacity()); }
};

// A category as the navigation lists it, with the number of entries in it.
struct TCategoryCount {
    TSecretString Name;  // the first spelling in vault order, trimmed
    std::int32_t Count = 0;
};

// The most passwords an entry's history keeps; the oldest falls off.
inline constexpr std::size_t MaxPasswordHistory = 10;

// One stored secret. Texts are UTF-8 and stored exactly as supplied.
class TVaultEntry {
public:
    TSecretString Title;
    TSecretString Username;
    TSecretString Password;
    TSecretString Url;
    TSecretString Category;
    TSecretString Notes;
    TSecretString Icon;   // empty: chosen automatically
    TSecretString Color;  // "#rrggbb"; empty: chosen automatically
    double Modified = 0;  // days since 1899-12-30, local time, time of day as the fraction; 0: not set
    std::vector<TPasswordHistoryItem> History;  // earlier passwords, newest first
    TSecretString Otp;                          // an otpauth://totp/ URI; empty: none
    // The entry's identity across devices and versions of the file: 32 lowercase hexadecimal
    // digits from the random source, given by the vault when the entry joins it without one.
    // Edits, backups and imports keep it. Not a secret.
    std::string Id;

    TVaultEntry() = default;
    TVaultEntry(const TVaultEntry&) = default;
    TVaultEntry& operator=(const TVaultEntry&) = default;
    // Wipes as well: short texts live inside the object, where the zeroing allocator cannot reach.
    ~TVaultEntry() { Wipe(); }

    // An entry lives in secure memory (SecureAllocate), like the texts it points to: short texts
    // are kept inside the object itself. The object is zeroed as it is released.
    static void* operator new(std::size_t size);
    static void operator delete(void* p, std::size_t size) noexcept;

    // Copies all fields, Id included.
    void Assign(const TVaultEntry& source);
    // Wipes Title, Username, Password, Url, Category, Notes, every History password (then empties
    // History) and Otp; Icon, Color and Modified stay.
    void Wipe() noexcept;
};

// Work on one entry of a vault being opened: its position and the entry (see TVault::Open).
using TEntryHook = std::function<void(std::int32_t index, const TVaultEntry& entry)>;

// Records that `entry`'s password, formerly `previousPassword`, changed at `until` (the form of
// Modified): the previous password goes first in History and the oldest beyond
// MaxPasswordHistory is wiped and dropped. Does nothing when the password did not change or the
// previous one was empty. Call it after the new password is in `entry`. Returns true when
// something was recorded.
bool RecordPasswordChange(TVaultEntry& entry, std::string_view previousPassword, double until);

// The moment, given in milliseconds since 1970-01-01 UTC, as a Modified value: days since
// 1899-12-30 in local time, the time of day as the fraction.
double LocalDayCountFromUnixMilliseconds(std::int64_t milliseconds);
// The current moment as a Modified value.
double LocalDayCountNow();

// True for 32 lowercase hexadecimal digits, the only form an entry id takes.
bool IsValidEntryId(std::string_view id) noexcept;
// A new id from the system random source.
std::string NewEntryId();
// The id written for 16 random bytes.
std::string EntryIdOfBytes(const std::uint8_t* bytes);

// An entry deleted in this vault, kept so that a merge with a version that still holds it does
// not bring it back unchanged. Modified is the time of the deletion (the form of TVaultEntry::Modified).
struct TDeletedEntry {
    std::string Id;
    double Modified = 0;
};

// The most deletion records a vault keeps; beyond that the oldest are dropped. Far more than any
// real vault sees: a record costs about 60 bytes in the file.
inline constexpr std::size_t MaxDeletedRecords = 100000;

// What a merge with another version of the vault did, counted in entries.
struct TMergeReport {
    std::int32_t Added = 0;      // entries the other version added
    std::int32_t Updated = 0;    // entries the other version changed, taken
    std::int32_t Removed = 0;    // entries the other version deleted, removed here
    std::int32_t Restored = 0;   // entries deleted here but edited there: the edit won
    std::int32_t Conflicts = 0;  // entries changed differently on both sides: kept twice
    // The merged entries differ from the other version, so the file needs a save to hold them.
    bool NeedsSave = false;

    bool ChangedEntries() const noexcept { return Added + Updated + Removed + Restored + Conflicts > 0; }
};

// The file as it was last read or written: to notice another writer.
//
// Size, header and tag name the version. Every save seals the file with an HMAC-SHA256 tag over
// the header, which holds a fresh random IV, and the ciphertext: two saves never end in the same
// tag (not even of the same entries, nor by writers with other keys), and no one without the
// MAC key can make other bytes that carry this one and verify. The rest says where the bytes
// were found, so that a file rewritten in place is read and verified once more.
struct TFileStamp {
    bool Known = false;  // false: nothing read or written yet
    std::uint64_t Size = 0;
    std::array<std::uint8_t, HeaderLength> Header{};  // magic, version, iterations, salt, IV
    std::array<std::uint8_t, TagLength> Tag{};        // the file's last bytes
    std::int64_t ModifiedNs = 0;                      // modification time, nanoseconds since 1970
    std::uint64_t Device = 0;
    std::uint64_t Inode = 0;
};

// The steps of Save and BackupTo, reported to TVault's write-step hook after each one is complete.
enum class TWriteStep {
    ssTempWritten,      // F.tmp (B.tmp) written and flushed
    ssPreviousHandled,  // Save: F.bak holds the previous F (a copy has no such step)
    ssReplaced,         // the temporary file renamed over F (B), in one step
    ssFolderSynced      // the folder's entries flushed
};

// How a write that raised no error ended.
enum class TSaveOutcome {
    soConfirmed,   // the new file is in place and the disk confirmed every step
    soUnconfirmed  // the new file is in place, but the final flush of its folder failed: the disk
                   // did not confirm the rename, which a power cut now could still undo
};

// The content digests of a list of entries as it stood at one moment (EntryDigestLength bytes
// each, in list order), each entry's id as a key, and whether that id is a valid one.
struct TEntryDigests {
    TBytes Digests;
    std::vector<TEntryKey> Keys;
    std::vector<bool> Valid;
    // Instead of Keys and Valid when Keys is empty and the list is not: every entry's key, all
    // valid and different, in list order and indexed already (as a load takes them).
    TEntryKeyTable Table;
};

// The vault
// ---------

class TVault {
public:
    TVault() = default;
    ~TVault();
    TVault(const TVault&) = delete;
    TVault& operator=(const TVault&) = delete;

    // Entry operations (none of them checks IsOpen).
    std::int32_t Count() const noexcept;
    // The entry at a zero-based position; the vault keeps ownership. Raises std::out_of_range
    // for a position outside 0 to Count() - 1.
    TVaultEntry& Entries(std::int32_t index);
    const TVaultEntry& Entries(std::int32_t index) const;
    // Appends the entry and takes ownership; returns its position. An entry without a valid id gets
    // a new one (an id it brings is kept as it is: the caller keeps ids unique).
    std::int32_t AddEntry(std::unique_ptr<TVaultEntry> entry);
    // Wipes and releases the entry when it belongs to this vault, and records its deletion (id and
    // time) for later merges; otherwise does nothing.
    void DeleteEntry(const TVaultEntry* entry);
    // Byte order with ASCII a-z folded to upper case; a prefix sorts first.
    void SortByTitle();
    // Every distinct non-empty category (trimmed of bytes <= 32) once, sorted and told apart
    // without regard to ASCII letter case; the first spelling in vault order is listed.
    // Categories are copies of entry fields, so they stay in wiped memory like the entries.
    void GetCategories(std::vector<TSecretString>& list) const;
    // The categories of GetCategories (the same names in the same order), each with the number of
    // entries CountInCategory counts for it, and the number of entries without a category; in
    // one pass over the entries.
    void CountCategories(std::vector<TCategoryCount>& list, std::int32_t& uncategorized) const;
    // True when the entries already stand in SortByTitle's order, so that a sort would move nothing.
    bool IsSortedByTitle() const noexcept;
    // The number of entries whose trimmed category equals the name without regard to ASCII case;
    // an empty name counts the entries without a category.
    std::int32_t CountInCategory(std::string_view name) const noexcept;
    // Gives every entry of the category (as CountInCategory matches it) the new name, exactly as
    // given; returns how many were renamed.
    std::int32_t RenameCategory(std::string_view oldName, std::string_view newName);
    // Empties the category of every entry in it (the entries stay); returns how many.
    std::int32_t RemoveCategory(std::string_view name) noexcept;
    void ClearEntries() noexcept;
    // Wipes entries, keys and salt and forgets the deletion records and the last file read;
    // FileName and Iterations stay.
    void Close() noexcept;

    // The content document: one line of JSON with every entry and the deletion records.
    TSecretString ContentToJson() const;
    // Replaces all entries and deletion records by those of the document; an entry without a valid
    // id, or with the id of an entry before it, gets a new one. Raises EVaultError "The vault content could
    // not be read." for text that is not JSON (or nests deeper than 64 levels) and "The vault
    // content is not valid." when the root is not an object; the vault then holds no entries.
    void LoadContentJson(std::string_view text);

    // Makes this an open, empty vault bound to fileName and saves it (mode 0600; missing folders
    // are made with mode 0700). A fileName that is a symbolic link is resolved once, here.
    void CreateNew(const std::string& fileName, std::string_view password);
    // Reads, checks and unlocks a vault file. Closed and keyless after any failure. Only a regular
    // file of at most MaxVaultFileSize bytes is read (EVaultError otherwise). A fileName that is a
    // symbolic link is resolved once, here: every later save happens beside the link's target,
    // so that the link keeps working. Two cores are used where there are two: a second thread
    // reads the file while the keys are derived, and a large vault's entries are digested for
    // later merges on a second thread while the content is parsed. A file that cannot be opened,
    // or whose header fails its checks, fails before any derivation; an error while reading the
    // rest is raised once the derivation is over. Every thread is joined before Open returns or
    // raises.
    void Open(const std::string& fileName, std::string_view password);

    // Writes the open vault to SavePath, keeping the previous file as SavePath + ".bak". When
    // another writer changed the file since this vault last read or wrote it, its version is read
    // and merged in first (MergeFromDisk), so that no edit made there is lost; LastMerge() tells
    // what that merge did. A file re-keyed by the other writer raises EVaultRekeyedError and
    // nothing is written or changed: call SaveMerging with that file's password. The new file
    // keeps the mode the vault file has. A read-only vault file is not replaced: EVaultError
    // "The vault file is read-only.", with nothing changed on disk. A failing final folder flush
    // is no error: the vault is saved, and the result says that the disk did not confirm it.
    TSaveOutcome Save();
    // Save for a file that was re-keyed elsewhere: MergeFromDisk(password), then the write. The
    // vault takes on the file's salt, iteration count and keys (the password now valid). A wrong
    // password raises EVaultAuthError and changes nothing.
    TSaveOutcome SaveMerging(std::string_view password);
    // The report of the merge that the last Save (or SaveMerging) made; empty when none was needed.
    const TMergeReport& LastMerge() const noexcept { return lastMerge_; }
    // Writes a copy of the open vault to target (mode 0600, through target + ".tmp" and one
    // rename over the old target), flushes it and reads it back from the disk to verify it.
    TSaveOutcome BackupTo(const std::string& target);
    // Writes the open vault, encrypted as usual with its current keys, to another path: a
    // complete vault file that opens with the same password (mode 0600, through path + ".tmp",
    // flushed, renamed over the old file and read back like a backup). For "Save a copy" and for
    // a recovery file. The open vault's own file is refused; a symbolic link at path is
    // replaced, not followed.
    TSaveOutcome SaveCopyTo(const std::string& path);

    // Sharing the file with other writers
    // -----------------------------------

    // True when the file on disk is no longer the one this vault last read or wrote (its bytes
    // differ; a vanished file is not a change). Reads the file's header and last bytes; the
    // whole file only when they match but the file was written again, to verify its tag.
    bool ChangedOnDisk() const;
    // Reads the file on disk and, when another writer changed it, merges its entries into this
    // vault by a three-way merge against the version last read or written:
    // - an entry changed on one side only takes that side's content;
    // - an entry added on either side is kept;
    // - an entry deleted on one side is removed when the other side left it unchanged; an edit
    //   beats a deletion;
    // - an entry changed differently on both sides is kept twice: the other version's under its
    //   id, this vault's as a copy with a new id, its title followed by " (conflict YYYY-MM-DD)".
    // Entries of the other version without an id (written by a build that knew none) are matched
    // to known entries by their content, then by title, username, password and url, so that they
    // are never duplicated. Nothing is written; the result becomes what was last read. Raises
    // EVaultRekeyedError (changing nothing) when the file has another salt or iteration count.
    TMergeReport MergeFromDisk();
    // The same for a file re-keyed elsewhere: derives keys from the password and the file's salt
    // and iteration count, merges, and takes those keys on. EVaultAuthError when wrong.
    TMergeReport MergeFromDisk(std::string_view password);
    // Merges another vault file (a sync tool's conflict copy) into this one without a common
    // version: its additions and the edits that are newer by date are taken, its deletion records
    // remove entries this vault left unchanged since, and entries that differ at the same date
    // are kept twice as above. Opens the file with this vault's keys when its salt and iteration
    // count are the same, else raises EVaultRekeyedError; the overload with a password opens it
    // with that (the vault keeps its own keys). Nothing is written: the caller saves; the
    // report's NeedsSave then says whether the vault's own file lacks something.
    TMergeReport MergeFile(const std::string& fileName);
    TMergeReport MergeFile(const std::string& fileName, std::string_view password);

    // The deletion records, oldest first.
    const std::vector<TDeletedEntry>& Deleted() const noexcept { return deleted_; }
    const TFileStamp& Stamp() const noexcept { return stamp_; }
    // True when the vault is open and the password derives its current keys.
    bool CheckPassword(std::string_view password) const;
    // New salt, DefaultIterations, new keys, then Save. Does not check the old password. Once the
    // re-keyed vault is saved, SavePath + ".bak" becomes a second name for the new file, so that
    // nothing beside the vault opens with the old password any more.
    TSaveOutcome ChangePassword(std::string_view newPassword);

    // Copies the source's entries (merging: skipping those ContainsSame finds; or replacing all).
    // When merging finds an entry the same, the source's password history joins that entry's
    // (the union by password and date, newest first, at most MaxPasswordHistory) and the
    // source's one-time code fills an empty Otp.
    void ImportFrom(const TVault& source, bool replaceAll, std::int32_t& added, std::int32_t& skipped);
    // True when an entry has the same title (ASCII letters without regard to case) and the same
    // username, password and url byte for byte.
    bool ContainsSame(const TVaultEntry& entry) const;

    // The name the vault was created or opened under, as given.
    const std::string& FileName() const noexcept { return fileName_; }
    // The file saving replaces: FileName with symbolic links resolved at open, made absolute.
    const std::string& SavePath() const noexcept { return savePath_; }
    // True when the vault's file exists and may not be written, so that Save would refuse.
    bool FileIsReadOnly() const;
    const TBytes& Salt() const noexcept { return salt_; }
    const TBytes& EncKey() const noexcept { return encKey_; }
    const TBytes& MacKey() const noexcept { return macKey_; }
    std::uint32_t Iterations() const noexcept { return iterations_; }
    bool IsOpen() const noexcept { return isOpen_; }

    // Lower-level steps of Open and Save, for the benchmarks and fuzzers
    // -------------------------------------------------------------------

    // The complete file bytes for the current entries, with a fresh IV. With `digests`, each
    // entry's content digest is taken (from `start`, see DigestStart) while the file is built. A
    // `spare` buffer is written into, its room kept, rather than new memory.
    TBytes BuildFileImage(const TSHA256Context* start = nullptr, TEntryDigests* digests = nullptr,
                          TBytes spare = {}) const;
    // Open after the key derivation: checks the tag in constant time, then decrypts the content in
    // place and loads it. Wipes the image in every case; raises EVaultAuthError on a wrong tag.
    // Does not change FileName, keys or IsOpen.
    void UnlockImage(TBytes& image, std::span<const std::uint8_t> encKey, std::span<const std::uint8_t> macKey);

    // Test seams (the program never calls these)
    // -------------------------------------------

    // Open, with `onEntry` called once for each entry the vault loads, in list order, while the
    // rest of the content is still being read. The tests watch the order with it and, with a slow
    // one, make the reader take over digests the second thread has not reached.
    //
    // Threading: for a large vault the calls run on a second thread, the one that digests the
    // entries for later merges, while the calling thread goes on reading; for a small one on the
    // calling thread. All of them are over before Open returns or raises, and Open's return makes
    // what they wrote visible to the calling thread. Until then the hook may read the entry it is
    // given and nothing else of the vault; whatever else it touches, it must not share with the
    // calling thread. The entry's Id is the one read from the file: an entry whose id is missing,
    // invalid or repeated gets a new one before Open returns. Should the document list its
    // entries twice (the last list counts), the calls start again at index 0 with the last list.
    // When Open fails, the calls made describe no vault; an exception the hook raises ends the
    // calls and fails Open with that exception.
    void Open(const std::string& fileName, std::string_view password, const TEntryHook& onEntry);

    // The iteration count CreateNew and ChangePassword use; DefaultIterations unless a test lowers it.
    void SetNewKeyIterations(std::uint32_t iterations) noexcept { newKeyIterations_ = iterations; }
    // The clock of deletion records and conflict copies, in the form of TVaultEntry::Modified;
    // the local time unless a test sets its own.
    void SetClockForTesting(std::function<double()> clock) { clock_ = std::move(clock); }
    // The three-way merge of MergeFromDisk with the other version given as a vault (entries
    // without ids are matched first); `base` false makes it the merge of MergeFile. For the
    // benchmarks; the program merges through Save, MergeFromDisk and MergeFile.
    TMergeReport MergeVersion(TVault& other, bool base);
    // Called after each completed step of Save and BackupTo; a hook that throws stops the write
    // right there, the way a crash would.
    void SetWriteStepHook(std::function<void(TWriteStep)> hook) { writeStepHook_ = std::move(hook); }
    // Replaces DeriveKeys in CreateNew, Open, CheckPassword and ChangePassword, so that a fuzzer
    // can run the whole Open path thousands of times a second. Empty: DeriveKeys.
    void SetKeyDerivation(TKeyDerivation derive) { keyDerivation_ = std::move(derive); }
    // Replaces the final flush of a folder's entries in Save, BackupTo, SaveCopyTo and
    // ChangePassword; a test passes one that raises EFileError. Empty: the real flush.
    void SetFolderSync(std::function<void(const std::string& folder)> sync) { folderSync_ = std::move(sync); }

private:
    void ReportWriteStep(TWriteStep step) const;
    // Save's writing part: F.tmp, F.bak, the rename, the folder; then remembers what it wrote.
    TSaveOutcome WriteVaultFile();
    // Room the content document needs (a little more, so that writing it does not grow the buffer).
    std::size_t ContentSizeEstimate() const noexcept;
    // Writes the content document at the end of the image (a file image being built);
    // `afterEntry`, when given, is called with each entry's position once the entry is written.
    void AppendContent(TBytes& image, const std::function<void(std::size_t)>& afterEntry = {}) const;
    // SortByTitle's general case: every title folded once, then one sort.
    void SortAllByTitle();
    // Loads the document; with assignIds false, entries without an id keep an empty Id. When
    // given, `consumed` is told from time to time how much of the text has been read for good (the
    // reader never looks behind that point again), so that the caller can release it. With
    // `digests` (only with assignIds), the loaded entries' digests and keys are taken as well
    // while the text is read: on a second thread for a large document, each entry soon after the
    // reader completed it, the keys straight into digests.Table unless some entry needs a new id;
    // `onEntry`, when given, is called on the same thread after each entry's digest.
    void LoadDocument(std::string_view text, bool assignIds, const std::function<void(std::size_t)>& consumed,
                      TEntryDigests* digests = nullptr, const TEntryHook* onEntry = nullptr);
    // Gives a new id to every entry without a valid one or with the id of an entry before it.
    void AssignMissingIds();
    // UnlockImage, loading with or without new ids for entries that have none.
    void DecryptAndLoad(TBytes& image, std::span<const std::uint8_t> encKey, std::span<const std::uint8_t> macKey,
                        bool assignIds, TEntryDigests* digests = nullptr, const TEntryHook* onEntry = nullptr);
    // Before a write: merges the other writer's version when the file changed.
    void MergeChangesOnDisk(const std::string_view* password);
    // Remembers the file's stamp and the entries' digests as the common version: digests taken
    // when the file was built, or else taken now.
    void RememberFile(const TFileStamp& stamp);
    void RememberFile(const TFileStamp& stamp, TEntryDigests& digests);
    // Takes entry `i`'s digest and key into `digests` (sized for the whole list).
    static void DigestInto(TEntryDigests& digests, std::size_t i, const TVaultEntry& entry,
                           const TSHA256Context& start) noexcept;
    // The entry's content digest (EntryDigestLength bytes) to `out`.
    static void DigestEntryAt(std::uint8_t* out, const TVaultEntry& entry, const TSHA256Context& start) noexcept;
    void ForgetSync() noexcept;
    // The state every content digest starts from: SHA-256 after this vault's random key.
    void DigestStart(TSHA256Context& start);
    // The keyed digest of everything an entry holds except its id, for each entry of the list:
    // EntryDigestLength bytes each, one after the other. In the same walk, each entry's id as a
    // key in `keys` and whether it is a valid one in `valid`.
    TBytes ContentDigests(const std::vector<std::unique_ptr<TVaultEntry>>& list, std::vector<TEntryKey>& keys,
                          std::vector<bool>& valid);
    static void SizeDigests(TEntryDigests& digests, std::size_t count);
    double Now() const;
    void RecordDeletion(const std::string& id);
    // The position of the first entry ContainsSame finds, or -1.
    std::int32_t IndexOfSame(const TVaultEntry& entry) const;
    void Derive(std::string_view password, std::span<const std::uint8_t> salt, std::uint32_t iterations, TBytes& encKey,
                TBytes& macKey) const;
    // Replaces the vault's salt, iteration count and keys (the old ones wiped) with these, moved in.
    void TakeKeys(TBytes& salt, std::uint32_t iterations, TBytes& encKey, TBytes& macKey) noexcept;
    TSaveOutcome FlushFolder(const std::string& folder) const;
    TSaveOutcome WriteVerifiedCopy(const std::string& target, const char* unverifiedMessage);
    void ReplacePreviousVersion();

    std::vector<std::unique_ptr<TVaultEntry>> entries_;
    std::string fileName_;
    std::string savePath_;
    TBytes salt_;
    TBytes encKey_;
    TBytes macKey_;
    std::uint32_t iterations_ = 0;
    bool isOpen_ = false;

    std::vector<TDeletedEntry> deleted_;
    // The common version for merges: each entry id of the file last read or written, with the
    // digest of that entry's content then (keyed, wiped on release).
    TMergeBase base_;
    // SHA-256 after a random key block: the start of every content digest. Made once per vault.
    TBytes digestStart_;
    // The last save's file image, wiped and emptied with its room kept, for the next save: a
    // large vault's image is tens of megabytes, and fresh pages cost a fault each.
    TBytes spareImage_;
    // Mutable: a look that finds the same version in a new place (ChangedOnDisk) notes the place.
    mutable TFileStamp stamp_;
    TMergeReport lastMerge_;
    std::function<double()> clock_;

    std::uint32_t newKeyIterations_ = DefaultIterations;
    std::function<void(TWriteStep)> writeStepHook_;
    std::function<void(const std::string&)> folderSync_;
    TKeyDerivation keyDerivation_;
};
