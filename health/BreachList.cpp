// The breached-password list: a binary search over a sorted text file by reading single blocks.
//
// A search keeps a byte range [low, high) of the file such that every line starting before `low`
// holds a smaller hash and every line starting at or after `high` a larger one; `low` is always a
// line start. It reads one block in the middle of the range, moves forward to the first line
// start there and compares that line's hash. Once the range is shorter than a block less one
// line, one read covers every line starting in it, and those are compared in turn.
//
// Every line read on the way is checked: its form, and that its hash lies strictly between the
// hashes that bound the range (so a file out of order is reported instead of answering wrongly
// where the search happens to notice).
#include "PasswordHealth.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::int32_t HashDigits = 40;
constexpr std::int32_t MaxCountDigits = 18;  // fits std::int64_t
constexpr std::int32_t MinBlockSize = 256;
// Lines probed on opening, spread evenly over the file (besides the first and the last).
constexpr std::int32_t ProbeCount = 32;

int HexValue(char c) noexcept
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

int CompareHashes(const TBreachHash& a, const TBreachHash& b) noexcept
{
    return std::memcmp(a.data(), b.data(), a.size());
}

std::string SystemReason(int errorNumber)
{
    return std::system_category().message(errorNumber);
}

}  // namespace

struct TBreachList::TLine {
    TBreachHash Hash{};
    std::int64_t Count = 0;
    std::int64_t Start = 0;
    std::int64_t Next = 0;  // where the following line starts (the file size after the last line)
};

TBreachList::TBreachList(const std::string& path, std::int32_t blockSize)
    : path_(path), blockSize_(std::max(blockSize, MinBlockSize))
{
    do {
        fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd_ < 0 && errno == EINTR);
    if (fd_ < 0) {
        throw EBreachListError("Could not open the breached-password list " + path_ + ": " + SystemReason(errno));
    }
    try {
        struct stat info {};
        if (::fstat(fd_, &info) != 0) {
            throw EBreachListError("Could not read the breached-password list " + path_ + ": " + SystemReason(errno));
        }
        if (!S_ISREG(info.st_mode)) {
            throw EBreachListError("The breached-password list " + path_ + " is not a file.");
        }
        size_ = std::int64_t(info.st_size);
        if (size_ == 0) {
            throw EBreachListError("The breached-password list " + path_ + " is empty.");
        }
        block_.resize(std::size_t(blockSize_));
        Probe();
    } catch (...) {
        ::close(fd_);
        throw;
    }
}

TBreachList::~TBreachList()
{
    ::close(fd_);
}

std::int64_t TBreachList::Find(std::string_view password)
{
    TSHA1Digest hash = SHA1OfBytes({reinterpret_cast<const std::uint8_t*>(password.data()), password.size()});
    struct TWipeOnExit {
        TSHA1Digest& Digest;
        ~TWipeOnExit() { SecureZero(Digest.data(), Digest.size()); }
    } wipe{hash};
    return FindHash(hash);
}

std::int64_t TBreachList::FindHash(const TBreachHash& hash)
{
    lastLookupBlocks_ = 0;
    return Search(hash);
}

std::int32_t TBreachList::ReadBlock(std::int64_t offset)
{
    const auto wanted = std::size_t(std::min<std::int64_t>(blockSize_, size_ - offset));
    std::size_t done = 0;
    while (done < wanted) {
        const ssize_t got = ::pread(fd_, block_.data() + done, wanted - done, off_t(offset + std::int64_t(done)));
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw EBreachListError("Could not read the breached-password list " + path_ + ": " + SystemReason(errno));
        }
        if (got == 0) {
            throw EBreachListError("The breached-password list " + path_ + " became shorter while it was read.");
        }
        done += std::size_t(got);
    }
    ++lastLookupBlocks_;
    ++blocksRead_;
    return std::int32_t(wanted);
}

TBreachList::TLine TBreachList::ParseLine(std::int32_t index, std::int32_t length, std::int64_t start) const
{
    const char* text = block_.data() + index;
    const std::int32_t available = length - index;
    const std::int32_t limit = std::min(available, MaxLineLength);
    const auto* newline = static_cast<const char*>(std::memchr(text, '\n', std::size_t(std::max(limit, 0))));
    std::int32_t end;  // end of the line's text, before CR LF
    TLine line;
    line.Start = start;
    if (newline != nullptr) {
        end = std::int32_t(newline - text);
        line.Next = start + end + 1;
    } else if (available <= MaxLineLength && start + available == size_) {
        end = available;  // the last line, without a line break
        line.Next = size_;
    } else {
        ThrowMalformed(start);
    }
    if (end > 0 && text[end - 1] == '\r') {
        --end;
    }

    const std::int32_t countDigits = end - HashDigits - 1;
    if (countDigits < 1 || countDigits > MaxCountDigits || text[HashDigits] != ':') {
        ThrowMalformed(start);
    }
    for (std::int32_t i = 0; i < HashDigits; i += 2) {
        const int high = HexValue(text[i]);
        const int low = HexValue(text[i + 1]);
        if (high < 0 || low < 0) {
            ThrowMalformed(start);
        }
        line.Hash[std::size_t(i / 2)] = std::uint8_t(high * 16 + low);
    }
    for (std::int32_t i = HashDigits + 1; i < end; ++i) {
        if (text[i] < '0' || text[i] > '9') {
            ThrowMalformed(start);
        }
        line.Count = line.Count * 10 + (text[i] - '0');
    }
    return line;
}

