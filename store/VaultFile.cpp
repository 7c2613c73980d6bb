// The vault file: header checks, key derivation, building the file bytes, creating and opening.
#include "VaultStore.h"

#include "FileIO.h"
#include "store/TextRules.h"

#include <algorithm>
#include <array>
#include <exception>
#include <string>
#include <system_error>
#include <thread>

#include <sys/stat.h>

namespace {

constexpr std::uint8_t Magic[4] = {'K', 'H', 'W', 'F'};
constexpr std::uint8_t FormatVersion = 1;
// Where the salt starts: after the magic, the version and the iteration count. The salt and the
// iteration count are what the keys are derived from.
constexpr std::size_t SaltOffset = 9;
constexpr std::size_t KeyFieldsEnd = SaltOffset + SaltLength;

// Wipes the key it guards when it goes out of scope, whichever way that happens.
class TKeyGuard {
public:
    explicit TKeyGuard(TBytes& key) noexcept : key_(key) {}
    ~TKeyGuard() { WipeBytes(key_); }
    TKeyGuard(const TKeyGuard&) = delete;
    TKeyGuard& operator=(const TKeyGuard&) = delete;

private:
    TBytes& key_;
};

// Vaults from this many entries on are digested aside while the file is written.
constexpr std::size_t DigestAsideFrom = 20000;

// Joins a thread as the scope ends, also when an exception leaves it.
struct TJoinOnExit {
    std::thread& Thread;
    ~TJoinOnExit() { Thread.join(); }
};

}  // namespace

namespace {

// The first thing the header checks find wrong, in their order: length, magic, version, iteration
// range.
enum class THeaderFault { hfNone, hfTooShort, hfNotVault, hfVersion, hfIterations };

std::uint32_t IterationsOf(std::span<const std::uint8_t> header) noexcept
{
    return static_cast<std::uint32_t>(header[5]) | (static_cast<std::uint32_t>(header[6]) << 8) |
           (static_cast<std::uint32_t>(header[7]) << 16) | (static_cast<std::uint32_t>(header[8]) << 24);
}

// `head`: the file's first bytes, all HeaderLength of them unless the file is shorter;
// `fileSize`: the whole file's length.
THeaderFault FindHeaderFault(std::span<const std::uint8_t> head, std::uint64_t fileSize) noexcept
{
    if (fileSize < MinFileLength || head.size() < HeaderLength) {
        return THeaderFault::hfTooShort;
    }
    if (!std::equal(std::begin(Magic), std::end(Magic), head.begin())) {
        return THeaderFault::hfNotVault;
    }
    if (head[4] != FormatVersion) {
        return THeaderFault::hfVersion;
    }
    const std::uint32_t iterations = IterationsOf(head);
    if (iterations < MinIterations || iterations > MaxIterations) {
        return THeaderFault::hfIterations;
    }
    return THeaderFault::hfNone;
}

}  // namespace

TVaultHeader CheckVaultHeader(std::span<const std::uint8_t> image)
{
    switch (FindHeaderFault(image.first(std::min(image.size(), HeaderLength)), image.size())) {
    case THeaderFault::hfTooShort:
        throw EVaultError("This file is not a Keyhollow file (too short).");
    case THeaderFault::hfNotVault:
        throw EVaultError("This file is not a Keyhollow file.");
    case THeaderFault::hfVersion:
        throw EVaultError("Unsupported vault format version " + std::to_string(image[4]) + ".");
    case THeaderFault::hfIterations:
        throw EVaultError("The vault header is corrupted.");
    case THeaderFault::hfNone:
        break;
    }
    TVaultHeader header;
    header.Iterations = IterationsOf(image);
    header.Salt = image.subspan(SaltOffset, SaltLength);
    header.IV = image.subspan(KeyFieldsEnd, IVLength);
    return header;
}

void DeriveKeys(std::string_view password, std::span<const std::uint8_t> salt, std::uint32_t iterations, TBytes& EncKey,
                TBytes& MacKey)
{
    TBytes passwordBytes = StringToBytes(password);
    TKeyGuard passwordGuard(passwordBytes);
    TBytes masterKey = PBKDF2SHA256(passwordBytes, salt, iterations, 32);
    TKeyGuard masterGuard(masterKey);

    TSHA256Digest digest = HMACSHA256(masterKey, AsBytes(EncryptionLabel));
    EncKey.assign(digest.begin(), digest.end());
    digest = HMACSHA256(masterKey, AsBytes(MacLabel));
    MacKey.assign(digest.begin(), digest.end());
    SecureZero(digest.data(), digest.size());
}

