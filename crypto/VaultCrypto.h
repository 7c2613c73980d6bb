// VaultCrypto: Keyhollow's own cryptographic core.
//
// SHA-256, SHA-1 and SHA-512 (FIPS 180-4), HMAC-SHA256 (RFC 2104), PBKDF2-HMAC-SHA256 (RFC 8018),
// the AES-256 forward cipher (FIPS-197) and counter mode (SP 800-38A), the system random source,
// constant-time comparison, wiping of secrets, the password generator and the start-up self-test;
// for one-time codes HMAC-SHA1 and HMAC-SHA512, HOTP (RFC 4226), TOTP (RFC 6238) and Base32 (RFC 4648).
// No Qt and no outside cryptographic library: everything here is the program's own code.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <new>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

// Secure memory
// -------------

// Overwrites `size` bytes at `data` with zeros in a way the optimiser cannot remove.
void SecureZero(void* data, std::size_t size) noexcept;

// Memory for secrets, kept out of core dumps and locked in memory where the system allows it
// (RLIMIT_MEMLOCK), never swapped out then; falls back quietly to ordinary pages. Raises
// std::bad_alloc when no memory is left.
void* SecureAllocate(std::size_t bytes);
// Zeroes the block and releases it; `bytes` is the size it was allocated with.
void SecureRelease(void* p, std::size_t bytes) noexcept;

// Zeroes the first `done` bytes of a block from SecureAllocate of `bytes` bytes and, when the block
// has pages of its own (more than 32 KiB), gives the whole pages among them back to the system at
// once. The block's owner may no longer touch those bytes; SecureRelease with the original size
// releases the rest.
void SecureReleaseFront(void* p, std::size_t bytes, std::size_t done) noexcept;

// Bytes of secure memory handed out now, and the most at any moment since ResetSecureMemoryPeak
// (blocks count with their rounded-up size). For the memory benchmarks.
std::size_t SecureMemoryInUse() noexcept;
std::size_t SecureMemoryPeak() noexcept;
void ResetSecureMemoryPeak() noexcept;

// No core file and no dump of this process (RLIMIT_CORE 0, PR_SET_DUMPABLE 0, which also keeps
// other processes of the user from attaching to it). Called first thing at start, before the
// self-test. What the system refuses is left as it is.
void DisableCoreDumps() noexcept;

// AddressSanitizer builds keep secrets on the ordinary heap, where ASan checks every access.
#if defined(__SANITIZE_ADDRESS__)
#define KH_SECRETS_ON_ORDINARY_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KH_SECRETS_ON_ORDINARY_HEAP 1
#endif
#endif

// An allocator of secure memory (above) that zeroes memory before it is released. Only plain integer element types are
// allowed: a destructor would run on memory that is about to be zeroed anyway, and a class type
// could keep copies of its secrets elsewhere.
template <typename T>
struct TZeroingAllocator {
    static_assert(std::is_integral_v<T>, "TZeroingAllocator holds plain integer types only");
    using value_type = T;

    TZeroingAllocator() noexcept = default;
    template <typename U>
    TZeroingAllocator(const TZeroingAllocator<U>&) noexcept
    {
    }

    T* allocate(std::size_t n)
    {
        if (n > std::numeric_limits<std::size_t>::max() / sizeof(T)) {
            throw std::bad_array_new_length();
        }
#if defined(KH_SECRETS_ON_ORDINARY_HEAP)
        return static_cast<T*>(::operator new(n * sizeof(T)));
#else
        return static_cast<T*>(SecureAllocate(n * sizeof(T)));
#endif
    }

    void deallocate(T* p, std::size_t n) noexcept
    {
#if defined(KH_SECRETS_ON_ORDINARY_HEAP)
        SecureZero(p, n * sizeof(T));
        ::operator delete(p);
#else
        SecureRelease(p, n * sizeof(T));
#endif
    }

    template <typename U>
    bool operator==(const TZeroingAllocator<U>&) const noexcept
    {
        return true;
    }
};

