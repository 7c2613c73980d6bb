// The content document: the program's own JSON writer and reader, so that the decrypted text and
// every string parsed from it live only in memory that is wiped.
//
// Reading rules beyond RFC 8259's grammar:
// - a duplicate key: the last one wins, in the root object ("entries") and in entry objects;
// - string bytes outside ASCII are kept exactly as they stand, even when they are not valid
//   UTF-8, so that whatever the writer stored reads back unchanged;
// - a \u escape of a lone surrogate reads as U+FFFD;
// - a number outside the range of a double reads as 0;
// - a byte order mark before the document is ignored;
// - containers nested deeper than MaxNestingDepth make the document unreadable;
// - an entry's "history" follows the same rules inside: an element that is not an object is
//   skipped, an item's "password" that is not a string reads as empty, an "until" that is not a
//   number as 0;
// - an entry's "id" that is not a string reads as empty; the root's "deleted" keeps each object
//   element whose "id" is a string ("modified" a number, else 0), other elements are skipped;
// - an element of "entries" that is an object without any of the entry's keys ("title",
//   "username", "password", "url", "category", "notes", "icon", "color", "modified", "id",
//   "history", "otp") is skipped like an element that is no object. It holds nothing, our writer
//   never writes one, and an entry in memory takes about a hundred times the three bytes of "{},":
//   a document of nothing but empty objects would otherwise need memory far out of proportion to
//   its size.
#include "VaultStore.h"

#include "EntryPipeline.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <functional>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define KH_SCAN_SSE2 1
#endif

namespace {

constexpr const char* UnreadableMessage = "The vault content could not be read.";
constexpr const char* NotValidMessage = "The vault content is not valid.";
constexpr int MaxNestingDepth = 64;

// Writing
// -------

// Bytes that may stand in a JSON string as they are.
inline bool IsPlainStringByte(unsigned char c) noexcept
{
    return c >= 0x20 && c != '"' && c != '\\';
}

// The number of bytes from `text` on that may stand in a JSON string as they are (stopping at a
// quote, a backslash, a control character or the end).
std::size_t PlainRunLength(const char* text, std::size_t length) noexcept
{
    std::size_t i = 0;
#if defined(KH_SCAN_SSE2)
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i highestControl = _mm_set1_epi8(0x1F);
    for (; i + 16 <= length; i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
        // A control byte is one whose unsigned minimum with 0x1F is itself.
        const __m128i stops = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, quote), _mm_cmpeq_epi8(bytes, backslash)),
                                           _mm_cmpeq_epi8(_mm_min_epu8(bytes, highestControl), bytes));
        const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(stops));
        if (mask != 0) {
            return i + static_cast<std::size_t>(std::countr_zero(mask));
        }
    }
#endif
    while (i < length && IsPlainStringByte(static_cast<unsigned char>(text[i]))) {
        ++i;
    }
    return i;
}

// The document is written either into a text (ContentToJson) or straight into the file image
// that is then encrypted in place (BuildFileImage): no second copy of the plain text exists.
class TImageOut {
public:
    // Writes after the image's bytes, into the room reserved behind them (more is made when that
    // runs out; the old block is wiped as it is released). Finish cuts the image to what was written.
    explicit TImageOut(TBytes& image) : image_(image), used_(image.size()) { image_.resize(image_.capacity()); }
    void append(const char* text, std::size_t length)
    {
        if (length > image_.size() - used_) {
            Grow(length);
        }
        std::memcpy(image_.data() + used_, text, length);
        used_ += length;
    }
    void append(const char* text) { append(text, std::strlen(text)); }
    void push_back(char c)
    {
        if (used_ == image_.size()) {
            Grow(1);
        }
        image_[used_++] = static_cast<std::uint8_t>(c);
    }
    void Finish() { image_.resize(used_); }

private:
    void Grow(std::size_t length) { image_.resize(std::max(image_.size() * 2, used_ + length)); }

    TBytes& image_;
    std::size_t used_;
};

template <typename TOut>
void AppendJsonString(TOut& out, std::string_view text)
{
    static constexpr char HexDigits[] = "0123456789ABCDEF";
    out.push_back('"');
    std::size_t i = 0;
    for (;;) {
        const std::size_t run = PlainRunLength(text.data() + i, text.size() - i);
        out.append(text.data() + i, run);
        i += run;
        if (i >= text.size()) {
            break;
        }
        const auto c = static_cast<unsigned char>(text[i++]);
        switch (c) {
        case '"':
            out.append("\\\"");
            break;
        case '\\':
            out.append("\\\\");
            break;
        case 8:
            out.append("\\b");
            break;
        case 9:
            out.append("\\t");
            break;
        case 10:
            out.append("\\n");
            break;
        case 12:
            out.append("\\f");
            break;
        case 13:
            out.append("\\r");
            break;
        default: {
            const char escape[] = {'\\', 'u', '0', '0', HexDigits[c >> 4], HexDigits[c & 0xF]};
            out.append(escape, sizeof escape);
        }
        }
    }
    out.push_back('"');
}

