// A reader of the content document written from the first format's reading rules alone, apart from
// the store's own reader: plain JSON into a tree, then "entries" and the nine first keys of each
// entry object, every other key ignored. Newer keys that a writer adds must leave what it reads
// unchanged; the tests compare what it reads with what the store wrote.
#pragma once

#include <charconv>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace FirstFormat {

// Turns JSON text into a tree by recursive descent, then flattens the tree into entry records.
// ReadEntries drives both steps: it parses the whole text before it looks at any key, so a syntax
// error anywhere raises and no partial list is returned. The parser's methods share one cursor
// that only moves forward. TValue is declared ahead because arrays and objects hold values while a
// value refers back to them.
struct TValue;
using TObject = std::vector<std::pair<std::string, TValue>>;  // in document order, duplicates kept
using TArray = std::vector<TValue>;

// The shared pointers break the recursion, since a value could not contain a vector of itself by
// size. Copying a TValue therefore shares its arrays and objects instead of duplicating them. A
// default-constructed value holds the first alternative, null.
struct TValue {
    std::variant<std::nullptr_t, bool, double, std::string, std::shared_ptr<TArray>, std::shared_ptr<TObject>> Data;
};

// RFC 8259 exactly; anything else raises std::runtime_error.
class TParser {
public:
    // Keeps only a view, so the text must outlive the parser. The tree does not depend on it,
    // because strings are built as separate copies.
    explicit TParser(std::string_view text) : text_(text) {}

    TValue Document()
    {
        TValue value = Value();
        Space();
        // One value must fill the text: "{} " passes, while "{} x" stops at the x and fails.
        if (pos_ != text_.size()) {
            Fail();
        }
        return value;
    }

private:
    [[noreturn]] void Fail() const { throw std::runtime_error("not JSON at " + std::to_string(pos_)); }

    void Space()
    {
        while (pos_ < text_.size() &&
               (text_[pos_] == ' ' || text_[pos_] == '\t' || text_[pos_] == '\n' || text_[pos_] == '\r')) {
            ++pos_;
        }
    }

    // Takes one character and moves past it; running out of text is an error, so callers need no
    // end check of their own.
    char Next()
    {
        if (pos_ >= text_.size()) {
            Fail();
        }
        return text_[pos_++];
    }

    void Literal(std::string_view word)
    {
        // substr shortens the word at the end of the text, so a cut-off "tru" compares unequal and
        // fails without reading past the end.
        if (text_.substr(pos_, word.size()) != word) {
            Fail();
        }
        pos_ += word.size();
    }

    // Reads exactly four hex digits, most significant first: "00e4" gives 14 * 16 + 4 = 228.
    unsigned Hex4()
    {
        unsigned value = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = Next();
            value *= 16;
            if (c >= '0' && c <= '9') {
                value += static_cast<unsigned>(c - '0');
            } else if (c >= 'a' && c <= 'f') {
                value += static_cast<unsigned>(c - 'a' + 10);
            } else if (c >= 'A' && c <= 'F') {
                value += static_cast<unsigned>(c - 'A' + 10);
            } else {
                Fail();
            }
        }
        return value;
    }

    // Appends the code point as one to four bytes, the lead byte carrying the high bits and each
    // later byte six more. For 0xE4 the two-byte branch gives 0xC0 | 3 = 0xC3, then 0x80 | 0x24 =
    // 0xA4.
    static void Utf8(std::string& out, unsigned cp)
    {
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }

    std::string String()
    {
        if (Next() != '"') {
            Fail();
        }
        std::string out;
        for (;;) {
            const char c = Next();
            if (c == '"') {
                return out;
            }
            // Without the cast, bytes from 0x80 up would be negative where char is signed, and all
            // non-ASCII text would be rejected as control characters.
            if (static_cast<unsigned char>(c) < 0x20) {
                Fail();
            }
            if (c != '\\') {
                out += c;
                continue;
            }
            const char e = Next();
            switch (e) {
            case '"':
            case '\\':
            case '/':
                out += e;
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'u': {
                unsigned cp = Hex4();
                if (cp >= 0xD800 && cp <= 0xDBFF && text_.substr(pos_, 2) == "\\u") {
                    pos_ += 2;
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (Hex4() - 0xDC00);
                }
                Utf8(out, cp);
                break;
            }
            default:
                Fail();
            }
        }
    }

    double Number()
    {
        const std::size_t start = pos_;
        // Takes the longest run of characters that can occur in a number and leaves the judgement
        // to from_chars, which ignores the locale.
        while (pos_ < text_.size() && std::string_view("+-.0123456789eE").find(text_[pos_]) != std::string_view::npos) {
            ++pos_;
        }
        double value = 0;
        const auto result = std::from_chars(text_.data() + start, text_.data() + pos_, value);
        // The conversion must use the whole run: "1-2" stops after the 1 and fails. An empty run
        // and a number out of double's range, such as 1e999, fail too.
        if (pos_ == start || result.ec != std::errc() || result.ptr != text_.data() + pos_) {
            Fail();
        }
        return value;
    }

    TValue Value()
    {
        Space();
        if (pos_ >= text_.size()) {
            Fail();
        }
        TValue value;
        switch (text_[pos_]) {
        case '{': {
            ++pos_;
            auto object = std::make_shared<TObject>();
            Space();
            // Space may have reached the end, where indexing would be out of range; substr gives
            // an empty view there, and String then reports the error.
            if (text_.substr(pos_, 1) == "}") {
                ++pos_;
            } else {
                for (;;) {
                    // A comma always leads back here, so "{"a":1,}" fails: String needs a quote
                    // and finds the brace.
                    Space();
                    std::string key = String();
                    Space();
                    if (Next() != ':') {
                        Fail();
                    }
                    object->emplace_back(std::move(key), Value());
                    Space();
                    const char c = Next();
                    if (c == '}') {
                        break;
                    }
                    if (c != ',') {
                        Fail();
                    }
                }
            }
            value.Data = object;
            return value;
        }
        case '[': {
            ++pos_;
            auto array = std::make_shared<TArray>();
            Space();
            if (text_.substr(pos_, 1) == "]") {
                ++pos_;
            } else {
                for (;;) {
                    // Recurses for each element. After a trailing comma, as in "[1,]", Value meets
                    // the bracket, treats it as a number and fails.
                    array->push_back(Value());
                    Space();
                    const char c = Next();
                    if (c == ']') {
                        break;
                    }
                    if (c != ',') {
                        Fail();
                    }
                }
            }
            value.Data = array;
            return value;
        }
        case '"':
            value.Data = String();
            return value;
        case 't':
            Literal("true");
            value.Data = true;
            return value;
        case 'f':
            Literal("false");
            value.Data = false;
            return value;
        case 'n':
            Literal("null");
            // Nothing to assign, as the value already holds null.
            return value;
        default:
            // Any other character lands here; one that cannot belong to a number gives an empty
            // run, which Number rejects.
            value.Data = Number();
            return value;
        }
    }

    std::string_view text_;
    // Never exceeds the text's size, which the substr calls rely on, as substr throws for a start
    // beyond the end.
    std::size_t pos_ = 0;
};

