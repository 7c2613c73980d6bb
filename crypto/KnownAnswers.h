// The known answers of the start-up self-test, shared with the unit tests so that the labels and
// values cannot drift apart.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

enum class TKnownAnswerKind { kaSHA256, kaHMACSHA256, kaPBKDF2SHA256, kaAES256CTR };

// All inputs and the expected output are lowercase hexadecimal texts.
struct TKnownAnswer {
    std::string_view Label;
    TKnownAnswerKind Kind;
    std::string_view Key;      // HMAC key, PBKDF2 password or AES key
    std::string_view Data;     // hashed or authenticated message, PBKDF2 salt or counter-mode input
    std::string_view Iv;       // AES initial counter block
    std::uint32_t Iterations;  // PBKDF2 only; the output length is that of Expected
    std::string_view Expected;
};

// Checks 1 to 10, in the order they run.
extern const std::array<TKnownAnswer, 10> KnownAnswers;

// Check 11 compares two draws of the system random source.
inline constexpr std::string_view RandomCheckLabel = "Random generator";
