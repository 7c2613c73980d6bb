// Helpers shared by the store tests: temporary folders, entries and quick vaults.
#pragma once

#include "VaultStore.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <unistd.h>

// Iteration count of the test vaults: the lowest a file may carry, so key derivation stays quick.
inline constexpr std::uint32_t TestIterations = MinIterations;

// A fresh folder below the system's temporary folder, removed with everything in it at the end.
class TTempFolder {
public:
    TTempFolder()
    {
        static std::atomic<int> counter{0};
        path_ = std::filesystem::temp_directory_path() /
                ("kh-store-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TTempFolder()
    {
        std::error_code ignored;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                     ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    TTempFolder(const TTempFolder&) = delete;
    TTempFolder& operator=(const TTempFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    std::string File(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

inline std::unique_ptr<TVaultEntry> MakeEntry(std::string_view title, std::string_view username = "",
                                              std::string_view password = "", std::string_view url = "",
                                              std::string_view category = "", std::string_view notes = "")
{
    auto entry = std::make_unique<TVaultEntry>();
    entry->Title = title;
    entry->Username = username;
    entry->Password = password;
    entry->Url = url;
    entry->Category = category;
    entry->Notes = notes;
    return entry;
}

inline std::string Text(const TSecretString& text)
{
    return std::string(text.begin(), text.end());
}

inline std::string ReadFileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFileText(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The titles of the vault's entries in list order, joined by "|".
inline std::string Titles(const TVault& vault)
{
    std::string result;
    for (std::int32_t i = 0; i < vault.Count(); ++i) {
        result += (i > 0 ? "|" : "") + Text(vault.Entries(i).Title);
    }
    return result;
}

// A vault created with the quick test iteration count; the caller adds entries and saves.
inline void CreateTestVault(TVault& vault, const std::string& fileName, std::string_view password)
{
    vault.SetNewKeyIterations(TestIterations);
    vault.CreateNew(fileName, password);
}

// The titles of the vault stored in a file, or "(unreadable)".
inline std::string TitlesInFile(const std::string& file, std::string_view password)
{
    TVault vault;
    try {
        vault.Open(file, password);
    } catch (const std::exception&) {
        return "(unreadable)";
    }
    return Titles(vault);
}

// A vault saved once with the entry "old" under the password, kept open.
struct TSavedOnce {
    TTempFolder Folder;
    std::string File = Folder.File("vault.khw");
    TVault Vault;
    explicit TSavedOnce(std::string_view password)
    {
        CreateTestVault(Vault, File, password);
        Vault.AddEntry(MakeEntry("old"));
        Vault.Save();
    }
};

// Seals a content document into a file image by the format's layout, independently of
// BuildFileImage: magic, version, iterations little-endian, salt, IV, ciphertext, tag.
inline TBytes SealImage(const TVault& keys, std::uint32_t iterations, std::string_view content)
{
    TBytes image = {'K', 'H', 'W', 'F', 1};
    for (int shift = 0; shift < 32; shift += 8) {
        image.push_back(static_cast<std::uint8_t>(iterations >> shift));
    }
    image.insert(image.end(), keys.Salt().begin(), keys.Salt().end());
    const TBytes iv = HexToBytes("000102030405060708090a0b0c0d0e0f");
    image.insert(image.end(), iv.begin(), iv.end());
    const std::size_t contentStart = image.size();
    image.insert(image.end(), content.begin(), content.end());
    AES256CTR(keys.EncKey(), iv, std::span<std::uint8_t>(image).subspan(contentStart));
    const TSHA256Digest tag = HMACSHA256(keys.MacKey(), image);
    image.insert(image.end(), tag.begin(), tag.end());
    return image;
}

inline void ExpectClosedAndKeyless(const TVault& vault)
{
    EXPECT_FALSE(vault.IsOpen());
    EXPECT_EQ(vault.Count(), 0);
    EXPECT_TRUE(vault.Salt().empty() && vault.EncKey().empty() && vault.MacKey().empty());
}

// Runs `action` and returns the message of the exception of type E it raises ("" when none).
template <typename E, typename F>
std::string MessageOf(F&& action)
{
    try {
        action();
    } catch (const E& error) {
        return error.what();
    }
    return "";
}