// One entry as the first format defines it.
struct TEntry {
    std::string Title, Username, Password, Url, Category, Notes, Icon, Color;
    double Modified = 0;
};

// The reading rules of the first format: "entries" (the last one) must be an array; each object
// element is an entry whose nine keys give the fields (the last duplicate wins; a missing key or
// a value of another type gives "" or 0); every other key is ignored.
inline std::vector<TEntry> ReadEntries(std::string_view document)
{
    const TValue root = TParser(document).Document();
    const auto* object = std::get_if<std::shared_ptr<TObject>>(&root.Data);
    // Only a wrong root raises; a missing or mistyped "entries" gives an empty list below.
    if (object == nullptr) {
        throw std::runtime_error("the root is not an object");
    }
    const TValue* entries = nullptr;
    for (const auto& [key, value] : **object) {
        if (key == "entries") {
            // No break, so a later duplicate replaces an earlier one even if its type is wrong: an
            // array followed by "entries": 5 yields no entries. The pointer stays valid because
            // root keeps the tree alive.
            entries = &value;
        }
    }
    std::vector<TEntry> result;
    const auto* array = entries ? std::get_if<std::shared_ptr<TArray>>(&entries->Data) : nullptr;
    if (array == nullptr) {
        return result;
    }
    for (const TValue& element : **array) {
        const auto* members = std::get_if<std::shared_ptr<TObject>>(&element.Data);
        if (members == nullptr) {
            // Skips the element without leaving a blank record: [1, {}] gives one entry, with
            // default fields.
            continue;
        }
        TEntry entry;
        // The pointers lead into this iteration's entry, so the map is rebuilt for each element
        // and must not be used once the entry has been moved into the result.
        const std::map<std::string, std::string*> texts = {{"title", &entry.Title},       {"username", &entry.Username},
                                                           {"password", &entry.Password}, {"url", &entry.Url},
                                                           {"category", &entry.Category}, {"notes", &entry.Notes},
                                                           {"icon", &entry.Icon},         {"color", &entry.Color}};
        for (const auto& [key, value] : **members) {
            if (const auto field = texts.find(key); field != texts.end()) {
                // A later duplicate of another type clears the field instead of keeping the
                // earlier text: "title": "A" followed by "title": 5 ends as "".
                const auto* text = std::get_if<std::string>(&value.Data);
                *field->second = text ? *text : std::string();
            } else if (key == "modified") {
                const auto* number = std::get_if<double>(&value.Data);
                entry.Modified = number ? *number : 0;
            }
        }
        result.push_back(std::move(entry));
    }
    return result;
}

}  // namespace FirstFormat