// One digit, a point, 14 digits, "E", the sign and three exponent digits: 1.5 is
// "1.50000000000000E+000". std::to_chars ignores the locale. A value that is not finite has no JSON
// form; it is written as 0 so that the document stays readable.
std::size_t FormatModified(double value, char (&buffer)[32]) noexcept
{
    if (!std::isfinite(value)) {
        value = 0;
    }
    char digits[32];
    const auto result = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::scientific, 14);
    const std::string_view text(digits, static_cast<std::size_t>(result.ptr - digits));
    const std::size_t e = text.find('e');
    const std::string_view mantissa = text.substr(0, e);
    const char sign = text[e + 1];
    const std::string_view exponent = text.substr(e + 2);

    std::size_t length = 0;
    std::memcpy(buffer, mantissa.data(), mantissa.size());
    length += mantissa.size();
    buffer[length++] = 'E';
    buffer[length++] = sign;
    for (std::size_t pad = exponent.size(); pad < 3; ++pad) {
        buffer[length++] = '0';
    }
    std::memcpy(buffer + length, exponent.data(), exponent.size());
    length += exponent.size();
    return length;
}

}  // namespace

std::size_t TVault::ContentSizeEstimate() const noexcept
{
    std::size_t estimate = 32;
    for (const auto& entry : entries_) {
        estimate += 140 + entry->Title.size() + entry->Username.size() + entry->Password.size() + entry->Url.size() +
                    entry->Category.size() + entry->Notes.size() + entry->Icon.size() + entry->Color.size() +
                    entry->Otp.size() + entry->Id.size();
        for (const TPasswordHistoryItem& item : entry->History) {
            estimate += 56 + item.Password.size();
        }
    }
    estimate += deleted_.size() * 80;
    return estimate + estimate / 16;
}

namespace {

template <typename TOut>
void WriteContent(TOut& out, const std::vector<std::unique_ptr<TVaultEntry>>& entries,
                  const std::vector<TDeletedEntry>& deletedRecords, const std::function<void(std::size_t)>& afterEntry)
{
    char number[32];

    out.append("{\"format\":1,\"entries\":[");
    bool first = true;
    for (std::size_t position = 0; position < entries.size(); ++position) {
        const auto& entry = entries[position];
        out.append(first ? "{\"title\":" : ",{\"title\":");
        first = false;
        AppendJsonString(out, entry->Title);
        out.append(",\"username\":");
        AppendJsonString(out, entry->Username);
        out.append(",\"password\":");
        AppendJsonString(out, entry->Password);
        out.append(",\"url\":");
        AppendJsonString(out, entry->Url);
        out.append(",\"category\":");
        AppendJsonString(out, entry->Category);
        out.append(",\"notes\":");
        AppendJsonString(out, entry->Notes);
        if (!entry->Icon.empty()) {
            out.append(",\"icon\":");
            AppendJsonString(out, entry->Icon);
        }
        if (!entry->Color.empty()) {
            out.append(",\"color\":");
            AppendJsonString(out, entry->Color);
        }
        out.append(",\"modified\":");
        out.append(number, FormatModified(entry->Modified, number));
        // Keys added after the first format follow "modified", each omitted when empty, so that
        // readers that know only the keys above (and ignore the others) still read every entry.
        if (!entry->Id.empty()) {
            out.append(",\"id\":");
            AppendJsonString(out, entry->Id);
        }
        if (!entry->History.empty()) {
            out.append(",\"history\":[");
            bool firstItem = true;
            for (const TPasswordHistoryItem& item : entry->History) {
                out.append(firstItem ? "{\"password\":" : ",{\"password\":");
                firstItem = false;
                AppendJsonString(out, item.Password);
                out.append(",\"until\":");
                out.append(number, FormatModified(item.Until, number));
                out.push_back('}');
            }
            out.push_back(']');
        }
        if (!entry->Otp.empty()) {
            out.append(",\"otp\":");
            AppendJsonString(out, entry->Otp);
        }
        out.push_back('}');
        if (afterEntry) {
            afterEntry(position);
        }
    }
    out.push_back(']');
    if (!deletedRecords.empty()) {
        out.append(",\"deleted\":[");
        bool firstRecord = true;
        for (const TDeletedEntry& record : deletedRecords) {
            out.append(firstRecord ? "{\"id\":" : ",{\"id\":");
            firstRecord = false;
            AppendJsonString(out, record.Id);
            out.append(",\"modified\":");
            out.append(number, FormatModified(record.Modified, number));
            out.push_back('}');
        }
        out.push_back(']');
    }
    out.push_back('}');
}

}  // namespace

