// The start-up self-test: known answers from the standards, then two draws of the random source.
#include "KnownAnswers.h"
#include "VaultCrypto.h"

namespace {

std::string_view AsText(const TBytes& bytes)
{
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Computes one known answer with the given primitives and renders it as lowercase hexadecimal.
std::string Compute(const TSelfTestPrimitives& primitives, const TKnownAnswer& answer)
{
    const TBytes key = HexToBytes(answer.Key);
    TBytes data = HexToBytes(answer.Data);
    switch (answer.Kind) {
    case TKnownAnswerKind::kaSHA256:
        return BytesToHex(primitives.SHA256OfString(AsText(data)));
    case TKnownAnswerKind::kaHMACSHA256:
        return BytesToHex(primitives.HMACSHA256(key, data));
    case TKnownAnswerKind::kaPBKDF2SHA256: {
        const auto length = static_cast<std::int32_t>(answer.Expected.size() / 2);
        return BytesToHex(primitives.PBKDF2SHA256(key, data, answer.Iterations, length));
    }
    case TKnownAnswerKind::kaAES256CTR:
        primitives.AES256CTR(key, HexToBytes(answer.Iv), data);
        return BytesToHex(data);
    }
    return {};
}

}  // namespace

TSelfTestPrimitives TSelfTestPrimitives::Real()
{
    TSelfTestPrimitives primitives;
    primitives.SHA256OfString = ::SHA256OfString;
    primitives.HMACSHA256 = ::HMACSHA256;
    primitives.PBKDF2SHA256 = ::PBKDF2SHA256;
    primitives.AES256CTR = ::AES256CTR;
    primitives.RandomBytes = ::RandomBytes;
    return primitives;
}

bool RunSelfTestWith(const TSelfTestPrimitives& primitives, std::string& FailedCheck)
{
    // The running check's label stands in FailedCheck while it runs, so that an exception out of
    // a primitive names the check it came from; it is cleared once every check has passed.
    for (const TKnownAnswer& answer : KnownAnswers) {
        FailedCheck = answer.Label;
        if (Compute(primitives, answer) != answer.Expected) {
            return false;
        }
    }

    // An EVaultRandomError from the source is not a wrong answer: it propagates to the caller.
    FailedCheck = RandomCheckLabel;
    const TBytes first = primitives.RandomBytes(32);
    const TBytes second = primitives.RandomBytes(32);
    if (ConstantTimeEqual(first, second)) {
        return false;
    }
    FailedCheck.clear();
    return true;
}

bool RunSelfTest(std::string& FailedCheck)
{
    return RunSelfTestWith(TSelfTestPrimitives::Real(), FailedCheck);
}
