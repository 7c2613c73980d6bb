// The password generator: unbiased picks from an alphabet without easily confused characters,
// with every character class guaranteed by redrawing whole candidates.
#include "VaultCrypto.h"

#include <string>

namespace {

// Fills a candidate with random picks from the alphabet, tests it with HoldsEveryClass and starts
// over until one passes. GeneratePasswordFrom takes the random source as a parameter;
// GeneratePassword plugs in RandomFill. The sets below serve only the test: the picks come from
// GeneratorBaseAlphabet and GeneratorSymbols.
constexpr std::string_view LowercaseSet = "abcdefghijkmnopqrstuvwxyz";
constexpr std::string_view UppercaseSet = "ABCDEFGHJKLMNPQRSTUVWXYZ";
constexpr std::string_view DigitSet = "23456789";

bool HoldsEveryClass(const TSecretString& candidate, bool withSymbols)
{
    bool lower = false;
    bool upper = false;
    bool digit = false;
    // Counts as met from the start when no symbols are wanted; otherwise such a candidate could
    // never pass.
    bool symbol = !withSymbols;
    for (const char c : candidate) {
        if (LowercaseSet.find(c) != std::string_view::npos) {
            lower = true;
        } else if (UppercaseSet.find(c) != std::string_view::npos) {
            upper = true;
        } else if (DigitSet.find(c) != std::string_view::npos) {
            digit = true;
        } else {
            symbol = true;
        }
    }
    return lower && upper && digit && symbol;
}

}  // namespace

TSecretString GeneratePasswordFrom(std::int32_t length, bool withSymbols, const TRandomFill& fill)
{
    // The redraw loop relies on the lower bound to end: four classes cannot fit in fewer than four
    // characters.
    if (length < GeneratorMinLength) {
        length = GeneratorMinLength;
    } else if (length > GeneratorMaxLength) {
        length = GeneratorMaxLength;
    }
    std::string alphabet(GeneratorBaseAlphabet);
    if (withSymbols) {
        alphabet += GeneratorSymbols;
    }
    const auto alphabetSize = static_cast<std::uint32_t>(alphabet.size());

    TSecretString candidate(static_cast<std::size_t>(length), '\0');
    try {
        for (;;) {
            for (char& c : candidate) {
                c = alphabet[RandomBelowFrom(alphabetSize, fill)];
            }
            // Nothing is patched in place: forcing a missing class into some position would make
            // some passwords likelier than others.
            if (HoldsEveryClass(candidate, withSymbols)) {
                return candidate;
            }
        }
    } catch (...) {
        // A short candidate lives inside the string object, where the allocator cannot zero it.
        WipeString(candidate);
        throw;
    }
}

TSecretString GeneratePassword(std::int32_t length, bool withSymbols)
{
    return GeneratePasswordFrom(length, withSymbols, RandomFill);
}