TSecretString TVault::ContentToJson() const
{
    TSecretString out;
    out.reserve(ContentSizeEstimate());
    WriteContent(out, entries_, deleted_, {});
    return out;
}

void TVault::AppendContent(TBytes& image, const std::function<void(std::size_t)>& afterEntry) const
{
    TImageOut out(image);
    WriteContent(out, entries_, deleted_, afterEntry);
    out.Finish();
}

// Reading
// -------

namespace {

struct TUnreadable {};

using TEntryList = std::vector<std::unique_ptr<TVaultEntry>>;

// The ids taken so far while a document loads: the first entry with an id keeps it; an entry
// without a valid id, or with the id of an entry before it, is missing one. An open-addressing
// table of 32 bits of each id's hash and the entry's place in the list (eight bytes a slot),
// filled while the entries are read, when each id is still in the cache; the table slot of an
// id is fetched a few entries before it is needed. The table lies in secure memory: not for
// secrecy, but because large blocks there lie on huge pages, so that a fresh process fills it
// with a page fault or two instead of hundreds.
class TIdChecker {
public:
    // `expected`: about how many entries the document holds.
    TIdChecker(const TEntryList& entries, std::size_t expected) : entries_(entries)
    {
        while ((std::size_t{1} << bits_) < expected && bits_ < 31) {
            ++bits_;
        }
        table_.assign(std::size_t{1} << bits_, 0);
    }

    // Forgets every id (a later "entries" replaces the list).
    void Clear() noexcept
    {
        std::fill(table_.begin(), table_.end(), 0);
        used_ = 0;
        pending_ = 0;
        missing_.clear();
    }

    // The entry at `position` joined the list (its Id as read, the last "id" of the object
    // deciding); every entry before it was added already.
    void Add(std::size_t position)
    {
        const std::string& id = entries_[position]->Id;
        if (!IsLowerHexId(id)) {
            missing_.push_back(position);
            return;
        }
        if (pending_ == Ahead) {
            Insert(queue_[next_]);
            --pending_;
        }
        const TPending item{HashOf(id), static_cast<std::uint32_t>(position)};
        __builtin_prefetch(&table_[SlotOf(item.Hash)]);
        queue_[(next_ + pending_) % Ahead] = item;
        ++pending_;
    }

    // The positions of the entries missing an id, once every entry was added.
    const std::vector<std::size_t>& Missing()
    {
        while (pending_ > 0) {
            Insert(queue_[next_]);
            --pending_;
        }
        return missing_;
    }

private:
    struct TPending {
        std::uint32_t Hash;
        std::uint32_t Position;
    };
    static constexpr std::size_t Ahead = 8;

    // IsValidEntryId without a branch for each digit (random digits defeat branch prediction).
    static bool IsLowerHexId(std::string_view id) noexcept
    {
        if (id.size() != 32) {
            return false;
        }
        unsigned bad = 0;
        for (const char c : id) {
            const unsigned byte = static_cast<unsigned char>(c);
            bad |= static_cast<unsigned>(byte - '0' > 9u) & static_cast<unsigned>(byte - 'a' > 5u);
        }
        return bad == 0;
    }

    // Takes the oldest pending id into the table, or records its entry as missing one.
    void Insert(const TPending& item)
    {
        next_ = (next_ + 1) % Ahead;
        const std::string& id = entries_[item.Position]->Id;
        std::size_t slot = SlotOf(item.Hash);
        const std::size_t mask = table_.size() - 1;
        for (; table_[slot] != 0; slot = (slot + 1) & mask) {
            if (static_cast<std::uint32_t>(table_[slot] >> 32) == item.Hash &&
                entries_[(table_[slot] & 0xFFFFFFFFu) - 1]->Id == id) {
                missing_.push_back(item.Position);
                return;
            }
        }
        table_[slot] = (std::uint64_t{item.Hash} << 32) | (std::uint64_t{item.Position} + 1);
        if (++used_ * 16 > table_.size() * 13) {  // at most 13/16 full
            Grow();
        }
    }

    // Every 32-digit id mixed down to 32 bits (the final mix of SplitMix64 spreads ids that a
    // writer did not draw at random).
    static std::uint32_t HashOf(std::string_view id) noexcept
    {
        std::uint64_t words[4];
        std::memcpy(words, id.data(), sizeof words);
        std::uint64_t mixed = words[0] ^ std::rotl(words[1], 16) ^ std::rotl(words[2], 32) ^ std::rotl(words[3], 48);
        mixed = (mixed ^ (mixed >> 30)) * 0xBF58476D1CE4E5B9u;
        mixed = (mixed ^ (mixed >> 27)) * 0x94D049BB133111EBu;
        return static_cast<std::uint32_t>((mixed ^ (mixed >> 31)) >> 32);
    }

    std::size_t SlotOf(std::uint32_t hash) const noexcept { return std::size_t{hash} >> (32 - bits_); }

