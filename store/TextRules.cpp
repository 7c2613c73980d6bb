#include "store/TextRules.h"

#include <cstring>

namespace {

constexpr char LowerAscii(char c) noexcept
{
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

}  // namespace

TSecretString AsciiLowered(std::string_view text)
{
    TSecretString lowered(text.begin(), text.end());
    std::transform(lowered.begin(), lowered.end(), lowered.begin(), LowerAscii);
    return lowered;
}

bool ContainsIgnoringAsciiCase(std::string_view text, std::string_view loweredNeedle) noexcept
{
    if (loweredNeedle.empty()) {
        return true;
    }
    if (loweredNeedle.size() > text.size()) {
        return false;
    }
    // Candidates start where the needle's first byte stands in either case; memchr finds them far
    // faster than a byte-by-byte fold. Each of the two next positions is searched again only
    // after it was used, so the text is scanned about twice at most.
    const char first = loweredNeedle.front();
    const char firstUpper = char(FoldAsciiUpper(first));
    const std::string_view rest = loweredNeedle.substr(1);
    const std::size_t lastStart = text.size() - loweredNeedle.size();
    const auto find = [&](char c, std::size_t from) -> std::size_t {
        if (from > lastStart) {
            return std::string_view::npos;
        }
        const void* hit = std::memchr(text.data() + from, c, lastStart - from + 1);
        return hit == nullptr ? std::string_view::npos : std::size_t(static_cast<const char*>(hit) - text.data());
    };
    std::size_t nextLower = find(first, 0);
    std::size_t nextUpper = firstUpper == first ? std::string_view::npos : find(firstUpper, 0);
    while (nextLower != std::string_view::npos || nextUpper != std::string_view::npos) {
        const bool lowerFirst =
            nextUpper == std::string_view::npos || (nextLower != std::string_view::npos && nextLower < nextUpper);
        const std::size_t start = lowerFirst ? nextLower : nextUpper;
        const std::string_view candidate = text.substr(start + 1, rest.size());
        if (std::equal(candidate.begin(), candidate.end(), rest.begin(),
                       [](char x, char needle) { return LowerAscii(x) == needle; })) {
            return true;
        }
        if (lowerFirst) {
            nextLower = find(first, start + 1);
        } else {
            nextUpper = find(firstUpper, start + 1);
        }
    }
    return false;
}