void TVault::Derive(std::string_view password, std::span<const std::uint8_t> salt, std::uint32_t iterations,
                    TBytes& encKey, TBytes& macKey) const
{
    if (keyDerivation_) {
        keyDerivation_(password, salt, iterations, encKey, macKey);
    } else {
        DeriveKeys(password, salt, iterations, encKey, macKey);
    }
}

TBytes TVault::BuildFileImage(const TSHA256Context* start, TEntryDigests* digests, TBytes spare) const
{
    TBytes image = std::move(spare);
    SecureZero(image.data(), image.size());
    image.clear();
    image.reserve(HeaderLength + ContentSizeEstimate() + TagLength);
    image.insert(image.end(), std::begin(Magic), std::end(Magic));
    image.push_back(FormatVersion);
    for (int shift = 0; shift < 32; shift += 8) {
        image.push_back(static_cast<std::uint8_t>(iterations_ >> shift));
    }
    image.insert(image.end(), salt_.begin(), salt_.end());
    TBytes iv = RandomBytes(static_cast<std::int32_t>(IVLength));
    image.insert(image.end(), iv.begin(), iv.end());
    if (digests != nullptr && start != nullptr) {
        SizeDigests(*digests, entries_.size());
        const auto digestEntry = [this, start, digests](std::size_t i) {
            DigestInto(*digests, i, *entries_[i], *start);
        };
        // A large vault is digested on a second thread while this one writes the document (both
        // only read the entries); a small one, or with no thread to be had, entry by entry as it
        // is written, while its texts are at hand.
        std::thread second;
        if (entries_.size() >= DigestAsideFrom) {
            try {
                second = std::thread([this, &digestEntry] {
                    for (std::size_t i = 0; i < entries_.size(); ++i) {
                        digestEntry(i);
                    }
                });
            } catch (const std::system_error&) {
            }
        }
        if (second.joinable()) {
            const TJoinOnExit join{second};
            AppendContent(image);
        } else {
            AppendContent(image, digestEntry);
        }
    } else {
        AppendContent(image);  // the plain text exists only here, and is encrypted in place at once
    }

    AES256CTR(encKey_, iv, std::span<std::uint8_t>(image).subspan(HeaderLength));
    const TSHA256Digest tag = HMACSHA256(macKey_, image);
    image.insert(image.end(), tag.begin(), tag.end());
    return image;
}

void TVault::CreateNew(const std::string& fileName, std::string_view password)
{
    Close();
    const std::string savePath = ResolveFileLinks(fileName);
    fileName_ = fileName;
    savePath_ = savePath;
    iterations_ = newKeyIterations_;
    salt_ = RandomBytes(static_cast<std::int32_t>(SaltLength));
    Derive(password, salt_, iterations_, encKey_, macKey_);
    isOpen_ = true;
    Save();
}

void TVault::UnlockImage(TBytes& image, std::span<const std::uint8_t> encKey, std::span<const std::uint8_t> macKey)
{
    DecryptAndLoad(image, encKey, macKey, true);
}

void TVault::DecryptAndLoad(TBytes& image, std::span<const std::uint8_t> encKey, std::span<const std::uint8_t> macKey,
                            bool assignIds, TEntryDigests* digests, const TEntryHook* onEntry)
{
    struct TImageGuard {
        TBytes& Image;
        std::size_t GivenBack = 0;  // the front already wiped and released while loading
        ~TImageGuard() { WipeBytesFrom(Image, GivenBack); }
    } imageGuard{image};

    ClearEntries();
    const TVaultHeader header = CheckVaultHeader(image);
    const std::size_t signedLength = image.size() - TagLength;
    const std::span<const std::uint8_t> storedTag = std::span<const std::uint8_t>(image).subspan(signedLength);
    TSHA256Digest tag = HMACSHA256(macKey, std::span<const std::uint8_t>(image).first(signedLength));
    const bool tagMatches = ConstantTimeEqual(tag, storedTag);
    SecureZero(tag.data(), tag.size());
    if (!tagMatches) {
        throw EVaultAuthError("Wrong master password, or the vault file has been modified or damaged.");
    }

    // Only now, with the tag checked, is the content decrypted: in place, so that the plain text
    // exists once, inside the image that the guard wipes.
    const TBytes iv(header.IV.begin(), header.IV.end());
    const std::span<std::uint8_t> content =
        std::span<std::uint8_t>(image).subspan(HeaderLength, signedLength - HeaderLength);
    AES256CTR(encKey, iv, content);
    // The text is read front to back: what lies behind the reader is wiped and its pages given
    // back while loading goes on, so that the plain text and the entries never both exist whole.
    LoadDocument(
        std::string_view(reinterpret_cast<const char*>(content.data()), content.size()), assignIds,
        [&image, &imageGuard](std::size_t consumed) {
            imageGuard.GivenBack = HeaderLength + consumed;
            GiveBackFront(image, imageGuard.GivenBack);
        },
        digests, onEntry);
}