    void Grow()
    {
        TTable old(std::size_t{1} << (bits_ + 1), 0);
        old.swap(table_);
        ++bits_;
        const std::size_t mask = table_.size() - 1;
        for (const std::uint64_t item : old) {
            if (item != 0) {
                std::size_t slot = SlotOf(static_cast<std::uint32_t>(item >> 32));
                while (table_[slot] != 0) {
                    slot = (slot + 1) & mask;
                }
                table_[slot] = item;
            }
        }
    }

    using TTable = std::vector<std::uint64_t, TZeroingAllocator<std::uint64_t>>;
    const TEntryList& entries_;
    TTable table_;  // hash << 32 | position + 1; 0: free
    std::size_t used_ = 0;
    int bits_ = 4;
    TPending queue_[Ahead] = {};  // ids waiting for their table slot, oldest at next_
    std::size_t next_ = 0;
    std::size_t pending_ = 0;
    std::vector<std::size_t> missing_;
};

class TContentReader {
public:
    // `ids`: when given, checks each entry's id as it is read. `consumed`: when given, is told
    // from time to time (between entries) how much of the text lies behind the reader for good.
    // `pipeline`: when given, is handed each entry of the list as soon as it is complete.
    TContentReader(std::string_view text, TIdChecker* ids, const std::function<void(std::size_t)>* consumed,
                   TEntryPipeline* pipeline) noexcept
        : text_(text), ids_(ids), consumed_(consumed), pipeline_(pipeline)
    {
    }
    ~TContentReader() { WipeString(scratch_); }
    TContentReader(const TContentReader&) = delete;
    TContentReader& operator=(const TContentReader&) = delete;

    // Parses the whole document. Returns false when the root is not an object; raises
    // TUnreadable when the text is not JSON.
    bool Read(TEntryList& entries, std::vector<TDeletedEntry>& deleted)
    {
        static constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";
        if (text_.starts_with(ByteOrderMark)) {
            pos_ = ByteOrderMark.size();
        }
        SkipSpace();
        const bool isObject = Peek() == '{';
        if (isObject) {
            ReadRoot(entries, deleted);
        } else {
            SkipValue();
        }
        SkipSpace();
        if (pos_ != text_.size()) {
            throw TUnreadable{};
        }
        return isObject;
    }

private:
    char Peek() const noexcept { return pos_ < text_.size() ? text_[pos_] : '\0'; }

    void Expect(char c)
    {
        if (Peek() != c || pos_ >= text_.size()) {
            throw TUnreadable{};
        }
        ++pos_;
    }

    void SkipSpace() noexcept
    {
        while (pos_ < text_.size()) {
            const char c = text_[pos_];
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r') {
                return;
            }
            ++pos_;
        }
    }

    void EnterContainer()
    {
        if (++depth_ > MaxNestingDepth) {
            throw TUnreadable{};
        }
    }

    // After a member or element: true when another follows, false at the closing bracket.
    bool NextItem(char closing)
    {
        SkipSpace();
        const char c = Peek();
        if (c == ',' && pos_ < text_.size()) {
            ++pos_;
            SkipSpace();
            return true;
        }
        Expect(closing);
        --depth_;
        return false;
    }

    // Opens a container; false when it is empty (and already closed).
    bool OpenContainer(char opening, char closing)
    {
        Expect(opening);
        EnterContainer();
        SkipSpace();
        if (Peek() == closing && pos_ < text_.size()) {
            ++pos_;
            --depth_;
            return false;
        }
        return true;
    }

    // Reads a member's key, then the colon. A key without escapes is read where it stands, any
    // other into the scratch text.
    std::string_view ReadKey()
    {
        std::string_view key = ReadUnescapedString();
        if (key.data() == nullptr) {
            scratch_.clear();
            ReadString(scratch_);
            key = scratch_;
        }
        SkipSpace();
        Expect(':');
        SkipSpace();
        return key;
    }

    // At a string without escapes: reads it and returns its text where it stands; otherwise
    // reads nothing and returns a view without data.
    std::string_view ReadUnescapedString() noexcept
    {
        if (Peek() != '"') {
            return {};
        }
        const std::size_t start = pos_ + 1;
        const std::size_t end = start + PlainRunLength(text_.data() + start, text_.size() - start);
        if (end >= text_.size() || text_[end] != '"') {
            return {};
        }
        pos_ = end + 1;
        return text_.substr(start, end - start);
    }

    void ReadRoot(TEntryList& entries, std::vector<TDeletedEntry>& deleted)
    {
        if (!OpenContainer('{', '}')) {
            return;
        }
        do {
            const std::string_view key = ReadKey();
            if (key == "deleted") {
                deleted.clear();  // the last "deleted" decides
                if (Peek() == '[') {
                    ReadDeleted(deleted);
                    continue;
                }
                SkipValue();
                continue;
            }
            const bool isEntries = key == "entries";
            if (isEntries) {
                if (pipeline_ != nullptr) {
                    pipeline_->Restart();  // done with the entries before they go
                }
                entries.clear();  // the last "entries" decides; released entries wipe themselves
                if (ids_ != nullptr) {
                    ids_->Clear();
                }
                if (Peek() == '[') {
                    ReadEntries(entries);
                    continue;
                }
            }
            SkipValue();
        } while (NextItem('}'));
    }

