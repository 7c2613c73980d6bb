// The file layer of the store and of the units above it without a user interface: whole-file
// reads and flushed writes on POSIX descriptors. Failures raise EFileError naming the path and
// the system's reason.
#pragma once

#include "VaultStore.h"

#include <cstdint>
#include <span>
#include <string>

#include <sys/stat.h>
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
    // Gives the descriptor up without closing it.
    void Release() noexcept { fd_ = -1; }

private:
    int fd_;
};

// open(2) with O_CLOEXEC added, repeated while a signal interrupts it.
int OpenRetrying(const char* path, int flags, mode_t mode = 0);

// Writes every byte; 0 on success, else the errno of the failing write.
int WriteAll(int fd, std::span<const std::uint8_t> bytes);

// Reads the whole file.
TBytes ReadWholeFile(const std::string& path);

// Reads the whole file, which must be a regular file of at most maxSize bytes. Both checks are
// made on the opened descriptor, and the open itself cannot block (a FIFO is refused, not waited
// on); EVaultError names what is wrong. With fromDisk, the file's cached pages are dropped before
// the read, so that flushed bytes are read back from the disk rather than from memory. With
// `opened`, the descriptor's status (taken before the read) is stored there.
TBytes ReadRegularFile(const std::string& path, std::uint64_t maxSize = MaxVaultFileSize, bool fromDisk = false,
                       struct stat* opened = nullptr);

// Reads an open file from its start until its end, whatever it does meanwhile (`sizeHint`, the
// size it had, only sizes the buffer), but never more than maxSize + 1 bytes: a result longer
// than maxSize means the file is too large, for the caller to say so in its own words. EFileError
// when a read fails.
TBytes ReadToEnd(int fd, const std::string& path, std::uint64_t sizeHint, std::uint64_t maxSize);

// A file opened for reading with the checks of ReadRegularFile (a regular file of at most maxSize
// bytes, opened without blocking; EVaultError or EFileError as there), then read in two steps:
// its first bytes, and the whole file. Either step may run on another thread than the opening.
class TRegularFileReader {
public:
    TRegularFileReader(const std::string& path, std::uint64_t maxSize);

    // The descriptor's status, taken at the open, before anything was read.
    const struct stat& Info() const noexcept { return info_; }
    int Descriptor() const noexcept { return file_.Get(); }
    // Reads the file's first head.size() bytes, or all of it when it is shorter; returns how many
    // bytes were read.
    std::size_t ReadHead(std::span<std::uint8_t> head);
    // Reads the whole file from its start (the head again included): until the end, whatever the
    // file does meanwhile, but never more than maxSize bytes.
    TBytes ReadAll();

private:
    std::string path_;
    std::uint64_t maxSize_;
    struct stat info_ {};
    TFileDescriptor file_;
};

// Reads only the first head.size() and the last tail.size() bytes of a file, with the checks of
// ReadRegularFile (a regular file of at most maxSize bytes, opened without blocking), and stores
// the descriptor's status in `info`. False, with nothing read, when the file is shorter than
// head and tail together.
bool ReadFileEnds(const std::string& path, std::uint64_t maxSize, std::span<std::uint8_t> head,
                  std::span<std::uint8_t> tail, struct stat& info);

// Creates the file anew with mode 0600 and then `mode`, writes every byte, flushes it to the disk
// and closes it. Whatever stands under the name first is removed, never followed: a planted
// symbolic link is deleted, and a link that appears in between makes the creation fail
// (O_CREAT | O_EXCL | O_NOFOLLOW). A file left incomplete by a failure is removed. With `written`,
// the new file's status once it is flushed is stored there.
void WriteNewFileFlushed(const std::string& path, std::span<const std::uint8_t> bytes, mode_t mode = 0600,
                         struct stat* written = nullptr);

// Writes a file that only its owner may read or write (mode 0600): the bytes go to a new file of a
// random name beside `path`, created exclusively and never through a symbolic link, which is then
// flushed and renamed to `path`, replacing what was there. A failure removes the new file and
// leaves `path` as it was.
void WritePrivateFileReplacing(const std::string& path, std::span<const std::uint8_t> bytes);

// The stamp of a vault file: size, header and tag from its bytes (a file too short to hold them
// keeps them zero), the rest from the status of the file they were read from or written to.
TFileStamp VaultFileStamp(std::span<const std::uint8_t> image, const struct stat& info) noexcept;

// Flushes the folder's entries (creations, renames, removals) to the disk.
void SyncFolder(const std::string& folder);

// Creates the folder and any missing folders above it, each with mode 0700. Failures are left
// to show when a file in it cannot be created.
void MakeFolders(const std::string& folder);

// The folder part of a path ("" when it has none).
std::string FolderOf(const std::string& path);

// lstat: true with `info` filled when anything (file, folder, link) has the name, false when
// nothing has (ENOENT only). Any other failure raises EFileError: it does not mean "absent".
bool StatIfExists(const std::string& path, struct stat& info);

// The file a path finally names: symbolic links of its last part followed (a dangling link's
// target included, so that a vault can be created through one), made absolute. A path that is no
// link is returned absolute and otherwise unchanged.
std::string ResolveFileLinks(const std::string& path);

// Makes `backup` a second name for the file `current` (a hard link); where the file system has
// no hard links, a flushed copy with the same mode. Returns false when neither worked; `backup`
// must not exist.
bool LinkOrCopyFile(const std::string& current, const std::string& backup, bool allowLink = true);
