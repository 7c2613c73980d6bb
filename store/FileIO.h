// The file layer of the store and of the units above it without a user interface: whole-file
// reads and flushed writes on POSIX descriptors. Failures raise EFileError naming the path and
// the system's reason.
#pragma once

#include "VaultStore.h"

#include <span>
#include <string>

#include <sys/types.h>

// Owns one open descriptor and closes it on every path out.
class TFileDescriptor {
public:
    explicit TFileDescriptor(int fd) noexcept : fd_(fd) {}
    ~TFileDescriptor();
    TFileDescriptor(const TFileDescriptor&) = delete;
    TFileDescriptor& operator=(const TFileDescriptor&) = delete;

    int Get() const noexcept { return fd_; }
    // Closes now and reports close's own error (a delayed write error shows up here).
    int Close() noexcept;

private:
    int fd_;
};

// open(2) with O_CLOEXEC added, repeated while a signal interrupts it.
int OpenRetrying(const char* path, int flags, mode_t mode = 0);

// Writes every byte; 0 on success, else the errno of the failing write.
int WriteAll(int fd, std::span<const std::uint8_t> bytes);

// Reads the whole file.
TBytes ReadWholeFile(const std::string& path);

// Creates or truncates the file, writes every byte, flushes it to the disk and closes it.
// A file left incomplete by a failure is removed.
void WriteFileFlushed(const std::string& path, std::span<const std::uint8_t> bytes);

// Writes a file that only its owner may read or write (mode 0600): the bytes go to a new file of a
// random name beside `path`, created exclusively and never through a symbolic link, which is then
// flushed and renamed to `path`, replacing what was there. A failure removes the new file and
// leaves `path` as it was.
void WritePrivateFileReplacing(const std::string& path, std::span<const std::uint8_t> bytes);

// Flushes the folder's entries (creations, renames, removals) to the disk.
void SyncFolder(const std::string& folder);

// The folder part of a path ("" when it has none).
std::string FolderOf(const std::string& path);

// True when anything (file, folder, link) exists under that name.
bool PathExists(const std::string& path);

// Makes `backup` a second name for the file `current` (a hard link); where the file system has
// no hard links, a flushed copy. Returns false when neither worked; `backup` must not exist.
bool LinkOrCopyFile(const std::string& current, const std::string& backup, bool allowLink = true);