    void ReadEntries(TEntryList& entries)
    {
        if (!OpenContainer('[', ']')) {
            return;
        }
        std::unique_ptr<TVaultEntry> entry;  // reused while objects turn out empty
        do {
            if (Peek() == '{') {
                if (!entry) {
                    entry = std::make_unique<TVaultEntry>();
                }
                if (ReadEntry(*entry)) {
                    entries.push_back(std::move(entry));
                    if (ids_ != nullptr) {
                        ids_->Add(entries.size() - 1);
                    }
                    if (pipeline_ != nullptr) {
                        pipeline_->Add(*entries.back());
                    }
                }
            } else {
                SkipValue();
            }
            if (consumed_ != nullptr && pos_ - reported_ >= ReportStep) {
                reported_ = pos_;
                (*consumed_)(pos_);
            }
        } while (NextItem(']'));
        if (consumed_ != nullptr) {
            reported_ = pos_;
            (*consumed_)(pos_);  // the list, nearly all of the text, is read
        }
    }

    // An array whose object elements are records and whose other elements are skipped. For each
    // object, start() begins a record; member(key) reads that member's value and returns true, or
    // returns false to have the value skipped; finish() ends the record.
    template <typename TStart, typename TMember, typename TFinish>
    void ReadRecords(TStart&& start, TMember&& member, TFinish&& finish)
    {
        if (!OpenContainer('[', ']')) {
            return;
        }
        do {
            if (Peek() != '{') {
                SkipValue();
                continue;
            }
            start();
            if (OpenContainer('{', '}')) {
                do {
                    if (!member(ReadKey())) {
                        SkipValue();
                    }
                } while (NextItem('}'));
            }
            finish();
        } while (NextItem(']'));
    }

    // "deleted": each object element with a string "id" is a record; others are skipped.
    void ReadDeleted(std::vector<TDeletedEntry>& deleted)
    {
        TDeletedEntry record;
        bool hasId = false;
        ReadRecords(
            [&] {
                record = TDeletedEntry();
                hasId = false;
            },
            [&](std::string_view key) {
                if (key == "id") {
                    hasId = Peek() == '"';
                    record.Id.clear();
                    if (hasId) {
                        ReadPlainString(record.Id);
                    }
                    return hasId;
                }
                if (key == "modified") {
                    record.Modified = ReadNumberOrZero();
                    return true;
                }
                return false;
            },
            [&] {
                if (hasId) {
                    deleted.push_back(std::move(record));
                }
            });
    }

    // A string that holds no secret (an id) into an ordinary string.
    void ReadPlainString(std::string& out)
    {
        if (const std::string_view text = ReadUnescapedString(); text.data() != nullptr) {
            out.assign(text);
            return;
        }
        scratch_.clear();
        ReadString(scratch_);
        out.assign(scratch_.begin(), scratch_.end());
        WipeString(scratch_);
    }

    TSecretString* TextField(TVaultEntry& entry, std::string_view key) const noexcept
    {
        if (key == "title")
            return &entry.Title;
        if (key == "username")
            return &entry.Username;
        if (key == "password")
            return &entry.Password;
        if (key == "url")
            return &entry.Url;
        if (key == "category")
            return &entry.Category;
        if (key == "notes")
            return &entry.Notes;
        if (key == "icon")
            return &entry.Icon;
        if (key == "color")
            return &entry.Color;
        if (key == "otp")
            return &entry.Otp;
        return nullptr;
    }

    // Reads one entry object; false when it has none of the entry's keys (and so left `entry`
    // as it was: empty).
    bool ReadEntry(TVaultEntry& entry)
    {
        if (!OpenContainer('{', '}')) {
            return false;
        }
        bool hasEntryKey = false;
        do {
            const std::string_view key = ReadKey();
            // A later duplicate key replaces the earlier value, also by the empty text or 0
            // when its value has the wrong type.
            if (TSecretString* field = TextField(entry, key)) {
                hasEntryKey = true;
                WipeString(*field);
                if (Peek() == '"') {
                    ReadString(*field);
                    continue;
                }
            } else if (key == "modified") {
                hasEntryKey = true;
                entry.Modified = ReadNumberOrZero();
                continue;
            } else if (key == "id") {
                hasEntryKey = true;
                entry.Id.clear();
                if (Peek() == '"') {
                    ReadPlainString(entry.Id);
                    continue;
                }
            } else if (key == "history") {
                hasEntryKey = true;
                for (TPasswordHistoryItem& item : entry.History) {
                    WipeString(item.Password);
                }
                entry.History.clear();
                if (Peek() == '[') {
                    ReadHistory(entry.History);
                    continue;
                }
            }
            SkipValue();
        } while (NextItem('}'));
        return hasEntryKey;
    }

