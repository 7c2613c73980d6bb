// Sharing one vault file between devices: entry ids, deletion records, noticing another writer and
// the merge of its version.
//
// The common version of a three-way merge is the file as this vault last read or wrote it: for
// each entry id, a digest of the entry's content then. Digests are keyed with a random key of the
// vault's own, so that a digest of a password cannot be tested against guesses, and they live in
// memory that is wiped.
//
// Another writer is noticed by the file's stamp (size, header and tag; see TFileStamp): a check
// reads the header and the last bytes only, and the whole file only when they differ.
#include "VaultStore.h"

#include "DuplicateIndex.h"
#include "EntryPrefetch.h"
#include "FileIO.h"
#include "store/TextRules.h"
#include "store/TwoHalves.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <unordered_set>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::size_t EntryIdBytes = 16;

// A digest in a block of digests, as a hash-table key: hashed by its first eight bytes (uniform
// already) and compared byte for byte.
struct TDigestRef {
    const std::uint8_t* Bytes;

    bool operator==(const TDigestRef& other) const noexcept
    {
        return std::memcmp(Bytes, other.Bytes, EntryDigestLength) == 0;
    }
};

struct TDigestRefHash {
    std::size_t operator()(const TDigestRef& digest) const noexcept
    {
        std::size_t value;
        std::memcpy(&value, digest.Bytes, sizeof value);
        return value;
    }
};

bool SameDigest(const std::uint8_t* a, const std::uint8_t* b) noexcept
{
    return std::memcmp(a, b, EntryDigestLength) == 0;
}

}  // namespace

std::string EntryIdOfBytes(const std::uint8_t* bytes)
{
    static constexpr char Digits[] = "0123456789abcdef";
    std::string id(EntryIdBytes * 2, '0');
    for (std::size_t i = 0; i < EntryIdBytes; ++i) {
        id[2 * i] = Digits[bytes[i] >> 4];
        id[2 * i + 1] = Digits[bytes[i] & 0xF];
    }
    return id;
}

namespace {

// The bytes of an entry's digest, gathered in a buffer on the stack and handed to SHA-256 in
// large pieces (each field alone would be a call of a few bytes). Wiped at the end: it holds
// passwords.
class TDigestInput {
public:
    explicit TDigestInput(TSHA256Context& context) noexcept : context_(context) {}
    ~TDigestInput() { SecureZero(buffer_, std::max(reached_, used_)); }
    TDigestInput(const TDigestInput&) = delete;
    TDigestInput& operator=(const TDigestInput&) = delete;

    void Add(const void* data, std::size_t length) noexcept
    {
        if (used_ + length > sizeof buffer_) {
            Flush();
            if (length > sizeof buffer_) {
                SHA256Update(context_, static_cast<const std::uint8_t*>(data), std::int64_t(length));
                return;
            }
        }
        std::memcpy(buffer_ + used_, data, length);
        used_ += length;
    }

    void Flush() noexcept
    {
        SHA256Update(context_, buffer_, std::int64_t(used_));
        reached_ = std::max(reached_, used_);
        used_ = 0;
    }

private:
    TSHA256Context& context_;
    std::uint8_t buffer_[1024];
    std::size_t used_ = 0;
    std::size_t reached_ = 0;  // the most bytes the buffer held: what the end wipes
};

// Seven bits a byte, the last byte without its top bit: one byte for a length below 128, and
// no encoding is the start of another, so that fields cannot run into each other.
void AddLength(TDigestInput& input, std::size_t length)
{
    std::uint8_t bytes[10];
    std::size_t used = 0;
    auto value = static_cast<std::uint64_t>(length);
    while (value >= 0x80) {
        bytes[used++] = static_cast<std::uint8_t>(value | 0x80);
        value >>= 7;
    }
    bytes[used++] = static_cast<std::uint8_t>(value);
    input.Add(bytes, used);
}

void AddText(TDigestInput& input, std::string_view text)
{
    AddLength(input, text.size());
    input.Add(text.data(), text.size());
}

// A date as the file writes it (15 significant digits), so that a date read back from the file
// digests the same as the one in memory.
void AddDate(TDigestInput& input, double value)
{
    if (!std::isfinite(value)) {
        value = 0;
    }
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific, 14).ptr;
    AddText(input, std::string_view(text, static_cast<std::size_t>(end - text)));
}

// YYYY-MM-DD of a date in days since 1899-12-30 (the proleptic Gregorian calendar).
std::string DateText(double days)
{
    if (!std::isfinite(days) || days < 0 || days > 3000000) {
        days = 0;
    }
    const auto day = std::chrono::sys_days(std::chrono::days(static_cast<long>(std::floor(days)) - 25569));
    const std::chrono::year_month_day date(day);
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", int(date.year()), unsigned(date.month()), unsigned(date.day()));
    return text;
}

