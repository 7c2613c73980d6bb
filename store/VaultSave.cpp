// Saving, verified backup copies and the master password change.
//
// Save keeps a complete vault under the vault's name at every moment: the new bytes are written
// and flushed to F.tmp, F.bak becomes a second name for the current F (a hard link, or a flushed
// copy where the file system has none), one atomic rename puts F.tmp in F's place, and the folder
// is flushed so that the rename itself survives a power cut. A crash at any point leaves F holding
// either the previous or the new vault.
//
// F is the vault's SavePath: a vault opened through a symbolic link is saved beside the link's
// target, so the link keeps naming the vault. Every file written is created anew (a stale or
// planted F.tmp is removed, never followed) with mode 0600, and a saved vault keeps F's mode.
#include "VaultStore.h"

#include "FileIO.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* NotOpenMessage = "No vault is open.";
constexpr const char* ReadOnlyMessage = "The vault file is read-only.";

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

// True when both names reach the same file: the same path once resolved, or the same inode
// (another hard link, or a path through a bind mount).
bool SameFile(const std::string& a, const std::string& b)
{
    if (ResolvedPath(a) == ResolvedPath(b)) {
        return true;
    }
    struct stat infoA {};
    struct stat infoB {};
    return ::stat(a.c_str(), &infoA) == 0 && ::stat(b.c_str(), &infoB) == 0 && infoA.st_dev == infoB.st_dev &&
           infoA.st_ino == infoB.st_ino;
}

// A regular file this process may not write: no write bit at all (which binds root too), or
// the system says no.
bool IsReadOnly(const std::string& path, const struct stat& info)
{
    if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
        return true;
    }
    return ::access(path.c_str(), W_OK) != 0 && (errno == EACCES || errno == EPERM || errno == EROFS);
}

}  // namespace

void TVault::ReportWriteStep(TWriteStep step) const
{
    if (writeStepHook_) {
        writeStepHook_(step);
    }
}

TSaveOutcome TVault::FlushFolder(const std::string& folder) const
{
    try {
        if (folderSync_) {
            folderSync_(folder);
        } else {
            SyncFolder(folder);
        }
    } catch (const EFileError&) {
        // The rename is done and visible; only its durability is not confirmed.
        return TSaveOutcome::soUnconfirmed;
    }
    return TSaveOutcome::soConfirmed;
}