    // A JSON number, or 0 after skipping a value of any other type.
    double ReadNumberOrZero()
    {
        if (Peek() == '-' || (Peek() >= '0' && Peek() <= '9')) {
            return ReadNumber();
        }
        SkipValue();
        return 0;
    }

    // "history": every object element is an item ("password" a string, else empty; "until" a
    // number, else 0; the last duplicate key wins); other elements are skipped.
    void ReadHistory(std::vector<TPasswordHistoryItem>& history)
    {
        ReadRecords([&] { history.emplace_back(); },
                    [&](std::string_view key) {
                        TPasswordHistoryItem& item = history.back();
                        if (key == "password") {
                            WipeString(item.Password);
                            if (Peek() == '"') {
                                ReadString(item.Password);
                                return true;
                            }
                            return false;
                        }
                        if (key == "until") {
                            item.Until = ReadNumberOrZero();
                            return true;
                        }
                        return false;
                    },
                    [] {});
    }

    void SkipValue()
    {
        switch (Peek()) {
        case '{':
            if (OpenContainer('{', '}')) {
                do {
                    ReadKey();
                    SkipValue();
                } while (NextItem('}'));
            }
            return;
        case '[':
            if (OpenContainer('[', ']')) {
                do {
                    SkipValue();
                } while (NextItem(']'));
            }
            return;
        case '"':
            scratch_.clear();
            ReadString(scratch_);
            WipeString(scratch_);
            return;
        case 't':
            ExpectWord("true");
            return;
        case 'f':
            ExpectWord("false");
            return;
        case 'n':
            ExpectWord("null");
            return;
        default:
            ReadNumber();
            return;
        }
    }

    void ExpectWord(std::string_view word)
    {
        if (text_.substr(pos_, word.size()) != word) {
            throw TUnreadable{};
        }
        pos_ += word.size();
    }

    bool AtDigit() const noexcept { return pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9'; }

    void SkipDigits() noexcept
    {
        while (AtDigit()) {
            ++pos_;
        }
    }

    // Checks the JSON number grammar, then converts with std::from_chars (locale-independent).
    double ReadNumber()
    {
        const std::size_t start = pos_;
        if (Peek() == '-') {
            ++pos_;
        }
        if (!AtDigit()) {
            throw TUnreadable{};
        }
        if (text_[pos_] == '0') {
            ++pos_;
        } else {
            SkipDigits();
        }
        if (Peek() == '.') {
            ++pos_;
            if (!AtDigit()) {
                throw TUnreadable{};
            }
            SkipDigits();
        }
        if (Peek() == 'e' || Peek() == 'E') {
            ++pos_;
            if (Peek() == '+' || Peek() == '-') {
                ++pos_;
            }
            if (!AtDigit()) {
                throw TUnreadable{};
            }
            SkipDigits();
        }
        double value = 0;
        const auto result = std::from_chars(text_.data() + start, text_.data() + pos_, value);
        if (result.ec != std::errc() || result.ptr != text_.data() + pos_) {
            return 0;  // out of a double's range
        }
        return value;
    }

    unsigned ReadHex4()
    {
        if (text_.size() - pos_ < 4) {
            throw TUnreadable{};
        }
        unsigned value = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = text_[pos_++];
            unsigned digit;
            if (c >= '0' && c <= '9') {
                digit = static_cast<unsigned>(c - '0');
            } else if (c >= 'a' && c <= 'f') {
                digit = static_cast<unsigned>(c - 'a' + 10);
            } else if (c >= 'A' && c <= 'F') {
                digit = static_cast<unsigned>(c - 'A' + 10);
            } else {
                throw TUnreadable{};
            }
            value = value * 16 + digit;
        }
        return value;
    }

