// Sharing one vault file between devices: entry ids, deletion records, noticing another writer and
// the merge of its version.
//
// The common version of a three-way merge is the file as this vault last read or wrote it: for
// each entry id, a digest of the entry's content then. Digests are keyed with a random key of the
// vault's own, so that a digest of a password cannot be tested against guesses, and they live in
// memory that is wiped.
#include "VaultStore.h"

#include "DuplicateIndex.h"
#include "FileIO.h"
#include "store/TextRules.h"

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

// Hash of a digest for the hash tables: its first eight bytes, uniform already.
struct TDigestHash {
    std::size_t operator()(const TSHA256Digest& digest) const noexcept
    {
        std::size_t value;
        std::memcpy(&value, digest.data(), sizeof value);
        return value;
    }
};

std::string HexId(const std::uint8_t* bytes)
{
    static constexpr char Digits[] = "0123456789abcdef";
    std::string id(EntryIdBytes * 2, '0');
    for (std::size_t i = 0; i < EntryIdBytes; ++i) {
        id[2 * i] = Digits[bytes[i] >> 4];
        id[2 * i + 1] = Digits[bytes[i] & 0xF];
    }
    return id;
}

// The bytes of an entry's digest, gathered in a buffer on the stack and handed to SHA-256 in
// large pieces (each field alone would be a call of a few bytes). Wiped at the end: it holds
// passwords.
class TDigestInput {
public:
    explicit TDigestInput(TSHA256Context& context) noexcept : context_(context) {}
    ~TDigestInput() { SecureZero(buffer_, sizeof buffer_); }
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
        used_ = 0;
    }

private:
    TSHA256Context& context_;
    std::uint8_t buffer_[1024];
    std::size_t used_ = 0;
};

void AddLength(TDigestInput& input, std::size_t length)
{
    std::uint8_t bytes[8];
    for (int i = 0; i < 8; ++i) {
        bytes[i] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(length) >> (8 * i));
    }
    input.Add(bytes, sizeof bytes);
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