bool SameVersion(const TFileStamp& a, const TFileStamp& b) noexcept
{
    return a.Size == b.Size && a.Header == b.Header && a.Tag == b.Tag;
}

bool SamePlace(const TFileStamp& a, const TFileStamp& b) noexcept
{
    return a.ModifiedNs == b.ModifiedNs && a.Device == b.Device && a.Inode == b.Inode;
}

// What a look at the vault file found, against the stamp of the version last read or written.
enum class TDiskState {
    dsMissing,  // no file under the name
    dsSame,     // the version last read or written
    dsChanged   // another version, or bytes that do not verify
};

// Compares the file on disk with the stamp `known`. Reads its header and last bytes only, unless
// they match and the file was rewritten (another time or another inode): then the whole file is
// read and its tag verified with macKey, the key of that version. `image` holds the whole file
// when it was read, and `found` its stamp.
TDiskState LookAtFile(const std::string& path, const TFileStamp& known, std::span<const std::uint8_t> macKey,
                      TBytes& image, TFileStamp& found)
{
    struct stat info {};
    if (!StatIfExists(path, info)) {
        return TDiskState::dsMissing;
    }
    std::array<std::uint8_t, HeaderLength> header{};
    std::array<std::uint8_t, TagLength> tag{};
    if (!ReadFileEnds(path, MaxVaultFileSize, header, tag, info)) {
        found = VaultFileStamp({}, info);  // too short to be any version
        return TDiskState::dsChanged;
    }
    found = VaultFileStamp({}, info);
    found.Header = header;
    found.Tag = tag;
    if (!SameVersion(found, known)) {
        return TDiskState::dsChanged;
    }
    if (SamePlace(found, known)) {
        return TDiskState::dsSame;
    }
    image = ReadRegularFile(path, MaxVaultFileSize, false, &info);
    found = VaultFileStamp(image, info);
    if (!SameVersion(found, known)) {
        return TDiskState::dsChanged;
    }
    const std::size_t signedLength = image.size() - TagLength;
    TSHA256Digest computed = HMACSHA256(macKey, std::span<const std::uint8_t>(image).first(signedLength));
    const bool verified = ConstantTimeEqual(computed, std::span<const std::uint8_t>(image).subspan(signedLength));
    SecureZero(computed.data(), computed.size());
    return verified ? TDiskState::dsSame : TDiskState::dsChanged;
}

// Same salt and iteration count as the open vault: its keys read the file.
bool SameKeyParameters(const TVaultHeader& header, const TBytes& salt, std::uint32_t iterations)
{
    return header.Iterations == iterations && header.Salt.size() == salt.size() &&
           std::equal(header.Salt.begin(), header.Salt.end(), salt.begin());
}

}  // namespace