std::int64_t TBreachList::NextLineStart(std::int64_t offset, std::int32_t length) const
{
    const auto* newline = static_cast<const char*>(std::memchr(block_.data(), '\n', std::size_t(length)));
    if (newline != nullptr) {
        return offset + (newline - block_.data());
    }
    if (offset - 1 + length == size_) {
        return size_;
    }
    ThrowMalformed(offset);
}

void TBreachList::Probe()
{
    // The first line: a file of some other kind fails here.
    std::int32_t length = ReadBlock(0);
    TLine previous = ParseLine(0, length, 0);

    // Lines spread over the file, each at or after the end of the one before (so a short file is
    // probed whole).
    for (std::int32_t k = 1; k < ProbeCount; ++k) {
        const std::int64_t offset = std::max(size_ * k / ProbeCount, previous.Next);
        if (offset >= size_) {
            break;
        }
        length = ReadBlock(offset - 1);
        const std::int64_t start = NextLineStart(offset, length);
        if (start >= size_) {
            break;
        }
        const auto index = std::int32_t(start - (offset - 1));
        if (index + MaxLineLength > length && offset - 1 + length < size_) {
            length = ReadBlock(start);
            const TLine line = ParseLine(0, length, start);
            if (CompareHashes(line.Hash, previous.Hash) <= 0) {
                ThrowUnsorted(start);
            }
            previous = line;
            continue;
        }
        const TLine line = ParseLine(index, length, start);
        if (CompareHashes(line.Hash, previous.Hash) <= 0) {
            ThrowUnsorted(start);
        }
        previous = line;
    }

    // The last line: the start after the last line break that is not the file's final one.
    const std::int64_t tailOffset = std::max<std::int64_t>(0, size_ - blockSize_);
    length = ReadBlock(tailOffset);
    std::int32_t end = length;
    if (end > 0 && block_[std::size_t(end - 1)] == '\n') {
        --end;
    }
    std::int32_t index = end;
    while (index > 0 && block_[std::size_t(index - 1)] != '\n') {
        --index;
    }
    if (index == 0 && tailOffset > 0) {
        ThrowMalformed(tailOffset);
    }
    const std::int64_t start = tailOffset + index;
    if (start > previous.Start) {
        const TLine line = ParseLine(index, length, start);
        if (CompareHashes(line.Hash, previous.Hash) <= 0) {
            ThrowUnsorted(start);
        }
    }
    lastLookupBlocks_ = 0;
}

std::int64_t TBreachList::Search(const TBreachHash& hash)
{
    std::int64_t low = 0;
    std::int64_t high = size_;
    // The hashes of the lines just before `low` and at `high`, once known.
    TBreachHash lowHash{};
    TBreachHash highHash{};
    bool haveLow = false;
    bool haveHigh = false;
    auto checkOrder = [&](const TLine& line) {
        if ((haveLow && CompareHashes(line.Hash, lowHash) <= 0) ||
            (haveHigh && CompareHashes(line.Hash, highHash) >= 0)) {
            ThrowUnsorted(line.Start);
        }
    };

    // A range this short is covered, with its last line whole, by one block read at `low`.
    const std::int64_t scanSpan = blockSize_ - MaxLineLength;
    while (high - low > scanSpan) {
        const std::int64_t middle = low + (high - low) / 2;
        std::int32_t length = ReadBlock(middle - 1);
        const std::int64_t start = NextLineStart(middle, length);
        if (start >= high) {
            high = middle;  // no line starts in [middle, high)
            continue;
        }
        auto index = std::int32_t(start - (middle - 1));
        if (index + MaxLineLength > length && middle - 1 + length < size_) {
            length = ReadBlock(start);
            index = 0;
        }
        const TLine line = ParseLine(index, length, start);
        checkOrder(line);
        const int order = CompareHashes(line.Hash, hash);
        if (order == 0) {
            return std::max<std::int64_t>(line.Count, 1);
        }
        if (order < 0) {
            low = line.Next;
            lowHash = line.Hash;
            haveLow = true;
        } else {
            high = start;
            highHash = line.Hash;
            haveHigh = true;
        }
    }

    if (low >= high) {
        return 0;
    }
    const std::int32_t length = ReadBlock(low);
    std::int64_t found = 0;
    for (std::int64_t start = low; start < high;) {
        const TLine line = ParseLine(std::int32_t(start - low), length, start);
        checkOrder(line);
        if (CompareHashes(line.Hash, hash) == 0) {
            found = std::max<std::int64_t>(line.Count, 1);
        }
        lowHash = line.Hash;
        haveLow = true;
        start = line.Next;
    }
    return found;
}

void TBreachList::ThrowMalformed(std::int64_t offset) const
{
    throw EBreachListError("The breached-password list " + path_ + " is not in the expected form: the line at byte " +
                           std::to_string(offset) +
                           " is not a 40-digit SHA-1 hash, a colon and a count. Choose the SHA-1 version of the list.");
}

void TBreachList::ThrowUnsorted(std::int64_t offset) const
{
    throw EBreachListError("The breached-password list " + path_ + " is not ordered by hash (the line at byte " +
                           std::to_string(offset) +
                           " is out of order). Choose the version of the list that is ordered by hash.");
}
