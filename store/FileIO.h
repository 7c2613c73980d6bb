// The store's file layer: whole-file reads and flushed writes on POSIX descriptors. Failures
// raise EFileError naming the path and the system's reason. Private to the store.
#pragma once

#include "VaultStore.h"

#include <span>
#include <string>

// Reads the whole file.
TBytes ReadWholeFile(const std::string& path);

// Creates or truncates the file, writes every byte, flushes it to the disk and closes it.
// A file left incomplete by a failure is removed.
void WriteFileFlushed(const std::string& path, std::span<const std::uint8_t> bytes);

// Flushes the folder's entries (creations, renames, removals) to the disk.
void SyncFolder(const std::string& folder);

// The folder part of a path ("" when it has none).
std::string FolderOf(const std::string& path);

// True when anything (file, folder, link) exists under that name.
bool PathExists(const std::string& path);

// Makes `backup` a second name for the file `current` (a hard link); where the file system has
// no hard links, a flushed copy. Returns false when neither worked; `backup` must not exist.
bool LinkOrCopyFile(const std::string& current, const std::string& backup, bool allowLink = true);