// The length-counted byte array for keys, salts, IVs, file images and derived output.
using TBytes = std::vector<std::uint8_t, TZeroingAllocator<std::uint8_t>>;

// A UTF-8 text that may hold a secret (entry fields, passwords, the decrypted content document).
// Heap storage is zeroed on release; WipeString clears the text in place, including short texts
// that live inside the object.
using TSecretString = std::basic_string<char, std::char_traits<char>, TZeroingAllocator<char>>;

// Wiping and conversions
// ----------------------

// Overwrites every byte with zero, then empties the array.
void WipeBytes(TBytes& bytes) noexcept;
// Overwrites the text's storage with zero bytes, then empties it. An empty text is left unchanged.
void WipeString(TSecretString& text) noexcept;
void WipeString(std::string& text) noexcept;

// For a large array read once from front to back (a decrypted file image being parsed): zeroes its
// first `done` bytes and gives the whole pages among them back to the system while the rest is
// still read, so that the array and what is built from it never both exist whole. From then on
// only the bytes from `done` on may be touched, and the array is released with WipeBytesFrom,
// never reused. Several calls may give back a growing front.
void GiveBackFront(TBytes& bytes, std::size_t done) noexcept;
// WipeBytes for an array whose first `done` bytes were given back: zeroes the rest, then empties
// the array and releases its storage.
void WipeBytesFrom(TBytes& bytes, std::size_t done) noexcept;

TBytes StringToBytes(std::string_view text);
std::string BytesToHex(std::span<const std::uint8_t> bytes);
// Reads length div 2 bytes, each from two hexadecimal digits. Used on known constants only.
TBytes HexToBytes(std::string_view hex);

// SHA-256
// -------

using TSHA256Digest = std::array<std::uint8_t, 32>;

// A plain value type: copying it forks the computation, which HMAC and PBKDF2 rely on.
struct TSHA256Context {
    std::uint32_t State[8];
    std::uint8_t Buffer[64];
    std::int32_t Count;  // bytes waiting in Buffer, 0 to 63 between calls
    std::int64_t Total;  // message bytes fed so far
};

void SHA256Init(TSHA256Context& context) noexcept;
// A length of zero or less does nothing.
void SHA256Update(TSHA256Context& context, const std::uint8_t* data, std::int64_t length) noexcept;
// Pads, writes the digest and overwrites the whole context with zeros.
void SHA256Final(TSHA256Context& context, TSHA256Digest& digest) noexcept;

TSHA256Digest SHA256OfBytes(std::span<const std::uint8_t> data) noexcept;
TSHA256Digest SHA256OfString(std::string_view text) noexcept;
TBytes DigestToBytes(const TSHA256Digest& digest);

// SHA-1 and SHA-512
// -----------------

// Contexts of the same shape as TSHA256Context: plain values, Final pads, writes the digest and
// overwrites the whole context with zeros; a length of zero or less does nothing. SHA-1 serves only
// one-time codes (HMAC-SHA1 of RFC 4226 and RFC 6238), never anything that needs collision resistance.

using TSHA1Digest = std::array<std::uint8_t, 20>;

struct TSHA1Context {
    std::uint32_t State[5];
    std::uint8_t Buffer[64];
    std::int32_t Count;  // bytes waiting in Buffer, 0 to 63 between calls
    std::int64_t Total;  // message bytes fed so far
};

void SHA1Init(TSHA1Context& context) noexcept;
void SHA1Update(TSHA1Context& context, const std::uint8_t* data, std::int64_t length) noexcept;
void SHA1Final(TSHA1Context& context, TSHA1Digest& digest) noexcept;
TSHA1Digest SHA1OfBytes(std::span<const std::uint8_t> data) noexcept;

using TSHA512Digest = std::array<std::uint8_t, 64>;

struct TSHA512Context {
    std::uint64_t State[8];
    std::uint8_t Buffer[128];
    std::int32_t Count;  // bytes waiting in Buffer, 0 to 127 between calls
    std::int64_t Total;  // message bytes fed so far
};