    static void AppendUtf8(TSecretString& out, unsigned codePoint)
    {
        if (codePoint < 0x80) {
            out.push_back(static_cast<char>(codePoint));
        } else if (codePoint < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (codePoint >> 6)));
            out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
        } else if (codePoint < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (codePoint >> 12)));
            out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (codePoint >> 18)));
            out.push_back(static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
        }
    }

    // After "\u": one code point, joining a surrogate pair; a lone surrogate becomes U+FFFD.
    void ReadUnicodeEscape(TSecretString& out)
    {
        constexpr unsigned Replacement = 0xFFFD;
        unsigned codePoint = ReadHex4();
        if (codePoint >= 0xDC00 && codePoint <= 0xDFFF) {
            codePoint = Replacement;
        } else if (codePoint >= 0xD800 && codePoint <= 0xDBFF) {
            const std::size_t afterHigh = pos_;
            unsigned low = 0;
            if (text_.substr(pos_, 2) == "\\u") {
                pos_ += 2;
                low = ReadHex4();
            }
            if (low >= 0xDC00 && low <= 0xDFFF) {
                codePoint = 0x10000 + ((codePoint - 0xD800) << 10) + (low - 0xDC00);
            } else {
                pos_ = afterHigh;  // what follows is read on its own
                codePoint = Replacement;
            }
        }
        AppendUtf8(out, codePoint);
    }

    // The length of the escaped text of the string from `start` (after its opening quote) to
    // its closing quote or to where it turns out unreadable.
    std::size_t EscapedLength(std::size_t start) const noexcept
    {
        std::size_t end = start;
        for (;;) {
            end += PlainRunLength(text_.data() + end, text_.size() - end);
            if (end + 1 < text_.size() && text_[end] == '\\') {
                end += 2;
                continue;
            }
            return std::min(end, text_.size()) - start;
        }
    }

    // Appends the decoded string at the current position to `out`.
    void ReadString(TSecretString& out)
    {
        Expect('"');
        const std::size_t run = PlainRunLength(text_.data() + pos_, text_.size() - pos_);
        if (pos_ + run < text_.size() && text_[pos_ + run] == '"') {
            out.append(text_.data() + pos_, run);  // no escapes: one piece
            pos_ += run + 1;
            return;
        }
        // The decoded text is never longer than the escaped one: room for all of it at once, so
        // that the text is not moved again and again as it grows.
        out.reserve(out.size() + EscapedLength(pos_));
        for (;;) {
            const std::size_t runStart = pos_;
            pos_ += PlainRunLength(text_.data() + pos_, text_.size() - pos_);
            out.append(text_.data() + runStart, pos_ - runStart);
            if (pos_ >= text_.size()) {
                throw TUnreadable{};
            }
            const char c = text_[pos_++];
            if (c == '"') {
                return;
            }
            if (c != '\\' || pos_ >= text_.size()) {
                throw TUnreadable{};  // a raw control character, or the text ends after a backslash
            }
            switch (text_[pos_++]) {
            case '"':
                out.push_back('"');
                break;
            case '\\':
                out.push_back('\\');
                break;
            case '/':
                out.push_back('/');
                break;
            case 'b':
                out.push_back('\b');
                break;
            case 'f':
                out.push_back('\f');
                break;
            case 'n':
                out.push_back('\n');
                break;
            case 'r':
                out.push_back('\r');
                break;
            case 't':
                out.push_back('\t');
                break;
            case 'u':
                ReadUnicodeEscape(out);
                break;
            default:
                throw TUnreadable{};
            }
        }
    }

    static constexpr std::size_t ReportStep = std::size_t{256} << 10;

    std::string_view text_;
    std::size_t pos_ = 0;
    int depth_ = 0;
    TSecretString scratch_;  // keys and skipped strings with escapes
    TIdChecker* ids_;
    const std::function<void(std::size_t)>* consumed_;
    TEntryPipeline* pipeline_;
    std::size_t reported_ = 0;
};

// Entry ids as 32 lowercase hexadecimal digits, one draw from the random source for all.
void GiveNewIds(TEntryList& entries, const std::vector<std::size_t>& positions)
{
    if (positions.empty()) {
        return;
    }
    constexpr std::size_t IdBytes = 16;
    std::vector<std::uint8_t> bytes(positions.size() * IdBytes);
    RandomFill(bytes.data(), std::int64_t(bytes.size()));
    for (std::size_t i = 0; i < positions.size(); ++i) {
        entries[positions[i]]->Id = EntryIdOfBytes(bytes.data() + i * IdBytes);
    }
}

// Room for about as many entries as a document of this size holds with entries of ordinary
// length (the list grows past that when needed), so that loading a large vault does not copy
// the list again and again.
std::size_t ExpectedEntries(std::size_t textSize) noexcept
{
    return textSize / 320;
}

// Documents expected to hold this many entries on are digested on a second thread while they are
// read; smaller ones by the reader itself, as it goes.
constexpr std::size_t DigestBehindFrom = 2000;

// The keys of the entries of a list being loaded, taken in list order behind the reader (the
// rule of TIdChecker on the parsed keys): the first entry with an id keeps it; an entry without a
// valid id, or with the id of an entry before it, is missing one. Until the first such entry the
// table alone holds the keys, at the entries' positions; from then on `Keys` and `Valid` list
// every entry's key (the table still finds the ids taken).
class TLoadedKeys {
public:
    TLoadedKeys(TEntryDigests& digests, std::size_t expected) : digests_(digests)
    {
        digests_.Keys.clear();
        digests_.Valid.clear();
        digests_.Table.Clear();
        digests_.Table.Reserve(expected);
    }

