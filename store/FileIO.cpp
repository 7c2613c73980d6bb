#include "FileIO.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

EFileError::EFileError(const std::string& action, const std::string& path, int errorNumber)
    : std::runtime_error("Could not " + action + " the file " + path + ": " +
                         std::system_category().message(errorNumber)),
      path_(path), errorNumber_(errorNumber)
{
}

int OpenRetrying(const char* path, int flags, mode_t mode)
{
    int fd;
    do {
        fd = ::open(path, flags | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

int WriteAll(int fd, std::span<const std::uint8_t> bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        done += static_cast<std::size_t>(written);
    }
    return 0;
}

int TFileDescriptor::Close() noexcept
{
    const int result = ::close(fd_);
    fd_ = -1;
    return result == 0 ? 0 : errno;
}

TFileDescriptor::~TFileDescriptor()
{
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

namespace {

EVaultError TooLargeError(const std::string& path, std::uint64_t maxSize)
{
    return EVaultError("The file is too large to be a vault (more than " + std::to_string(maxSize >> 20) +
                       " MB): " + path);
}

// Opens a file for reading and checks, on the descriptor, that it is a regular file of at most
// maxSize bytes; `info` receives its status. Returns the descriptor.
int OpenRegularFile(const std::string& path, std::uint64_t maxSize, struct stat& info)
{
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer. It changes
    // nothing for a regular file, the only kind read past the check below.
    TFileDescriptor file(OpenRetrying(path.c_str(), O_RDONLY | O_NONBLOCK));
    if (file.Get() < 0) {
        throw EFileError("open", path, errno);
    }
    if (::fstat(file.Get(), &info) != 0) {
        throw EFileError("read", path, errno);
    }
    if (!S_ISREG(info.st_mode)) {
        throw EVaultError("This is not a regular file: " + path);
    }
    if (info.st_size < 0 || static_cast<std::uint64_t>(info.st_size) > maxSize) {
        throw TooLargeError(path, maxSize);
    }
    const int fd = file.Get();
    file.Release();
    return fd;
}

// Reads up to bytes.size() bytes at the offset, fewer only where the file ends; an interrupted
// read is retried. Returns the number read.
std::size_t ReadUpTo(int fd, const std::string& path, std::span<std::uint8_t> bytes, off_t offset)
{
    std::size_t used = 0;
    while (used < bytes.size()) {
        const ssize_t got = ::pread(fd, bytes.data() + used, bytes.size() - used, offset + off_t(used));
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw EFileError("read", path, errno);
        }
        if (got == 0) {
            break;
        }
        used += static_cast<std::size_t>(got);
    }
    return used;
}

// Reads exactly bytes.size() bytes at the offset; false when the file ends first.
bool ReadAt(int fd, const std::string& path, std::span<std::uint8_t> bytes, off_t offset)
{
    return ReadUpTo(fd, path, bytes, offset) == bytes.size();
}

}  // namespace

bool ReadFileEnds(const std::string& path, std::uint64_t maxSize, std::span<std::uint8_t> head,
                  std::span<std::uint8_t> tail, struct stat& info)
{
    TFileDescriptor file(OpenRegularFile(path, maxSize, info));
    const auto size = static_cast<std::uint64_t>(info.st_size);
    if (size < head.size() + tail.size()) {
        return false;
    }
    return ReadAt(file.Get(), path, head, 0) && ReadAt(file.Get(), path, tail, off_t(size - tail.size()));
}

TBytes ReadToEnd(int fd, const std::string& path, std::uint64_t sizeHint, std::uint64_t maxSize)
{
    // One byte more than the hint lets the read that meets the end do so without growing.
    TBytes bytes(static_cast<std::size_t>(std::min(sizeHint, maxSize)) + 1);
    std::size_t used = 0;
    for (;;) {
        used += ReadUpTo(fd, path, std::span<std::uint8_t>(bytes).subspan(used), off_t(used));
        if (used < bytes.size() || used > maxSize) {
            break;  // the end of the file (a read short of the room), or past the limit
        }
        bytes.resize(static_cast<std::size_t>(std::min<std::uint64_t>(bytes.size() + 65536, maxSize + 1)));
    }
    bytes.resize(used);
    return bytes;
}

TRegularFileReader::TRegularFileReader(const std::string& path, std::uint64_t maxSize)
    : path_(path), maxSize_(maxSize), file_(OpenRegularFile(path, maxSize, info_))
{
}

std::size_t TRegularFileReader::ReadHead(std::span<std::uint8_t> head)
{
    return ReadUpTo(file_.Get(), path_, head, 0);
}

TBytes TRegularFileReader::ReadAll()
{
    TBytes bytes = ReadToEnd(file_.Get(), path_, static_cast<std::uint64_t>(info_.st_size), maxSize_);
    if (bytes.size() > maxSize_) {
        throw TooLargeError(path_, maxSize_);
    }
    return bytes;
}

TBytes ReadRegularFile(const std::string& path, std::uint64_t maxSize, bool fromDisk, struct stat* opened)
{
    TRegularFileReader file(path, maxSize);
    if (opened != nullptr) {
        *opened = file.Info();
    }
    if (fromDisk) {
        // Pages already flushed are clean and are dropped; the read below then comes from the disk.
        (void)::posix_fadvise(file.Descriptor(), 0, 0, POSIX_FADV_DONTNEED);
    }
    return file.ReadAll();
}

void WriteNewFileFlushed(const std::string& path, std::span<const std::uint8_t> bytes, mode_t mode,
                         struct stat* written)
{
    // A stale file of that name (a temporary left by a crash, or a link someone planted) goes
    // first; unlink removes a link itself, never what it points to.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
        throw EFileError("create", path, errno);
    }
    TFileDescriptor file(OpenRetrying(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600));
    if (file.Get() < 0) {
        throw EFileError("create", path, errno);
    }
    int error = 0;
    if ((mode & 0777) != 0600 && ::fchmod(file.Get(), mode & 0777) != 0) {
        error = errno;
    }
    if (error == 0) {
        error = WriteAll(file.Get(), bytes);
    }
    if (error == 0 && ::fsync(file.Get()) != 0) {
        error = errno;
    }
    if (error == 0 && written != nullptr && ::fstat(file.Get(), written) != 0) {
        error = errno;
    }
    if (error == 0) {
        error = file.Close();
    }
    if (error != 0) {
        if (file.Get() >= 0) {
            file.Close();
        }
        ::unlink(path.c_str());
        throw EFileError("write", path, error);
    }
}

void WritePrivateFileReplacing(const std::string& path, std::span<const std::uint8_t> bytes)
{
    const std::string temporary = path + "." + BytesToHex(RandomBytes(6)) + ".tmp";
    TFileDescriptor file(OpenRetrying(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600));
    if (file.Get() < 0) {
        throw EFileError("create", temporary, errno);
    }
    // The mode asked for at creation is narrowed by the umask; set it exactly.
    int error = ::fchmod(file.Get(), 0600) == 0 ? 0 : errno;
    if (error == 0) {
        error = WriteAll(file.Get(), bytes);
    }
    if (error == 0 && ::fsync(file.Get()) != 0) {
        error = errno;
    }
    if (error == 0) {
        error = file.Close();
    }
    if (error == 0 && ::rename(temporary.c_str(), path.c_str()) != 0) {
        error = errno;
    }
    if (error != 0) {
        if (file.Get() >= 0) {
            file.Close();
        }
        ::unlink(temporary.c_str());
        throw EFileError("write", path, error);
    }
    SyncFolder(FolderOf(path));
}

void SyncFolder(const std::string& folder)
{
    const std::string name = folder.empty() ? std::string(".") : folder;
    TFileDescriptor dir(OpenRetrying(name.c_str(), O_RDONLY | O_DIRECTORY));
    if (dir.Get() < 0) {
        throw EFileError("open", name, errno);
    }
    // Some file systems cannot flush a folder at all (EINVAL); they order their entries anyway.
    if (::fsync(dir.Get()) != 0 && errno != EINVAL) {
        throw EFileError("flush", name, errno);
    }
}

std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return {};
    }
    if (slash == 0) {
        return "/";
    }
    return path.substr(0, slash);
}

