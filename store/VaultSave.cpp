// Saving, verified backup copies and the master password change.
//
// Save keeps a complete vault under the vault's name at every moment: the new bytes are written
// and flushed to F.tmp, F.bak becomes a second name for the current F (a hard link, or a flushed
// copy where the file system has none), one atomic rename puts F.tmp in F's place, and the folder
// is flushed so that the rename itself survives a power cut. A crash at any point leaves F holding
// either the previous or the new vault.
#include "VaultStore.h"

#include "FileIO.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include <unistd.h>

namespace {

constexpr const char* NotOpenMessage = "No vault is open.";

void RequireOpen(bool isOpen)
{
    if (!isOpen) {
        throw EVaultError(NotOpenMessage);
    }
}

// The absolute, normalised form of a path with symbolic links of its existing part resolved.
std::filesystem::path ResolvedPath(const std::string& name)
{
    std::error_code error;
    std::filesystem::path resolved = std::filesystem::weakly_canonical(std::filesystem::absolute(name, error), error);
    if (error) {
        resolved = std::filesystem::absolute(name, error).lexically_normal();
    }
    return resolved;
}

}  // namespace

void TVault::ReportWriteStep(TWriteStep step) const
{
    if (writeStepHook_) {
        writeStepHook_(step);
    }
}

void TVault::WriteVaultFile()
{
    RequireOpen(isOpen_);
    const TBytes image = BuildFileImage();
    const std::string& vaultFile = fileName_;
    const std::string tempFile = vaultFile + ".tmp";
    const std::string backupFile = vaultFile + ".bak";
    const std::string folder = FolderOf(vaultFile);

    if (!folder.empty()) {
        std::error_code ignored;  // a folder that cannot be made shows when the file cannot be created
        std::filesystem::create_directories(folder, ignored);
    }
    WriteFileFlushed(tempFile, image);
    ReportWriteStep(TWriteStep::ssTempWritten);

    if (PathExists(vaultFile)) {
        ::unlink(backupFile.c_str());  // when this fails, the link below fails and says so
        if (!LinkOrCopyFile(vaultFile, backupFile)) {
            throw EVaultError("Could not create the backup file " + backupFile);
        }
        ReportWriteStep(TWriteStep::ssPreviousHandled);
    }

    if (std::rename(tempFile.c_str(), vaultFile.c_str()) != 0) {
        throw EVaultError("Could not write the vault file " + vaultFile);
    }
    ReportWriteStep(TWriteStep::ssReplaced);
    RememberFile(image, vaultFile);
    SyncFolder(folder);
    ReportWriteStep(TWriteStep::ssFolderSynced);
}

void TVault::BackupTo(const std::string& target)
{
    RequireOpen(isOpen_);
    if (ResolvedPath(target) == ResolvedPath(fileName_)) {
        throw EVaultError("Choose a different file than the vault that is open.");
    }
    const std::string folder = FolderOf(target);
    if (!folder.empty() && !std::filesystem::is_directory(folder)) {
        throw EVaultError("The folder does not exist: " + folder);
    }

    const TBytes image = BuildFileImage();
    const std::string tempFile = target + ".tmp";
    WriteFileFlushed(tempFile, image);
    ReportWriteStep(TWriteStep::ssTempWritten);
    if (PathExists(target) && ::unlink(target.c_str()) != 0) {
        ::unlink(tempFile.c_str());
        throw EVaultError("Could not replace the existing file " + target);
    }
    ReportWriteStep(TWriteStep::ssPreviousHandled);
    if (std::rename(tempFile.c_str(), target.c_str()) != 0) {
        throw EVaultError("Could not write the backup file " + target);
    }
    ReportWriteStep(TWriteStep::ssReplaced);
    SyncFolder(folder);
    ReportWriteStep(TWriteStep::ssFolderSynced);

    // Read back and compare bytes; the copy is not decrypted.
    const TBytes stored = ReadWholeFile(target);
    if (stored.size() != image.size() || !std::equal(stored.begin(), stored.end(), image.begin())) {
        throw EVaultError("The backup could not be verified. The disk may be faulty or full.");
    }
}

bool TVault::CheckPassword(std::string_view password) const
{
    if (!isOpen_) {
        return false;
    }
    TBytes encKey;
    TBytes macKey;
    DeriveKeys(password, salt_, iterations_, encKey, macKey);
    bool result = ConstantTimeEqual(macKey, macKey_);
    if (result) {
        result = ConstantTimeEqual(encKey, encKey_);
    }
    WipeBytes(encKey);
    WipeBytes(macKey);
    return result;
}

void TVault::ChangePassword(std::string_view newPassword)
{
    RequireOpen(isOpen_);
    // Another writer's changes join first, read with the keys they were written with.
    LastMerge_ = TMergeReport();
    MergeChangesOnDisk(nullptr);
    // The new salt and keys are made before the old ones are replaced, so that a failing random
    // source leaves the vault with its old, complete set instead of an open vault without keys.
    TBytes salt = RandomBytes(static_cast<std::int32_t>(SaltLength));
    TBytes encKey;
    TBytes macKey;
    DeriveKeys(newPassword, salt, newKeyIterations_, encKey, macKey);

    WipeBytes(encKey_);
    WipeBytes(macKey_);
    WipeBytes(salt_);
    salt_ = std::move(salt);
    iterations_ = newKeyIterations_;
    encKey_ = std::move(encKey);
    macKey_ = std::move(macKey);
    WriteVaultFile();
}