void SHA512Init(TSHA512Context& context) noexcept;
void SHA512Update(TSHA512Context& context, const std::uint8_t* data, std::int64_t length) noexcept;
void SHA512Final(TSHA512Context& context, TSHA512Digest& digest) noexcept;
TSHA512Digest SHA512OfBytes(std::span<const std::uint8_t> data) noexcept;

// HMAC-SHA256
// -----------

// Builds the keyed inner and outer contexts from a key of any length.
void HMACSHA256Prepare(std::span<const std::uint8_t> key, TSHA256Context& inner, TSHA256Context& outer) noexcept;
// Completes one HMAC from `message` (a copy of `inner` that absorbed the message). Wipes
// `message` and leaves `outer` untouched for reuse.
void HMACSHA256Finish(TSHA256Context& message, const TSHA256Context& outer, TSHA256Digest& tag) noexcept;
TSHA256Digest HMACSHA256(std::span<const std::uint8_t> key, std::span<const std::uint8_t> message) noexcept;

// HMAC over SHA-1 and SHA-512, and over a hash chosen at run time
// ----------------------------------------------------------------

enum class THashAlgorithm { haSHA1, haSHA256, haSHA512 };

TSHA1Digest HMACSHA1(std::span<const std::uint8_t> key, std::span<const std::uint8_t> message) noexcept;
TSHA512Digest HMACSHA512(std::span<const std::uint8_t> key, std::span<const std::uint8_t> message) noexcept;
// The whole tag: 20, 32 or 64 bytes.
TBytes HMACWith(THashAlgorithm algorithm, std::span<const std::uint8_t> key, std::span<const std::uint8_t> message);

// One-time codes: HOTP (RFC 4226) and TOTP (RFC 6238)
// ---------------------------------------------------

inline constexpr std::int32_t MinOneTimeCodeDigits = 6;
inline constexpr std::int32_t MaxOneTimeCodeDigits = 8;

// The 31-bit number that dynamic truncation (RFC 4226 section 5.3) takes from the HMAC of the
// counter (8 bytes, big-endian); the offset comes from the last byte of the tag.
std::uint32_t HOTPTruncatedValue(THashAlgorithm algorithm, std::span<const std::uint8_t> key, std::uint64_t counter);
// The code: that number modulo 10^digits as exactly `digits` decimal digits, leading zeros kept.
// Raises std::invalid_argument for digits outside 6 to 8. The key is used as it is, of any length.
TSecretString HOTP(THashAlgorithm algorithm, std::span<const std::uint8_t> key, std::uint64_t counter,
                   std::int32_t digits);
// The time step of a Unix time (seconds since 1970-01-01 UTC, T0 = 0): unixTime div period.
// Raises std::invalid_argument for a period of 0 or less or a time before 1970.
std::uint64_t TOTPCounter(std::int64_t unixTime, std::int32_t period);
// HOTP of TOTPCounter(unixTime, period).
TSecretString TOTP(THashAlgorithm algorithm, std::span<const std::uint8_t> key, std::int64_t unixTime,
                   std::int32_t period, std::int32_t digits);
// Seconds until the next time step, 1 to period; the same checks as TOTPCounter.
std::int32_t TOTPSecondsLeft(std::int64_t unixTime, std::int32_t period);

// Base32 (RFC 4648 section 6)
// ---------------------------

// A text that is not Base32; the message is written for the user and names no character of it.
class EBase32Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Decodes letters of either case and the digits 2 to 7. Spaces, tabs and line breaks anywhere are
// ignored; "=" padding is optional, but when present it must stand at the end and fill the last
// group exactly to 8 characters. A length that leaves a partial byte (1, 3 or 6 characters in the
// last group) is refused; the unused low bits of the last character are not checked. Raises
// EBase32Error.
TBytes Base32Decode(std::string_view text);
// The canonical form: upper case, padded with "=" to a multiple of 8 characters.
TSecretString Base32Encode(std::span<const std::uint8_t> bytes);

// PBKDF2-HMAC-SHA256
// ------------------

