/*
 * Loads test data from disk and turns it into values a test can walk through. The text goes either
 * to a line parser that gathers "NAME = value" lines into maps, or to a recursive-descent JSON
 * reader that builds a tree of variants. The JSON reader's only state is its position in the text,
 * and each read step leaves it just behind what it consumed. Malformed input mostly surfaces as an
 * exception, which fails the calling test.
 */
#include "TestVectors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>

std::string ReadTestData(const std::string& relativePath)
{
    const std::string path = std::string(KEYHOLLOW_TESTDATA_DIR) + "/" + relativePath;
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        throw std::runtime_error("cannot open test data " + path);
    }
    std::ostringstream contents;
    contents << file.rdbuf();
    std::string text = contents.str();
    // Binary mode keeps carriage returns, and Trim strips only spaces and tabs. A '\r' left on a
    // blank line would make it non-empty, so the record before it would not be closed.
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    return text;
}

namespace {

std::string Trim(const std::string& s)
{
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string::npos) {
        return {};
    }
    const auto last = s.find_last_not_of(" \t");
    return s.substr(first, last - first + 1);
}

}  // namespace

std::vector<TRecord> ParseRecords(const std::string& text)
{
    std::vector<TRecord> records;
    std::string section;
    TRecord current;
    // Closes the record being gathered. Empty ones are dropped, so several blank lines in a row,
    // or a blank line after a header, add no record.
    auto flush = [&] {
        if (!current.empty()) {
            current["Section"] = section;
            records.push_back(current);
            current.clear();
        }
    };
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        line = Trim(line);
        if (line.empty()) {
            flush();
        } else if (line[0] == '#') {
            continue;
        } else if (line.front() == '[' && line.back() == ']') {
            // The record above the header must be stored before the section changes, or it would
            // carry the new section's name.
            flush();
            // Headers are tested before '=' because they may contain one: "[Keylen = 128]" becomes
            // the section "Keylen = 128", not a field.
            section = line.substr(1, line.size() - 2);
        } else if (const auto equals = line.find('='); equals != std::string::npos) {
            // Splits at the first '=', so a value may contain further ones. A name repeated within
            // a record keeps its last value.
            current[Trim(line.substr(0, equals))] = Trim(line.substr(equals + 1));
        }
    }
    // The text may end without a blank line after its last record.
    flush();
    return records;
}

TBytes Hex(const std::string& hex)
{
    std::string lower = hex;
    // The parameter is unsigned char because std::tolower is undefined for negative values other
    // than EOF.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    return HexToBytes(lower);
}

// JSON
// ----

namespace {

struct TJsonReader {
    const std::string& text;
    std::size_t pos = 0;

    void SkipSpace()
    {
        while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos]))) {
            ++pos;
        }
    }

    // Skips white space before looking, so on return pos is at the returned character. ReadValue
    // relies on this when it compares literals at pos.
    char Peek()
    {
        SkipSpace();
        if (pos >= text.size()) {
            throw std::runtime_error("unexpected end of JSON");
        }
        return text[pos];
    }

    void Expect(char c)
    {
        if (Peek() != c) {
            throw std::runtime_error(std::string("JSON: expected ") + c);
        }
        ++pos;
    }

    std::string ReadString()
    {
        Expect('"');
        std::string s;
        // at() throws std::out_of_range when the closing quote is missing, which ends the loop on
        // truncated input.
        while (text.at(pos) != '"') {
            char c = text[pos++];
            if (c == '\\') {
                c = text.at(pos++);
                switch (c) {
                case 'n':
                    c = '\n';
                    break;
                case 't':
                    c = '\t';
                    break;
                case 'u': {
                    // The files use \u only for ASCII in comments; keep the low byte.
                    c = static_cast<char>(std::stoi(text.substr(pos, 4), nullptr, 16));
                    pos += 4;
                    break;
                }
                default:
                    break;
                }
            }
            s.push_back(c);
        }
        ++pos;
        return s;
    }

    TJson ReadValue()
    {
        TJson value;
        const char c = Peek();
        if (c == '{') {
            ++pos;
            auto object = std::make_shared<TJson::TObject>();
            if (Peek() != '}') {
                // The loop condition also steps over the comma. pos is at least 1 by then, so
                // ++pos is never zero and does not end the loop.
                do {
                    std::string key = ReadString();
                    Expect(':');
                    (*object)[key] = ReadValue();
                } while (Peek() == ',' && ++pos);
            }
            Expect('}');
            value.Value = object;
        } else if (c == '[') {
            ++pos;
            auto array = std::make_shared<TJson::TArray>();
            if (Peek() != ']') {
                do {
                    array->push_back(ReadValue());
                } while (Peek() == ',' && ++pos);
            }
            Expect(']');
            value.Value = array;
        } else if (c == '"') {
            value.Value = ReadString();
        } else if (text.compare(pos, 4, "true") == 0) {
            pos += 4;
            value.Value = true;
        } else if (text.compare(pos, 5, "false") == 0) {
            pos += 5;
            value.Value = false;
        } else if (text.compare(pos, 4, "null") == 0) {
            // Nothing is assigned: a default-built variant already holds its first alternative,
            // nullptr_t.
            pos += 4;
        } else {
            std::size_t used = 0;
            // stod reports how many characters it used, which moves pos to the end of the number.
            // It throws when the text does not start with one.
            value.Value = std::stod(text.substr(pos, 32), &used);
            pos += used;
        }
        return value;
    }
};

}  // namespace

const TJson& TJson::operator[](const std::string& key) const
{
    // Throws std::bad_variant_access when the value is not an object and std::out_of_range when
    // the key is missing, so a wrong path fails the test at once.
    return std::get<std::shared_ptr<TObject>>(Value)->at(key);
}

const TJson::TArray& TJson::Items() const
{
    return *std::get<std::shared_ptr<TArray>>(Value);
}

const std::string& TJson::Text() const
{
    return std::get<std::string>(Value);
}

double TJson::Number() const
{
    return std::get<double>(Value);
}

TJson ParseJson(const std::string& text)
{
    TJsonReader reader{text};
    return reader.ReadValue();
}