    // A new list begins: the keys taken so far are forgotten.
    void Restart()
    {
        if (digests_.Table.Count() > 0 || listed_ || !missing_.empty()) {
            const std::size_t room = digests_.Table.Count();
            digests_.Keys.clear();
            digests_.Valid.clear();
            digests_.Table.Clear();
            digests_.Table.Reserve(room);
            missing_.clear();
            listed_ = false;
        }
    }

    // The entry at `index` of the list has this id.
    void Take(std::size_t index, std::string_view id)
    {
        TEntryKey key;
        const bool valid = ParseEntryKey(id, key);
        const bool kept = valid && digests_.Table.Insert(key).second;
        if (!kept) {
            missing_.push_back(index);
            if (!listed_) {
                listed_ = true;
                digests_.Keys.reserve(digests_.Table.Count() * 2 + 16);
                for (std::size_t i = 0; i < index; ++i) {
                    digests_.Keys.push_back(digests_.Table.KeyAt(i));
                }
                digests_.Valid.assign(index, true);
            }
        }
        if (listed_) {
            digests_.Keys.push_back(key);
            digests_.Valid.push_back(valid);
        }
    }

    // Once the list is read: gives the entries missing an id a new one, and lists their keys.
    void GiveMissingIds(TEntryList& entries)
    {
        GiveNewIds(entries, missing_);
        for (const std::size_t i : missing_) {
            digests_.Valid[i] = ParseEntryKey(entries[i]->Id, digests_.Keys[i]);
        }
        if (listed_) {
            digests_.Table.Clear();  // its positions are not the list's
        }
    }

private:
    TEntryDigests& digests_;
    std::vector<std::size_t> missing_;
    bool listed_ = false;
};

// Wipes the digest start when the load ends, whichever way.
struct TContextGuard {
    TSHA256Context& Context;
    ~TContextGuard() { SecureZero(&Context, sizeof Context); }
};

}  // namespace

void TVault::LoadContentJson(std::string_view text)
{
    LoadDocument(text, true, {});
}

void TVault::LoadDocument(std::string_view text, bool assignIds, const std::function<void(std::size_t)>& consumed,
                          TEntryDigests* digests, const TEntryHook* onEntry)
{
    ClearEntries();
    TEntryList().swap(entries_);  // the list is built anew below: the old one's room goes first
    deleted_.clear();
    TEntryList loaded;
    loaded.reserve(ExpectedEntries(text.size()));
    std::vector<TDeletedEntry> deleted;
    bool rootIsObject = false;
    std::unique_ptr<TIdChecker> ids;
    if (assignIds && digests == nullptr) {
        ids = std::make_unique<TIdChecker>(loaded, ExpectedEntries(text.size()));
    }
    // Declared after the list: on every way out, the digesting stops before the entries go.
    TSHA256Context start;
    TContextGuard startGuard{start};
    std::unique_ptr<TLoadedKeys> keys;
    std::unique_ptr<TEntryPipeline> pipeline;
    if (digests != nullptr) {
        DigestStart(start);
        digests->Digests.assign(ExpectedEntries(text.size()) * EntryDigestLength, 0);
        keys = std::make_unique<TLoadedKeys>(*digests, ExpectedEntries(text.size()));
        TEntryWork work;
        work.AnyOrder = [digests, &start](std::size_t i, const TVaultEntry& entry) {
            if (i * EntryDigestLength >= digests->Digests.size()) {
                digests->Digests.resize(std::max(i + 1, 2 * i) * EntryDigestLength);
            }
            DigestEntryAt(digests->Digests.data() + i * EntryDigestLength, entry, start);
        };
        work.InOrder = [&keys, onEntry](std::size_t i, const TVaultEntry& entry) {
            keys->Take(i, entry.Id);
            if (onEntry != nullptr) {
                (*onEntry)(static_cast<std::int32_t>(i), entry);
            }
        };
        work.Reserve = [digests](std::size_t count) {
            if (count * EntryDigestLength > digests->Digests.size()) {
                digests->Digests.resize(count * EntryDigestLength);
            }
        };
        work.Restart = [&keys] { keys->Restart(); };
        pipeline = std::make_unique<TEntryPipeline>(std::move(work), ExpectedEntries(text.size()) >= DigestBehindFrom);
    }
    try {
        TContentReader reader(text, ids.get(), consumed ? &consumed : nullptr, pipeline.get());
        rootIsObject = reader.Read(loaded, deleted);
    } catch (const TUnreadable&) {
        throw EVaultError(UnreadableMessage);  // `loaded` releases what it holds, wiped
    }
    if (!rootIsObject) {
        throw EVaultError(NotValidMessage);
    }
    if (pipeline) {
        pipeline->Finish();
    }
    if (ids) {
        GiveNewIds(loaded, ids->Missing());
    }
    if (keys) {
        keys->GiveMissingIds(loaded);
        digests->Digests.resize(loaded.size() * EntryDigestLength);
    }
    entries_ = std::move(loaded);
    deleted_ = std::move(deleted);
}