void MakeFolders(const std::string& folder)
{
    if (folder.empty()) {
        return;
    }
    for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        const std::string part = folder.substr(0, slash);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            return;
        }
        if (slash == std::string::npos) {
            return;
        }
    }
}

bool StatIfExists(const std::string& path, struct stat& info)
{
    if (::lstat(path.c_str(), &info) == 0) {
        return true;
    }
    if (errno == ENOENT) {
        return false;
    }
    throw EFileError("check", path, errno);
}

std::string ResolveFileLinks(const std::string& path)
{
    constexpr int MaxLinks = 40;  // the kernel's own limit for one lookup
    std::string current = path;
    for (int links = 0;; ++links) {
        struct stat info {};
        if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            break;
        }
        if (links == MaxLinks) {
            throw EFileError("open", path, ELOOP);
        }
        std::string target(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 0) + 256, '\0');
        ssize_t length;
        while ((length = ::readlink(current.c_str(), target.data(), target.size())) >= 0 &&
               static_cast<std::size_t>(length) == target.size()) {
            target.resize(target.size() * 2);  // the link changed meanwhile and grew
        }
        if (length < 0) {
            throw EFileError("open", path, errno);
        }
        target.resize(static_cast<std::size_t>(length));
        if (target.starts_with('/')) {
            current = target;
        } else {
            const std::string folder = FolderOf(current);
            current = folder.empty() ? target : (folder == "/" ? "/" : folder + "/") + target;
        }
    }
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(current, error);
    return error ? current : absolute.string();
}

bool LinkOrCopyFile(const std::string& current, const std::string& backup, bool allowLink)
{
    if (allowLink) {
        if (::link(current.c_str(), backup.c_str()) == 0) {
            return true;
        }
        // Only a file system without hard links falls back to a copy; anything else
        // (the name is taken, no permission, no space) is a failure.
        const int error = errno;
        if (error != EPERM && error != EOPNOTSUPP && error != EMLINK && error != ENOSYS) {
            return false;
        }
    }
    struct stat info {};
    if (::lstat(backup.c_str(), &info) == 0 || errno != ENOENT || ::stat(current.c_str(), &info) != 0) {
        return false;
    }
    try {
        TBytes bytes = ReadRegularFile(current);
        WriteNewFileFlushed(backup, bytes, info.st_mode);
        return true;
    } catch (const std::runtime_error&) {
        return false;
    }
}