bool TVault::FileIsReadOnly() const
{
    struct stat info {};
    return !savePath_.empty() && ::stat(savePath_.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           IsReadOnly(savePath_, info);
}

TSaveOutcome TVault::WriteVaultFile()
{
    RequireOpen(isOpen_);
    const std::string& vaultFile = savePath_;
    const std::string tempFile = vaultFile + ".tmp";
    const std::string backupFile = vaultFile + ".bak";
    const std::string folder = FolderOf(vaultFile);

    // Only a missing vault file counts as absent; any other failure to look stops the save here,
    // before anything on disk is changed.
    struct stat current {};
    const bool exists = StatIfExists(vaultFile, current);
    const bool isRegular = exists && S_ISREG(current.st_mode);
    if (isRegular && IsReadOnly(vaultFile, current)) {
        throw EVaultError(ReadOnlyMessage);
    }
    const mode_t mode = isRegular ? (current.st_mode & 0777) : 0600;

    // Each entry is digested for the merge base as it is written, while its texts are at hand.
    TSHA256Context start;
    DigestStart(start);
    TEntryDigests digests;
    TBytes image = BuildFileImage(&start, &digests, std::move(spareImage_));
    SecureZero(&start, sizeof start);
    MakeFolders(folder);
    struct stat written {};
    WriteNewFileFlushed(tempFile, image, mode, &written);
    ReportWriteStep(TWriteStep::ssTempWritten);

    if (exists) {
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
    // The renamed file is the one written, and the digests taken while building it are the
    // new common version.
    const TFileStamp stamp = VaultFileStamp(image, written);
    SecureZero(image.data(), image.size());
    image.clear();
    spareImage_ = std::move(image);
    RememberFile(stamp, digests);
    const TSaveOutcome outcome = FlushFolder(folder);
    if (outcome == TSaveOutcome::soConfirmed) {
        ReportWriteStep(TWriteStep::ssFolderSynced);
    }
    return outcome;
}

TSaveOutcome TVault::WriteVerifiedCopy(const std::string& target, const char* unverifiedMessage)
{
    RequireOpen(isOpen_);
    const std::string tempFile = target + ".tmp";
    if (SameFile(target, savePath_) || SameFile(target, fileName_)) {
        throw EVaultError("Choose a different file than the vault that is open.");
    }
    if (SameFile(tempFile, savePath_)) {
        throw EVaultError("Choose a different name: the copy is first written to " + tempFile +
                          ", which is the vault that is open.");
    }
    const std::string folder = FolderOf(target);
    struct stat folderInfo {};
    if (::stat(folder.empty() ? "." : folder.c_str(), &folderInfo) != 0 || !S_ISDIR(folderInfo.st_mode)) {
        throw EVaultError("The folder does not exist: " + folder);
    }

    const TBytes image = BuildFileImage();
    WriteNewFileFlushed(tempFile, image);
    ReportWriteStep(TWriteStep::ssTempWritten);
    // One rename replaces an older file of that name: at every moment the target is either the
    // old file or the new one.
    if (std::rename(tempFile.c_str(), target.c_str()) != 0) {
        struct stat info {};
        const bool taken = ::lstat(target.c_str(), &info) == 0;
        ::unlink(tempFile.c_str());
        throw EVaultError((taken ? "Could not replace the existing file " : "Could not write the backup file ") +
                          target);
    }
    ReportWriteStep(TWriteStep::ssReplaced);
    const TSaveOutcome outcome = FlushFolder(folder);
    if (outcome == TSaveOutcome::soConfirmed) {
        ReportWriteStep(TWriteStep::ssFolderSynced);
    }

    // Read back from the disk and compare bytes; the copy is not decrypted.
    const TBytes stored = ReadRegularFile(target, MaxVaultFileSize, true);
    if (stored.size() != image.size() || !std::equal(stored.begin(), stored.end(), image.begin())) {
        throw EVaultError(unverifiedMessage);
    }
    return outcome;
}

TSaveOutcome TVault::BackupTo(const std::string& target)
{
    return WriteVerifiedCopy(target, "The backup could not be verified. The disk may be faulty or full.");
}

TSaveOutcome TVault::SaveCopyTo(const std::string& path)
{
    return WriteVerifiedCopy(path, "The copy could not be verified. The disk may be faulty or full.");
}

bool TVault::CheckPassword(std::string_view password) const
{
    if (!isOpen_) {
        return false;
    }
    TBytes encKey;
    TBytes macKey;
    Derive(password, salt_, iterations_, encKey, macKey);
    bool result = ConstantTimeEqual(macKey, macKey_);
    if (result) {
        result = ConstantTimeEqual(encKey, encKey_);
    }
    WipeBytes(encKey);
    WipeBytes(macKey);
    return result;
}

void TVault::TakeKeys(TBytes& salt, std::uint32_t iterations, TBytes& encKey, TBytes& macKey) noexcept
{
    WipeBytes(encKey_);
    WipeBytes(macKey_);
    WipeBytes(salt_);
    salt_ = std::move(salt);
    iterations_ = iterations;
    encKey_ = std::move(encKey);
    macKey_ = std::move(macKey);
}

TSaveOutcome TVault::ChangePassword(std::string_view newPassword)
{
    RequireOpen(isOpen_);
    // Another writer's changes join first, read with the keys they were written with.
    lastMerge_ = TMergeReport();
    MergeChangesOnDisk(nullptr);
    // The new salt and keys are made before the old ones are replaced, so that a failing random
    // source leaves the vault with its old, complete set instead of an open vault without keys.
    TBytes salt = RandomBytes(static_cast<std::int32_t>(SaltLength));
    TBytes encKey;
    TBytes macKey;
    Derive(newPassword, salt, newKeyIterations_, encKey, macKey);

    TakeKeys(salt, newKeyIterations_, encKey, macKey);
    TSaveOutcome outcome = WriteVaultFile();
    ReplacePreviousVersion();
    if (FlushFolder(FolderOf(savePath_)) == TSaveOutcome::soUnconfirmed) {
        outcome = TSaveOutcome::soUnconfirmed;
    }
    return outcome;
}

void TVault::ReplacePreviousVersion()
{
    // F.bak still holds the vault under the old password. It becomes a second name for the new F
    // (a link made under a temporary name, then one rename over F.bak); failing that, it goes.
    const std::string backupFile = savePath_ + ".bak";
    const std::string tempFile = backupFile + ".tmp";
    ::unlink(tempFile.c_str());
    if (LinkOrCopyFile(savePath_, tempFile) && std::rename(tempFile.c_str(), backupFile.c_str()) == 0) {
        return;
    }
    ::unlink(tempFile.c_str());
    if (::unlink(backupFile.c_str()) != 0 && errno != ENOENT) {
        throw EVaultError("The vault is saved with the new password, but its previous version " + backupFile +
                          " could not be replaced and still opens with the old password.");
    }
}