// An iteration count of 0 is treated as 1. Returns `length` bytes (none for length <= 0).
TBytes PBKDF2SHA256(std::span<const std::uint8_t> password, std::span<const std::uint8_t> salt,
                    std::uint32_t iterations, std::int32_t length);

// AES-256 and counter mode
// ------------------------

// The expanded key: 15 round keys of 16 bytes in FIPS-197 byte order.
struct TAESRoundKeys {
    std::uint8_t Bytes[240];
};

// Raises std::runtime_error "AES-256 needs a 32 byte key" for any other key length.
void AES256ExpandKey(TAESRoundKeys& roundKeys, std::span<const std::uint8_t> key);
void AES256EncryptBlock(const TAESRoundKeys& roundKeys, const std::uint8_t input[16], std::uint8_t output[16]) noexcept;
// Transforms `data` in place; the same call encrypts and decrypts. The IV is the whole 16-byte
// initial counter block. Raises std::runtime_error "AES-CTR needs a 16 byte IV" (checked first)
// or "AES-256 needs a 32 byte key"; the data is then left unchanged.
void AES256CTR(std::span<const std::uint8_t> key, std::span<const std::uint8_t> iv, std::span<std::uint8_t> data);

// Random source
// -------------

// The system random source failed. Deliberately not an EVaultError.
class EVaultRandomError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Fills `count` bytes from the operating system's generator. A count of zero or less does nothing.
void RandomFill(std::uint8_t* buffer, std::int64_t count);
TBytes RandomBytes(std::int32_t count);
// Uniform in 0 to n - 1 by rejection sampling; for n < 2 returns 0 without drawing.
std::uint32_t RandomBelow(std::uint32_t n);

// A source of random bytes with RandomFill's contract. Tests pass their own to the routines below;
// the program itself always uses RandomFill.
using TRandomFill = std::function<void(std::uint8_t* buffer, std::int64_t count)>;
std::uint32_t RandomBelowFrom(std::uint32_t n, const TRandomFill& fill);

// Comparison
// ----------

// True when both have the same length and the same bytes; does not stop at the first difference.
bool ConstantTimeEqual(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) noexcept;

// Password generator
// ------------------

inline constexpr std::string_view GeneratorBaseAlphabet = "abcdefghijkmnopqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
inline constexpr std::string_view GeneratorSymbols = "!@#$%^&*()-_=+[]{};:,.?/";
inline constexpr std::int32_t GeneratorMinLength = 8;
inline constexpr std::int32_t GeneratorMaxLength = 128;

// A password of `length` characters (clamped to 8..128) holding every character class.
TSecretString GeneratePassword(std::int32_t length, bool withSymbols);
TSecretString GeneratePasswordFrom(std::int32_t length, bool withSymbols, const TRandomFill& fill);

// Self-test
// ---------

// The primitives the self-test exercises. The program runs the self-test over the real ones;
// tests substitute faulty ones to prove that each check catches its defect.
struct TSelfTestPrimitives {
    std::function<TSHA256Digest(std::string_view)> SHA256OfString;
    std::function<TSHA256Digest(std::span<const std::uint8_t>, std::span<const std::uint8_t>)> HMACSHA256;
    std::function<TBytes(std::span<const std::uint8_t>, std::span<const std::uint8_t>, std::uint32_t, std::int32_t)>
        PBKDF2SHA256;
    std::function<void(std::span<const std::uint8_t>, std::span<const std::uint8_t>, std::span<std::uint8_t>)>
        AES256CTR;
    std::function<TBytes(std::int32_t)> RandomBytes;

    static TSelfTestPrimitives Real();
};

// Runs the eleven checks in order. Returns true and leaves FailedCheck empty when all pass;
// otherwise stores the first failing check's label and runs no further check. An exception from
// a primitive (EVaultRandomError from the random source, or any other) propagates, and FailedCheck
// then holds the label of the check that raised it.
bool RunSelfTest(std::string& FailedCheck);
bool RunSelfTestWith(const TSelfTestPrimitives& primitives, std::string& FailedCheck);