bool IsValidEntryId(std::string_view id) noexcept
{
    return id.size() == EntryIdBytes * 2 &&
           std::all_of(id.begin(), id.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

std::string NewEntryId()
{
    std::uint8_t bytes[EntryIdBytes];
    RandomFill(bytes, sizeof bytes);
    return EntryIdOfBytes(bytes);
}

namespace {

// The id's 32 hexadecimal digits as two numbers; false when it is no valid id (IsValidEntryId).
bool ParseEntryId(std::string_view id, std::uint64_t& high, std::uint64_t& low) noexcept
{
    if (id.size() != EntryIdBytes * 2) {
        return false;
    }
    std::uint64_t words[2] = {0, 0};
    for (std::size_t i = 0; i < id.size(); ++i) {
        const char c = id[i];
        std::uint64_t digit;
        if (c >= '0' && c <= '9') {
            digit = std::uint64_t(c - '0');
        } else if (c >= 'a' && c <= 'f') {
            digit = std::uint64_t(c - 'a' + 10);
        } else {
            return false;
        }
        words[i / 16] = (words[i / 16] << 4) | digit;
    }
    high = words[0];
    low = words[1];
    return true;
}

}  // namespace

void TVault::AssignMissingIds()
{
    // The ids taken so far, found through an open-addressing table of 32 bits of their hash and
    // their place in the list of ids (eight bytes a slot, so that it stays small): the first entry
    // with an id keeps it, a later one with the same id is missing one. The ids are read in a
    // first walk, so that the second can ask for table slots a few ids ahead.
    const std::size_t count = entries_.size();
    std::size_t capacity = 16;
    while (capacity < count + count / 2) {
        capacity *= 2;
    }
    struct TParsedId {
        std::uint64_t High;
        std::uint64_t Low;
        std::uint64_t Mixed;
        bool Valid;
    };
    std::vector<TParsedId> parsed(count);
    for (std::size_t i = 0; i < count; ++i) {
        TParsedId& id = parsed[i];
        id.Valid = ParseEntryId(entries_[i]->Id, id.High, id.Low);
        // The final mix of SplitMix64 spreads ids that a writer did not draw at random.
        std::uint64_t mixed = id.High ^ (id.Low * 0x9E3779B97F4A7C15u);
        mixed = (mixed ^ (mixed >> 30)) * 0xBF58476D1CE4E5B9u;
        mixed = (mixed ^ (mixed >> 27)) * 0x94D049BB133111EBu;
        id.Mixed = mixed ^ (mixed >> 31);
    }
    constexpr std::size_t SlotAhead = 8;
    std::vector<std::uint64_t> table(capacity, 0);  // hash << 32 | position + 1; 0: free
    std::vector<TVaultEntry*> missing;
    for (std::size_t i = 0; i < count; ++i) {
        if (i + SlotAhead < count) {
            __builtin_prefetch(&table[parsed[i + SlotAhead].Mixed & (capacity - 1)]);
        }
        const TParsedId& id = parsed[i];
        if (!id.Valid) {
            missing.push_back(entries_[i].get());
            continue;
        }
        const std::uint64_t hash = id.Mixed >> 32;
        std::size_t slot = id.Mixed & (capacity - 1);
        bool repeated = false;
        for (; table[slot] != 0; slot = (slot + 1) & (capacity - 1)) {
            const TParsedId& other = parsed[(table[slot] & 0xFFFFFFFFu) - 1];
            if ((table[slot] >> 32) == hash && other.High == id.High && other.Low == id.Low) {
                repeated = true;
                break;
            }
        }
        if (repeated) {
            missing.push_back(entries_[i].get());
            continue;
        }
        table[slot] = (hash << 32) | (i + 1);
    }
    if (missing.empty()) {
        return;
    }
    // One draw from the random source for all of them.
    std::vector<std::uint8_t> bytes(missing.size() * EntryIdBytes);
    RandomFill(bytes.data(), std::int64_t(bytes.size()));
    for (std::size_t i = 0; i < missing.size(); ++i) {
        missing[i]->Id = EntryIdOfBytes(bytes.data() + i * EntryIdBytes);
    }
}

double TVault::Now() const
{
    if (clock_) {
        return clock_();
    }
    return LocalDayCountNow();
}

void TVault::RecordDeletion(const std::string& id)
{
    deleted_.push_back(TDeletedEntry{id, Now()});
    if (deleted_.size() > MaxDeletedRecords) {
        // Oldest first out; records are appended in time order, but merged ones may not be.
        std::stable_sort(deleted_.begin(), deleted_.end(),
                         [](const TDeletedEntry& a, const TDeletedEntry& b) { return a.Modified < b.Modified; });
        deleted_.erase(deleted_.begin(), deleted_.begin() + std::ptrdiff_t(deleted_.size() - MaxDeletedRecords));
    }
}

namespace {

void DigestEntry(const TVaultEntry& entry, const TSHA256Context& start, std::uint8_t* out) noexcept
{
    TSHA256Context context = start;
    {
        TDigestInput input(context);
        for (const TSecretString* field : {&entry.Title, &entry.Username, &entry.Password, &entry.Url, &entry.Category,
                                           &entry.Notes, &entry.Icon, &entry.Color, &entry.Otp}) {
            AddText(input, *field);
        }
        AddDate(input, entry.Modified);
        AddLength(input, entry.History.size());
        for (const TPasswordHistoryItem& item : entry.History) {
            AddText(input, item.Password);
            AddDate(input, item.Until);
        }
        input.Flush();
    }
    TSHA256Digest digest;
    SHA256Final(context, digest);  // wipes the context
    std::memcpy(out, digest.data(), EntryDigestLength);
    SecureZero(digest.data(), digest.size());
}

// Digests every entry of the list from `start` (the state after the key) and hands each digest
// with its position to `use`. The entries' texts are cold: each entry is asked for a few
// entries ahead and its texts a little later, so that they are on their way while earlier
// entries are digested; `use` finds the entry's id at hand.
template <typename TUse>
void DigestEach(const std::vector<std::unique_ptr<TVaultEntry>>& list, std::size_t begin, std::size_t end,
                const TSHA256Context& start, TUse&& use)
{
    constexpr std::size_t EntryAhead = 8;
    constexpr std::size_t TextsAhead = 4;
    std::uint8_t digest[EntryDigestLength];
    for (std::size_t i = begin; i < end; ++i) {
        if (i + EntryAhead < end) {
            PrefetchEntry(*list[i + EntryAhead]);
        }
        if (i + TextsAhead < end) {
            PrefetchEntryTexts(*list[i + TextsAhead]);
        }
        DigestEntry(*list[i], start, digest);
        use(i, digest);
    }
    SecureZero(digest, sizeof digest);
}

// Lists from this long on are digested by two threads, a half each.
constexpr std::size_t DigestInTwoFrom = 20000;

}  // namespace

void TVault::DigestStart(TSHA256Context& start)
{
    // SHA-256 of a random 64-byte key followed by the entry's fields, the key exactly one block:
    // the state after it is computed once, and every digest starts from a copy.
    if (digestStart_.empty()) {
        TBytes key = RandomBytes(64);
        TSHA256Context context;
        SHA256Init(context);
        SHA256Update(context, key.data(), std::int64_t(key.size()));
        digestStart_.resize(sizeof context);
        std::memcpy(digestStart_.data(), &context, sizeof context);
        SecureZero(&context, sizeof context);
        WipeBytes(key);
    }
    std::memcpy(&start, digestStart_.data(), sizeof start);
}

TBytes TVault::ContentDigests(const std::vector<std::unique_ptr<TVaultEntry>>& list, std::vector<TEntryKey>& keys,
                              std::vector<bool>& valid)
{
    TSHA256Context start;
    DigestStart(start);
    TBytes digests(list.size() * EntryDigestLength);
    keys.assign(list.size(), TEntryKey());
    // A byte a flag while the two halves write at once (a vector<bool> packs flags into shared words).
    std::vector<std::uint8_t> validFlags(list.size(), 0);
    InTwoHalves(list.size(), DigestInTwoFrom, [&](std::size_t begin, std::size_t end) {
        DigestEach(list, begin, end, start, [&](std::size_t i, const std::uint8_t* digest) {
            std::memcpy(digests.data() + i * EntryDigestLength, digest, EntryDigestLength);
            validFlags[i] = ParseEntryKey(list[i]->Id, keys[i]) ? 1 : 0;
        });
    });
    valid.assign(validFlags.begin(), validFlags.end());
    SecureZero(&start, sizeof start);
    return digests;
}

void TVault::SizeDigests(TEntryDigests& digests, std::size_t count)
{
    digests.Digests.assign(count * EntryDigestLength, 0);
    digests.Keys.assign(count, TEntryKey());
    digests.Valid.assign(count, false);
}

void TVault::DigestInto(TEntryDigests& digests, std::size_t i, const TVaultEntry& entry,
                        const TSHA256Context& start) noexcept
{
    DigestEntry(entry, start, digests.Digests.data() + i * EntryDigestLength);
    digests.Valid[i] = ParseEntryKey(entry.Id, digests.Keys[i]);
}

void TVault::DigestEntryAt(std::uint8_t* out, const TVaultEntry& entry, const TSHA256Context& start) noexcept
{
    DigestEntry(entry, start, out);
}

void TVault::ForgetSync() noexcept
{
    base_.Clear();
    deleted_.clear();
    stamp_ = TFileStamp();
    lastMerge_ = TMergeReport();
}

void TVault::RememberFile(const TFileStamp& stamp)
{
    TEntryDigests digests;
    digests.Digests = ContentDigests(entries_, digests.Keys, digests.Valid);
    RememberFile(stamp, digests);
}

void TVault::RememberFile(const TFileStamp& stamp, TEntryDigests& digests)
{
    // The new common version is built aside and then takes the old one's place. An entry whose
    // id is not valid (set so by a caller) is not remembered: a merge gives it a new id first.
    if (digests.Keys.empty() && !entries_.empty() && digests.Table.Count() == entries_.size()) {
        base_.TakeTable(digests.Table, digests.Digests);  // indexed already, as the list was loaded
        stamp_ = stamp;
        return;
    }
    const std::vector<TEntryKey>& keys = digests.Keys;
    const std::vector<bool>& valid = digests.Valid;
    // A save after edits that added or removed nothing: the same ids in the same order, and only
    // the digests change, all at once.
    bool sameIds = base_.Count() == entries_.size();
    for (std::size_t i = 0; sameIds && i < entries_.size(); ++i) {
        sameIds = valid[i] && base_.KeyAt(i) == keys[i];
    }
    const bool allValid = std::all_of(valid.begin(), valid.end(), [](bool isValid) { return isValid; });
    TMergeBase taken;
    if (sameIds) {
        base_.ReplaceDigests(digests.Digests);
    } else if (allValid && taken.TakeAll(digests.Keys, digests.Digests)) {
        base_.Swap(taken);  // the keys' and digests' blocks themselves: no second copy of either
    } else {
        TMergeBase base;
        base.Reserve(entries_.size());
        for (std::size_t i = 0; i < entries_.size(); ++i) {
            if (valid[i]) {
                base.Put(keys[i], digests.Digests.data() + i * EntryDigestLength);
            }
        }
        base_.Swap(base);
    }
    stamp_ = stamp;
}

TFileStamp VaultFileStamp(std::span<const std::uint8_t> image, const struct stat& info) noexcept
{
    TFileStamp stamp;
    stamp.Known = true;
    stamp.Size = image.empty() ? std::uint64_t(info.st_size) : image.size();
    if (image.size() >= MinFileLength) {
        std::copy_n(image.begin(), HeaderLength, stamp.Header.begin());
        std::copy_n(image.end() - std::ptrdiff_t(TagLength), TagLength, stamp.Tag.begin());
    }
    stamp.ModifiedNs = std::int64_t(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    stamp.Device = std::uint64_t(info.st_dev);
    stamp.Inode = std::uint64_t(info.st_ino);
    return stamp;
}

bool TVault::ChangedOnDisk() const
{
    if (!isOpen_ || !stamp_.Known) {
        return false;
    }
    TBytes image;
    TFileStamp found;
    const TDiskState state = LookAtFile(savePath_, stamp_, macKey_, image, found);
    if (state == TDiskState::dsSame) {
        stamp_ = found;  // later looks are quick again
    }
    return state == TDiskState::dsChanged;
}

void TVault::MergeChangesOnDisk(const std::string_view* password)
{
    if (!stamp_.Known) {
        return;  // nothing read or written yet: a new vault
    }
    TBytes image;
    TFileStamp stamp;
    const TDiskState state = LookAtFile(savePath_, stamp_, macKey_, image, stamp);
    if (state == TDiskState::dsMissing) {
        return;
    }
    if (state == TDiskState::dsSame) {
        stamp_ = stamp;  // the same bytes, perhaps found in a new place: later looks are quick again
        return;
    }
    if (image.empty()) {
        struct stat info {};
        image = ReadRegularFile(savePath_, MaxVaultFileSize, false, &info);
        stamp = VaultFileStamp(image, info);
    }
    const TVaultHeader header = CheckVaultHeader(image);
    const bool sameKeys = SameKeyParameters(header, salt_, iterations_);
    if (!sameKeys && password == nullptr) {
        throw EVaultRekeyedError("The master password of this vault was changed on another device. Enter its current "
                                 "master password to merge the changes.");
    }
    TVault other;
    TBytes salt(header.Salt.begin(), header.Salt.end());
    const std::uint32_t iterations = header.Iterations;
    TBytes encKey;
    TBytes macKey;
    if (sameKeys) {
        try {
            other.DecryptAndLoad(image, encKey_, macKey_, false);
        } catch (const EVaultAuthError&) {
            throw EVaultError("The vault file was changed by another program and cannot be read with this vault's "
                              "keys. Nothing was saved.");
        }
    } else {
        Derive(*password, salt, iterations, encKey, macKey);
        try {
            other.DecryptAndLoad(image, encKey, macKey, false);
        } catch (...) {
            WipeBytes(encKey);
            WipeBytes(macKey);
            throw;
        }
    }
    lastMerge_ = MergeVersion(other, true);
    if (!sameKeys) {
        TakeKeys(salt, iterations, encKey, macKey);
    }
    stamp_ = stamp;
}

TSaveOutcome TVault::Save()
{
    if (!isOpen_) {
        throw EVaultError("No vault is open.");
    }
    lastMerge_ = TMergeReport();
    MergeChangesOnDisk(nullptr);
    return WriteVaultFile();
}

TSaveOutcome TVault::SaveMerging(std::string_view password)
{
    if (!isOpen_) {
        throw EVaultError("No vault is open.");
    }
    lastMerge_ = TMergeReport();
    MergeChangesOnDisk(&password);
    return WriteVaultFile();
}

TMergeReport TVault::MergeFromDisk()
{
    if (!isOpen_) {
        throw EVaultError("No vault is open.");
    }
    lastMerge_ = TMergeReport();
    MergeChangesOnDisk(nullptr);
    return lastMerge_;
}

TMergeReport TVault::MergeFromDisk(std::string_view password)
{
    if (!isOpen_) {
        throw EVaultError("No vault is open.");
    }
    lastMerge_ = TMergeReport();
    MergeChangesOnDisk(&password);
    return lastMerge_;
}

namespace {

// Opens another vault file into `other` without giving ids to entries that have none.
void LoadOtherFile(TVault& other, const std::string& fileName, const TBytes& salt, std::uint32_t iterations,
                   const TBytes& encKey, const TBytes& macKey, const std::string_view* password,
                   void (*load)(TVault&, TBytes&, std::span<const std::uint8_t>, std::span<const std::uint8_t>))
{
    TBytes image = ReadRegularFile(fileName, MaxVaultFileSize);
    const TVaultHeader header = CheckVaultHeader(image);
    if (password == nullptr) {
        if (!SameKeyParameters(header, salt, iterations)) {
            WipeBytes(image);
            throw EVaultRekeyedError("This file has another master password. Enter its master password to merge it.");
        }
        load(other, image, encKey, macKey);
        return;
    }
    TBytes ownEnc;
    TBytes ownMac;
    DeriveKeys(*password, header.Salt, header.Iterations, ownEnc, ownMac);
    try {
        load(other, image, ownEnc, ownMac);
    } catch (...) {
        WipeBytes(ownEnc);
        WipeBytes(ownMac);
        throw;
    }
    WipeBytes(ownEnc);
    WipeBytes(ownMac);
}

}  // namespace

TMergeReport TVault::MergeFile(const std::string& fileName)
{
    if (!isOpen_) {
        throw EVaultError("No vault is open.");
    }
    TVault other;
    LoadOtherFile(other, fileName, salt_, iterations_, encKey_, macKey_, nullptr,
                  [](TVault& into, TBytes& image, std::span<const std::uint8_t> enc,
                     std::span<const std::uint8_t> mac) { into.DecryptAndLoad(image, enc, mac, false); });
    TMergeReport report = MergeVersion(other, false);
    report.NeedsSave = report.NeedsSave || report.ChangedEntries();  // the vault's own file lacks them
    return report;
}

TMergeReport TVault::MergeFile(const std::string& fileName, std::string_view password)
{
    if (!isOpen_) {
        throw EVaultError("No vault is open.");
    }
    TVault other;
    LoadOtherFile(other, fileName, salt_, iterations_, encKey_, macKey_, &password,
                  [](TVault& into, TBytes& image, std::span<const std::uint8_t> enc,
                     std::span<const std::uint8_t> mac) { into.DecryptAndLoad(image, enc, mac, false); });
    TMergeReport report = MergeVersion(other, false);
    report.NeedsSave = report.NeedsSave || report.ChangedEntries();  // the vault's own file lacks them
    return report;
}

// The merge
// ---------

TMergeReport TVault::MergeVersion(TVault& other, bool useBase)
{
    TMergeReport report;
    AssignMissingIds();  // our own ids are unique from here on

    const std::size_t ownCount = entries_.size();
    const std::size_t otherCount = other.entries_.size();
    // Both sides digested with this vault's key, in wiped memory; their ids read as keys on the
    // way, while each entry is at hand.
    std::vector<TEntryKey> ownKeys;
    std::vector<TEntryKey> otherKeys;
    std::vector<bool> ownValid;
    std::vector<bool> otherValid;
    const TBytes ownDigestBlock = ContentDigests(entries_, ownKeys, ownValid);
    const TBytes otherDigestBlock = ContentDigests(other.entries_, otherKeys, otherValid);
    const auto ownDigest = [&](std::size_t i) { return ownDigestBlock.data() + i * EntryDigestLength; };
    const auto otherDigest = [&](std::size_t j) { return otherDigestBlock.data() + j * EntryDigestLength; };

    TEntryIndex ownById;
    ownById.Reserve(ownCount);
    for (std::size_t i = 0; i < ownCount; ++i) {
        ownById.Insert(ownKeys[i], i);  // every own id is valid and unique by now
    }

    // The other version's ids: valid and unique ones stand; the rest (an older writer's entries,
    // or a repeated id) are matched to entries known here, by content, then by title, username,
    // password and url; what matches nothing is new.
    TEntryIndex otherById;  // the ids taken there
    otherById.Reserve(otherCount);
    std::vector<std::size_t> unmatched;
    for (std::size_t i = 0; i < otherCount; ++i) {
        TVaultEntry& entry = *other.entries_[i];
        if (otherValid[i] && otherById.Insert(otherKeys[i], i)) {
            continue;
        }
        entry.Id.clear();
        unmatched.push_back(i);
    }
    if (!unmatched.empty()) {
        std::unordered_multimap<TDigestRef, TEntryKey, TDigestRefHash> byContent;
        byContent.reserve((useBase ? base_.Count() : 0) + ownCount);
        if (useBase) {
            for (std::size_t k = 0; k < base_.Count(); ++k) {
                if (!otherById.Contains(base_.KeyAt(k))) {
                    byContent.emplace(TDigestRef{base_.DigestAt(k)}, base_.KeyAt(k));
                }
            }
        }
        for (std::size_t i = 0; i < ownCount; ++i) {
            if (!otherById.Contains(ownKeys[i])) {
                byContent.emplace(TDigestRef{ownDigest(i)}, ownKeys[i]);
            }
        }
        TDuplicateIndex byFields;
        byFields.Reserve(ownCount);
        for (std::size_t i = 0; i < ownCount; ++i) {
            if (!otherById.Contains(ownKeys[i])) {
                byFields.Insert(*entries_[i], std::int32_t(i));
            }
        }
        std::vector<std::size_t> stillUnmatched;
        for (const std::size_t i : unmatched) {
            TVaultEntry& entry = *other.entries_[i];
            bool matched = false;
            const auto [first, last] = byContent.equal_range(TDigestRef{otherDigest(i)});
            for (auto candidate = first; candidate != last && !matched; ++candidate) {
                if (!otherById.Contains(candidate->second)) {
                    otherKeys[i] = candidate->second;
                    matched = true;
                }
            }
            if (!matched) {
                std::int32_t position = -1;
                if (byFields.Find(entry, position) && !otherById.Contains(ownKeys[std::size_t(position)])) {
                    otherKeys[i] = ownKeys[std::size_t(position)];
                    matched = true;
                }
            }
            if (!matched) {
                stillUnmatched.push_back(i);
                continue;
            }
            entry.Id = EntryKeyText(otherKeys[i]);
            otherById.Insert(otherKeys[i], i);
        }
        for (const std::size_t i : stillUnmatched) {
            std::string id;
            TEntryKey key;
            do {
                id = NewEntryId();
                ParseEntryKey(id, key);
            } while (otherById.Contains(key) || ownById.Contains(key));
            other.entries_[i]->Id = std::move(id);
            otherKeys[i] = key;
            otherById.Insert(key, i);
        }
    }

    std::unordered_map<std::string_view, double> otherDeleted;
    std::unordered_map<std::string_view, double> ownDeleted;
    if (!useBase) {
        for (const TDeletedEntry& record : other.deleted_) {
            auto& time = otherDeleted[record.Id];
            time = std::max(time, record.Modified);
        }
        for (const TDeletedEntry& record : deleted_) {
            auto& time = ownDeleted[record.Id];
            time = std::max(time, record.Modified);
        }
    }
    const auto baseDigest = [this, useBase](const TEntryKey& key) -> const std::uint8_t* {
        return useBase ? base_.Find(key) : nullptr;
    };

    // Everything that can fail is prepared before the vault changes: the merged list, the copies
    // and the texts of conflict copies.
    std::vector<bool> otherUsed(otherCount, false);
    std::vector<std::pair<TVaultEntry*, const TVaultEntry*>> takeOther;  // our entry, its new content
    std::vector<std::size_t> dropped;                                    // our entries removed
    const std::string conflictSuffix = " (conflict " + DateText(Now()) + ")";

    const auto conflictCopy = [&](const TVaultEntry& own) {
        auto copy = std::make_unique<TVaultEntry>(own);
        copy->Id = NewEntryId();
        copy->Title.append(conflictSuffix);
        return copy;
    };

    // In our order: each entry stays, takes the other side's content, is removed, or is kept twice.
    std::vector<std::unique_ptr<TVaultEntry>> copies;
    std::vector<std::size_t> copyAfter;  // the position of the entry each copy follows
    std::vector<bool> keepOwn(ownCount, true);
    for (std::size_t i = 0; i < ownCount; ++i) {
        TVaultEntry& own = *entries_[i];
        const std::uint8_t* base = baseDigest(ownKeys[i]);
        const std::size_t found = otherById.Find(ownKeys[i]);
        if (found != TEntryKeyTable::NotFound) {
            const std::size_t j = found;
            otherUsed[j] = true;
            const TVaultEntry& theirs = *other.entries_[j];
            if (SameDigest(ownDigest(i), otherDigest(j))) {
                continue;
            }
            bool takeTheirs;
            bool conflict = false;
            if (useBase) {
                takeTheirs = base != nullptr && SameDigest(base, ownDigest(i));
                conflict = !takeTheirs && !(base != nullptr && SameDigest(base, otherDigest(j)));
            } else {
                takeTheirs = theirs.Modified > own.Modified;
                conflict = theirs.Modified == own.Modified;
            }
            if (conflict) {
                copies.push_back(conflictCopy(own));
                copyAfter.push_back(i);
                takeOther.emplace_back(&own, &theirs);
                ++report.Conflicts;
                report.NeedsSave = true;
            } else if (takeTheirs) {
                takeOther.emplace_back(&own, &theirs);
                ++report.Updated;
            } else {
                report.NeedsSave = true;
            }
            continue;
        }
        // The other version lacks it.
        bool deletedThere;
        if (useBase) {
            deletedThere = base != nullptr && SameDigest(base, ownDigest(i));  // an edit here beats the deletion
        } else {
            const auto record = otherDeleted.find(own.Id);
            deletedThere = record != otherDeleted.end() && own.Modified <= record->second;
        }
        if (deletedThere) {
            keepOwn[i] = false;
            dropped.push_back(i);
            ++report.Removed;
        } else {
            report.NeedsSave = true;  // added here, or edited here and deleted there
        }
    }

    // Entries only the other version holds: added there, or deleted here.
    std::vector<std::unique_ptr<TVaultEntry>> additions;
    std::unordered_set<std::string_view> restoredIds;
    for (std::size_t j = 0; j < otherCount; ++j) {
        if (otherUsed[j]) {
            continue;
        }
        const TVaultEntry& theirs = *other.entries_[j];
        const std::uint8_t* base = baseDigest(otherKeys[j]);
        bool restored = false;
        if (useBase) {
            if (base != nullptr) {
                if (SameDigest(base, otherDigest(j))) {
                    report.NeedsSave = true;  // deleted here, unchanged there: stays deleted
                    continue;
                }
                restored = true;  // deleted here, edited there: the edit wins
            }
        } else {
            const auto record = ownDeleted.find(theirs.Id);
            if (record != ownDeleted.end()) {
                if (theirs.Modified <= record->second) {
                    continue;
                }
                restored = true;
            }
        }
        additions.push_back(std::make_unique<TVaultEntry>(theirs));
        if (restored) {
            restoredIds.insert(theirs.Id);
            ++report.Restored;
        } else {
            ++report.Added;
        }
    }

    // The deletion records of both sides, once per id, without the ids of merged entries.
    std::unordered_map<std::string_view, double> records;
    records.reserve(deleted_.size() + other.deleted_.size() + dropped.size());
    for (const std::vector<TDeletedEntry>* list : {&deleted_, &other.deleted_}) {
        for (const TDeletedEntry& record : *list) {
            const auto [place, inserted] = records.emplace(record.Id, record.Modified);
            if (!inserted) {
                place->second = std::max(place->second, record.Modified);
            }
        }
    }
    std::vector<TDeletedEntry> deleted;
    deleted.reserve(records.size());
    for (const auto& [id, time] : records) {
        TEntryKey key;
        const bool valid = ParseEntryKey(id, key);
        const std::size_t own = valid ? ownById.Find(key) : TEntryKeyTable::NotFound;
        const std::size_t theirs = valid ? otherById.Find(key) : TEntryKeyTable::NotFound;
        if (!restoredIds.contains(id) && !(own != TEntryKeyTable::NotFound && keepOwn[own]) &&
            !(theirs != TEntryKeyTable::NotFound && otherUsed[theirs])) {
            deleted.push_back(TDeletedEntry{std::string(id), time});
        }
    }
    std::sort(deleted.begin(), deleted.end(), [](const TDeletedEntry& a, const TDeletedEntry& b) {
        return a.Modified != b.Modified ? a.Modified < b.Modified : a.Id < b.Id;
    });
    if (deleted.size() > MaxDeletedRecords) {
        deleted.erase(deleted.begin(), deleted.begin() + std::ptrdiff_t(deleted.size() - MaxDeletedRecords));
    }
    if (deleted.size() != other.deleted_.size()) {
        report.NeedsSave = true;
    }

    // The new common version: the other side's entries as it holds them (every id valid by now).
    TMergeBase newBase;
    if (useBase) {
        newBase.Reserve(otherCount);
        for (std::size_t j = 0; j < otherCount; ++j) {
            newBase.Put(otherKeys[j], otherDigest(j));  // every id there taken or given by now
        }
    }
    std::vector<std::unique_ptr<TVaultEntry>> merged;
    merged.reserve(ownCount + copies.size() + additions.size());

    // From here on only Assign's copies of texts allocate; each leaves a whole entry.
    for (const auto& [own, theirs] : takeOther) {
        own->Assign(*theirs);
    }
    std::size_t nextCopy = 0;
    for (std::size_t i = 0; i < ownCount; ++i) {
        if (keepOwn[i]) {
            merged.push_back(std::move(entries_[i]));
        } else {
            entries_[i]->Wipe();
            entries_[i].reset();
        }
        while (nextCopy < copies.size() && copyAfter[nextCopy] == i) {
            merged.push_back(std::move(copies[nextCopy++]));
        }
    }
    for (auto& addition : additions) {
        merged.push_back(std::move(addition));
    }
    entries_ = std::move(merged);
    deleted_ = std::move(deleted);
    if (useBase) {
        base_.Swap(newBase);
    }
    return report;
}