// Reads the whole file (a regular file of at most MaxVaultFileSize bytes, like Open) and its
// stamp. False when there is no such file.
bool ReadFileStamped(const std::string& path, TBytes& image, TFileStamp& stamp)
{
    struct stat info {};
    if (!StatIfExists(path, info)) {
        return false;
    }
    image = ReadRegularFile(path, MaxVaultFileSize);
    if (::stat(path.c_str(), &info) != 0) {
        throw EFileError("read", path, errno);
    }
    stamp.Known = true;
    stamp.Size = image.size();
    stamp.ModifiedNs = std::int64_t(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    stamp.Hash = SHA256OfBytes(image);
    return true;
}

void WipeDigests(std::unordered_map<std::string, TSHA256Digest>& digests) noexcept
{
    for (auto& item : digests) {
        SecureZero(item.second.data(), item.second.size());
    }
    digests.clear();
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
    return HexId(bytes);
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
        missing[i]->Id = HexId(bytes.data() + i * EntryIdBytes);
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

TSHA256Digest TVault::ContentDigest(const TVaultEntry& entry)
{
    if (digestKey_.empty()) {
        digestKey_ = RandomBytes(32);
    }
    TSHA256Context context;
    SHA256Init(context);
    {
        TDigestInput input(context);
        input.Add(digestKey_.data(), digestKey_.size());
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
    SHA256Final(context, digest);
    return digest;
}

void TVault::ForgetSync() noexcept
{
    WipeDigests(base_);
    deleted_.clear();
    stamp_ = TFileStamp();
    lastMerge_ = TMergeReport();
}

void TVault::RememberEntries()
{
    // Ids outlive saves: the digests of known ids are overwritten in place, new ids join, and
    // only when some remembered id is gone (an entry deleted or merged away) is the table swept.
    base_.reserve(entries_.size());
    for (const auto& entry : entries_) {
        base_.try_emplace(entry->Id).first->second = ContentDigest(*entry);
    }
    if (base_.size() == entries_.size()) {
        return;  // every remembered id belongs to an entry
    }
    std::unordered_set<std::string_view> present;
    present.reserve(entries_.size());
    for (const auto& entry : entries_) {
        present.insert(entry->Id);
    }
    for (auto item = base_.begin(); item != base_.end();) {
        if (present.contains(item->first)) {
            ++item;
        } else {
            SecureZero(item->second.data(), item->second.size());
            item = base_.erase(item);
        }
    }
}

void TVault::RememberFile(std::span<const std::uint8_t> image, const std::string& fileName)
{
    TFileStamp stamp;
    struct stat info {};
    if (::stat(fileName.c_str(), &info) == 0) {
        stamp.ModifiedNs = std::int64_t(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    }
    stamp.Known = true;
    stamp.Size = image.size();
    stamp.Hash = SHA256OfBytes(image);
    stamp_ = stamp;
    RememberEntries();
}

void TVault::RememberOpened(const TSHA256Digest& fileHash)
{
    TFileStamp stamp;
    struct stat info {};
    if (::stat(savePath_.c_str(), &info) == 0) {
        stamp.Size = std::uint64_t(info.st_size);
        stamp.ModifiedNs = std::int64_t(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    }
    stamp.Known = true;
    stamp.Hash = fileHash;
    stamp_ = stamp;
    RememberEntries();
}

bool TVault::ChangedOnDisk() const
{
    if (!isOpen_ || !stamp_.Known) {
        return false;
    }
    TBytes image;
    TFileStamp stamp;
    if (!ReadFileStamped(savePath_, image, stamp)) {
        return false;
    }
    return stamp.Hash != stamp_.Hash;
}

void TVault::MergeChangesOnDisk(const std::string_view* password)
{
    if (!stamp_.Known) {
        return;  // nothing read or written yet: a new vault
    }
    TBytes image;
    TFileStamp stamp;
    if (!ReadFileStamped(savePath_, image, stamp) || stamp.Hash == stamp_.Hash) {
        return;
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
    std::vector<TSHA256Digest> ownDigests(ownCount);
    std::vector<TSHA256Digest> otherDigests(otherCount);
    struct TDigestsGuard {
        std::vector<TSHA256Digest>& A;
        std::vector<TSHA256Digest>& B;
        ~TDigestsGuard()
        {
            SecureZero(A.data(), A.size() * sizeof(TSHA256Digest));
            SecureZero(B.data(), B.size() * sizeof(TSHA256Digest));
        }
    } digestsGuard{ownDigests, otherDigests};
    for (std::size_t i = 0; i < ownCount; ++i) {
        ownDigests[i] = ContentDigest(*entries_[i]);
    }
    for (std::size_t i = 0; i < otherCount; ++i) {
        otherDigests[i] = ContentDigest(*other.entries_[i]);
    }

    std::unordered_map<std::string_view, std::size_t> ownById;
    ownById.reserve(ownCount);
    for (std::size_t i = 0; i < ownCount; ++i) {
        ownById.emplace(entries_[i]->Id, i);
    }

    // The other version's ids: valid and unique ones stand; the rest (an older writer's entries,
    // or a repeated id) are matched to entries known here, by content, then by title, username,
    // password and url; what matches nothing is new.
    std::unordered_map<std::string_view, std::size_t> otherById;  // the ids taken there
    otherById.reserve(otherCount);
    std::vector<std::size_t> unmatched;
    for (std::size_t i = 0; i < otherCount; ++i) {
        TVaultEntry& entry = *other.entries_[i];
        if (IsValidEntryId(entry.Id) && otherById.emplace(entry.Id, i).second) {
            continue;
        }
        entry.Id.clear();
        unmatched.push_back(i);
    }
    if (!unmatched.empty()) {
        std::unordered_multimap<TSHA256Digest, std::string_view, TDigestHash> byContent;
        byContent.reserve(base_.size() + ownCount);
        if (useBase) {
            for (const auto& [id, digest] : base_) {
                if (!otherById.contains(id)) {
                    byContent.emplace(digest, id);
                }
            }
        }
        for (std::size_t i = 0; i < ownCount; ++i) {
            if (!otherById.contains(entries_[i]->Id)) {
                byContent.emplace(ownDigests[i], entries_[i]->Id);
            }
        }
        TDuplicateIndex byFields;
        byFields.Reserve(ownCount);
        for (std::size_t i = 0; i < ownCount; ++i) {
            if (!otherById.contains(entries_[i]->Id)) {
                byFields.Insert(*entries_[i], std::int32_t(i));
            }
        }
        std::vector<std::size_t> stillUnmatched;
        for (const std::size_t i : unmatched) {
            TVaultEntry& entry = *other.entries_[i];
            const auto [first, last] = byContent.equal_range(otherDigests[i]);
            for (auto candidate = first; candidate != last; ++candidate) {
                if (!otherById.contains(candidate->second)) {
                    entry.Id = std::string(candidate->second);
                    break;
                }
            }
            if (entry.Id.empty()) {
                std::int32_t position = -1;
                if (byFields.Find(entry, position) && !otherById.contains(entries_[std::size_t(position)]->Id)) {
                    entry.Id = entries_[std::size_t(position)]->Id;
                }
            }
            if (entry.Id.empty()) {
                stillUnmatched.push_back(i);
                continue;
            }
            otherById.emplace(entry.Id, i);
        }
        for (const std::size_t i : stillUnmatched) {
            std::string id;
            do {
                id = NewEntryId();
            } while (otherById.contains(id) || ownById.contains(id));
            other.entries_[i]->Id = std::move(id);
            otherById.emplace(other.entries_[i]->Id, i);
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
    const auto baseDigest = [this, useBase](const std::string& id) -> const TSHA256Digest* {
        if (!useBase) {
            return nullptr;
        }
        const auto found = base_.find(id);
        return found == base_.end() ? nullptr : &found->second;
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
        const TSHA256Digest* base = baseDigest(own.Id);
        const auto found = otherById.find(own.Id);
        if (found != otherById.end()) {
            const std::size_t j = found->second;
            otherUsed[j] = true;
            const TVaultEntry& theirs = *other.entries_[j];
            if (ownDigests[i] == otherDigests[j]) {
                continue;
            }
            bool takeTheirs;
            bool conflict = false;
            if (useBase) {
                takeTheirs = base != nullptr && *base == ownDigests[i];
                conflict = !takeTheirs && !(base != nullptr && *base == otherDigests[j]);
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
            deletedThere = base != nullptr && *base == ownDigests[i];  // an edit here beats the deletion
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
        const TSHA256Digest* base = baseDigest(theirs.Id);
        bool restored = false;
        if (useBase) {
            if (base != nullptr) {
                if (*base == otherDigests[j]) {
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
        if (!restoredIds.contains(id) && !(ownById.contains(id) && keepOwn[ownById[id]]) &&
            !(otherById.contains(id) && otherUsed[otherById[id]])) {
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

    // The new common version: the other side's entries as it holds them. Ids it shares with
    // the old one keep their nodes.
    std::vector<std::string> newIds;
    if (useBase) {
        for (std::size_t j = 0; j < otherCount; ++j) {
            if (!base_.contains(other.entries_[j]->Id)) {
                newIds.push_back(other.entries_[j]->Id);
            }
        }
        base_.reserve(base_.size() + newIds.size());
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
        for (auto item = base_.begin(); item != base_.end();) {
            const auto found = otherById.find(item->first);
            if (found == otherById.end()) {
                SecureZero(item->second.data(), item->second.size());
                item = base_.erase(item);
            } else {
                item->second = otherDigests[found->second];
                ++item;
            }
        }
        for (std::string& id : newIds) {
            const std::size_t j = otherById.at(id);
            base_.emplace(std::move(id), otherDigests[j]);
        }
    }
    return report;
}
