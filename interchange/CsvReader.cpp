// The CSV reader: RFC 4180 records into a table whose fields share one wiped buffer.
#include "Interchange.h"

#include "FileIO.h"
#include "InterchangeDetail.h"

#include <algorithm>
#include <cerrno>
#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

ECsvError::ECsvError(const std::string& message, std::int32_t line) : EVaultError(message), line_(line) {}

// The table
// ---------

std::int32_t TCsvTable::ColumnCount(std::int32_t row) const
{
    const auto index = static_cast<std::size_t>(row);
    if (row < 0 || index >= rowLines_.size()) {
        throw std::out_of_range("TCsvTable row");
    }
    const std::size_t end = index + 1 < rowStarts_.size() ? rowStarts_[index + 1] : fields_.size();
    return static_cast<std::int32_t>(end - rowStarts_[index]);
}

std::string_view TCsvTable::Field(std::int32_t row, std::int32_t column) const
{
    if (column < 0 || column >= ColumnCount(row)) {
        return {};
    }
    const TFieldSpan& span = fields_[rowStarts_[static_cast<std::size_t>(row)] + static_cast<std::size_t>(column)];
    return std::string_view(text_).substr(span.Offset, span.Length);
}

std::int32_t TCsvTable::LineOf(std::int32_t row) const
{
    if (row < 0 || static_cast<std::size_t>(row) >= rowLines_.size()) {
        throw std::out_of_range("TCsvTable row");
    }
    return rowLines_[static_cast<std::size_t>(row)];
}

void TCsvTable::Clear() noexcept
{
    WipeWholeString(text_);
    fields_.clear();
    rowStarts_.clear();
    rowLines_.clear();
    maxColumns_ = 0;
}

// Parsing
// -------

namespace {

constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

// The length of the well-formed UTF-8 sequence at text[pos] (1 to 4), or 0 when it is not one:
// no overlong forms, no surrogates, nothing above U+10FFFF.
std::size_t Utf8SequenceLength(std::string_view text, std::size_t pos) noexcept
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[pos + i]); };
    const auto continuation = [&](std::size_t i) { return pos + i < text.size() && (byte(i) & 0xC0) == 0x80; };
    const unsigned char lead = byte(0);
    if (lead < 0x80) {
        return 1;
    }
    if (lead >= 0xC2 && lead <= 0xDF) {
        return continuation(1) ? 2 : 0;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        if (!continuation(1) || !continuation(2)) {
            return 0;
        }
        if ((lead == 0xE0 && byte(1) < 0xA0) || (lead == 0xED && byte(1) >= 0xA0)) {
            return 0;  // overlong, or a surrogate
        }
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        if (!continuation(1) || !continuation(2) || !continuation(3)) {
            return 0;
        }
        if ((lead == 0xF0 && byte(1) < 0x90) || (lead == 0xF4 && byte(1) >= 0x90)) {
            return 0;  // overlong, or above U+10FFFF
        }
        return 4;
    }
    return 0;
}

// The offset of the first byte that is not part of well-formed UTF-8, or npos.
std::size_t FirstNonUtf8(std::string_view text) noexcept
{
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t length = Utf8SequenceLength(text, pos);
        if (length == 0) {
            return pos;
        }
        pos += length;
    }
    return std::string_view::npos;
}

// The line (counted from 1) on which the byte at `offset` stands; CRLF, LF and a lone CR each
// end a line.
std::int32_t LineAt(std::string_view text, std::size_t offset) noexcept
{
    std::int32_t line = 1;
    for (std::size_t i = 0; i < offset; ++i) {
        if (text[i] == '\n' || (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n'))) {
            ++line;
        }
    }
    return line;
}

}  // namespace

class TCsvParser {
public:
    explicit TCsvParser(std::string_view text) noexcept : text_(text) {}

    TCsvTable Parse()
    {
        if (text_.starts_with(ByteOrderMark)) {
            text_.remove_prefix(ByteOrderMark.size());
        }
        if (const std::size_t bad = FirstNonUtf8(text_); bad != std::string_view::npos) {
            const std::int32_t line = LineAt(text_, bad);
            throw ECsvError("The file is not UTF-8 text: line " + std::to_string(line) +
                                " holds characters in another encoding. Save the file as UTF-8 and try again.",
                            line);
        }
        // The fields never take more room than the text; at least enough that the buffer is on the
        // heap, so that moving the table moves the buffer instead of copying its bytes.
        table_.text_.reserve(std::max<std::size_t>(text_.size(), 64));
        while (pos_ < text_.size()) {
            if (AtLineBreak()) {
                SkipLineBreak();  // a line with nothing on it is no row
                continue;
            }
            ReadRecord();
        }
        return std::move(table_);
    }

private:
    bool AtLineBreak() const noexcept { return text_[pos_] == '\n' || text_[pos_] == '\r'; }