namespace {

// Reads the whole file on a second thread while `work` (which must not throw) runs on this one,
// and raises the read's error once both are done. Without a second thread, reads first.
template <typename TWork>
TBytes ReadWhile(TRegularFileReader& file, TWork&& work)
{
    TBytes image;
    std::exception_ptr readError;
    std::jthread reader;
    try {
        reader = std::jthread([&file, &image, &readError] {
            try {
                image = file.ReadAll();
            } catch (...) {
                readError = std::current_exception();
            }
        });
    } catch (const std::system_error&) {
        image = file.ReadAll();
    }
    work();
    if (reader.joinable()) {
        reader.join();
    }
    if (readError) {
        std::rethrow_exception(readError);
    }
    return image;
}

}  // namespace

void TVault::Open(const std::string& fileName, std::string_view password)
{
    Open(fileName, password, {});
}

void TVault::Open(const std::string& fileName, std::string_view password, const TEntryHook& onEntry)
{
    Close();
    // Resolved once: the file read is the file every later save replaces.
    const std::string savePath = ResolveFileLinks(fileName);
    TRegularFileReader file(savePath, MaxVaultFileSize);
    TBytes encKey;
    TBytes macKey;
    TKeyGuard encGuard(encKey);
    TKeyGuard macGuard(macKey);

    // The header names the salt and the iteration count: when it passes its checks, the keys are
    // derived here while a second thread reads the file. Any other file is read whole first and
    // then refused by the same checks, exactly as if it had been read in one step.
    std::array<std::uint8_t, HeaderLength> head{};
    const std::size_t headLength = file.ReadHead(head);
    const bool deriveWhileReading =
        FindHeaderFault(std::span<const std::uint8_t>(head).first(headLength),
                        static_cast<std::uint64_t>(file.Info().st_size)) == THeaderFault::hfNone;
    std::exception_ptr deriveError;
    TBytes image;
    if (deriveWhileReading) {
        image = ReadWhile(file, [&]() noexcept {
            try {
                Derive(password, std::span<const std::uint8_t>(head).subspan(SaltOffset, SaltLength),
                       IterationsOf(head), encKey, macKey);
            } catch (...) {
                deriveError = std::current_exception();
            }
        });
    } else {
        image = file.ReadAll();
    }
    const TFileStamp stamp = VaultFileStamp(image, file.Info());  // taken now: the unlock wipes the image
    const TVaultHeader header = CheckVaultHeader(image);
    const TBytes salt(header.Salt.begin(), header.Salt.end());
    const std::uint32_t iterations = header.Iterations;
    // A file replaced between the two reads has a header of its own: its keys are derived anew.
    const bool derivedForThisHeader =
        deriveWhileReading && std::equal(head.begin(), head.begin() + KeyFieldsEnd, image.begin());
    if (!derivedForThisHeader) {
        WipeBytes(encKey);
        WipeBytes(macKey);
        Derive(password, salt, iterations, encKey, macKey);
    } else if (deriveError) {
        std::rethrow_exception(deriveError);
    }

    TEntryDigests digests;
    DecryptAndLoad(image, encKey, macKey, true, &digests, onEntry ? &onEntry : nullptr);

    fileName_ = fileName;
    savePath_ = savePath;
    salt_ = salt;
    iterations_ = iterations;
    encKey_ = encKey;
    macKey_ = macKey;
    isOpen_ = true;
    RememberFile(stamp, digests);
}
