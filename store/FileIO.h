// The store's file layer: whole-file reads and flushed writes on POSIX descriptors. Failures
// raise EFileError naming the path and the system's reason. Private to the store.
#pragma once

#include "VaultStore.h"

#include <cstdint>
#include <span>
#include <string>

#include <sys/stat.h>

// Reads the whole file, which must be a regular file of at most maxSize bytes. Both checks are
// made on the opened descriptor, and the open itself cannot block (a FIFO is refused, not waited
// on); EVaultError names what is wrong. With fromDisk, the file's cached pages are dropped before
// the read, so that flushed bytes are read back from the disk rather than from memory.
TBytes ReadRegularFile(const std::string& path, std::uint64_t maxSize = MaxVaultFileSize, bool fromDisk = false);

// Creates the file anew with mode 0600 and then `mode`, writes every byte, flushes it to the disk
// and closes it. Whatever stands under the name first is removed, never followed: a planted
// symbolic link is deleted, and a link that appears in between makes the creation fail
// (O_CREAT | O_EXCL | O_NOFOLLOW). A file left incomplete by a failure is removed.
void WriteNewFileFlushed(const std::string& path, std::span<const std::uint8_t> bytes, mode_t mode = 0600);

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