    void SkipLineBreak() noexcept
    {
        if (text_[pos_] == '\r' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '\n') {
            ++pos_;
        }
        ++pos_;
        ++line_;
    }

    void ReadRecord()
    {
        table_.rowStarts_.push_back(table_.fields_.size());
        table_.rowLines_.push_back(line_);
        std::int32_t columns = 0;
        for (;;) {
            ReadField();
            ++columns;
            if (pos_ >= text_.size()) {
                break;
            }
            if (text_[pos_] == ',') {
                ++pos_;
                if (pos_ >= text_.size()) {
                    table_.fields_.push_back({table_.text_.size(), 0});  // "a,b," ends with an empty field
                    ++columns;
                    break;
                }
                continue;
            }
            SkipLineBreak();
            break;
        }
        table_.maxColumns_ = std::max(table_.maxColumns_, columns);
    }

    // Reads one field up to (not including) the comma, line break or end after it.
    void ReadField()
    {
        const std::size_t start = table_.text_.size();
        if (text_[pos_] == '"') {
            ReadQuoted();
        }
        // An unquoted field, or what follows a closing quote: everything up to the next separator.
        const std::size_t runStart = pos_;
        while (pos_ < text_.size() && text_[pos_] != ',' && !AtLineBreak()) {
            ++pos_;
        }
        table_.text_.append(text_.data() + runStart, pos_ - runStart);
        table_.fields_.push_back({start, table_.text_.size() - start});
    }

    void ReadQuoted()
    {
        const std::int32_t openedOn = line_;
        ++pos_;
        for (;;) {
            const std::size_t runStart = pos_;
            while (pos_ < text_.size() && text_[pos_] != '"') {
                if (text_[pos_] == '\n' ||
                    (text_[pos_] == '\r' && (pos_ + 1 >= text_.size() || text_[pos_ + 1] != '\n'))) {
                    ++line_;
                }
                ++pos_;
            }
            table_.text_.append(text_.data() + runStart, pos_ - runStart);
            if (pos_ >= text_.size()) {
                throw ECsvError("The file is not valid CSV: the quoted field that begins on line " +
                                    std::to_string(openedOn) + " has no closing quote.",
                                openedOn);
            }
            ++pos_;  // the quote
            if (pos_ < text_.size() && text_[pos_] == '"') {
                table_.text_.push_back('"');
                ++pos_;
                continue;
            }
            return;
        }
    }

    std::string_view text_;
    std::size_t pos_ = 0;
    std::int32_t line_ = 1;
    TCsvTable table_;
};

TCsvTable ReadCsv(std::string_view text)
{
    return TCsvParser(text).Parse();
}

// Reading a file
// --------------

namespace {

std::string SizeLimitText()
{
    return std::to_string(MaxCsvFileSize / (1024 * 1024)) + " MB";
}

}  // namespace

TCsvTable ReadCsvFile(const std::string& path)
{
    // Not blocking: opening a pipe must not wait for a writer; the check below refuses it anyway.
    TFileDescriptor file(OpenRetrying(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK));
    if (file.Get() < 0) {
        throw EFileError("open", path, errno);
    }
    struct stat info {};
    if (::fstat(file.Get(), &info) != 0) {
        throw EFileError("read", path, errno);
    }
    if (!S_ISREG(info.st_mode)) {
        throw ECsvError("The file " + path + " cannot be imported: it is not a regular file.");
    }
    const auto tooLarge = [&] {
        return ECsvError("The file " + path + " cannot be imported: it is larger than " + SizeLimitText() +
                         ", the most an import reads.");
    };
    if (info.st_size > static_cast<off_t>(MaxCsvFileSize)) {
        throw tooLarge();
    }
    const TBytes bytes = ReadToEnd(file.Get(), path, static_cast<std::uint64_t>(info.st_size), MaxCsvFileSize);
    if (bytes.size() > MaxCsvFileSize) {
        throw tooLarge();
    }
    return ReadCsv(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}
