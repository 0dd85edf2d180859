#include "installer/PayloadExtractor.h"

#include <zip.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace installer {

namespace {

constexpr std::size_t kMaxPartBytes = 255;
constexpr std::size_t kMaxNameBytes = 4096;
constexpr std::size_t kCopyBytes = 64 * 1024;

std::string joined(const std::vector<std::string>& parts, std::size_t count)
{
    std::string name;
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0)
            name += '/';
        name += parts[i];
    }
    return name;
}

std::string joined(const std::vector<std::string>& parts)
{
    return joined(parts, parts.size());
}

std::string systemError(const std::string& what, int error)
{
    return what + ": " + std::strerror(error);
}

class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Fd& operator=(Fd&& other) noexcept
    {
        if (this != &other) {
            reset();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    ~Fd() { reset(); }
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    void reset()
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }
    // Closes and reports the error of the close, which is where a full disk may first show.
    int close()
    {
        const int result = ::close(std::exchange(fd_, -1));
        return result == 0 ? 0 : errno;
    }

private:
    int fd_ = -1;
};

struct ArchiveCloser {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
using Archive = std::unique_ptr<zip_t, ArchiveCloser>;

struct EntryCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};

struct Entry {
    zip_uint64_t index = 0;
    std::vector<std::string> parts;
    bool directory = false;
    mode_t mode = 0;
    zip_uint64_t size = 0;
};

// A file written in full under a temporary name, waiting for its final one.
struct Pending {
    std::vector<std::string> folder;
    std::string temporary;
    std::string name;
};

Archive openArchive(std::span<const std::uint8_t> payload)
{
    if (payload.empty())
        throw PayloadError("the installation archive is empty");
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(payload.data(), payload.size(), 0, &error);
    if (source == nullptr) {
        const std::string text = zip_error_strerror(&error);
        zip_error_fini(&error);
        throw PayloadError("the installation archive cannot be read: " + text);
    }
    zip_t* archive = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (archive == nullptr) {
        zip_source_free(source);
        const std::string text = zip_error_strerror(&error);
        zip_error_fini(&error);
        throw PayloadError("the installation archive is damaged: " + text);
    }
    zip_error_fini(&error);
    return Archive(archive);
}

std::vector<Entry> planEntries(zip_t* archive, const ExtractOptions& options)
{
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    if (count < 0 || static_cast<std::uint64_t>(count) > options.limits.maxEntries)
        throw PayloadError("the installation archive has too many entries");

    std::vector<Entry> entries;
    std::set<std::string> files;
    std::set<std::string> folders;
    std::uint64_t total = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(archive, index, 0, &stat) != 0 || (stat.valid & ZIP_STAT_NAME) == 0)
            throw PayloadError("entry " + std::to_string(i) + " of the installation archive is damaged");
        const std::string name = stat.name;

        Entry entry;
        entry.index = index;
        entry.parts = entryPathParts(name);
        entry.directory = name.back() == '/' || name.back() == '\\';

        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) != 0)
            throw PayloadError("entry " + name + " is damaged");
        mode_t unixMode = 0;
        if (system == ZIP_OPSYS_UNIX)
            unixMode = static_cast<mode_t>(attributes >> 16);
        const mode_t type = unixMode & S_IFMT;
        if (type == S_IFDIR)
            entry.directory = true;
        else if (type != 0 && type != S_IFREG)
            throw PayloadError("entry " + name + " is a link or a special file");
        else if (type == S_IFREG && entry.directory)
            throw PayloadError("entry " + name + " is a file with a folder's name");
        if (entry.parts.empty()) {
            if (entry.directory)
                continue;
            throw PayloadError("entry " + name + " has no file name");
        }

        // Only the permission bits count: no set-user, set-group or sticky bit is ever made, and nothing
        // is writable by group or others.
        const mode_t permissions = unixMode & 0755;
        if (entry.directory) {
            entry.mode = (permissions == 0 ? 0755 : permissions) | 0700;
        } else {
            entry.mode = (permissions == 0 ? 0644 : permissions) | 0600;
            if (std::find(options.programs.begin(), options.programs.end(), joined(entry.parts)) !=
                options.programs.end())
                entry.mode |= 0755;
        }

        if (!entry.directory) {
            if ((stat.valid & ZIP_STAT_SIZE) == 0)
                throw PayloadError("entry " + name + " has no size");
            if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) != 0 && stat.encryption_method != ZIP_EM_NONE)
                throw PayloadError("entry " + name + " is encrypted");
            if ((stat.valid & ZIP_STAT_COMP_METHOD) != 0 && !zip_compression_method_supported(stat.comp_method, 0))
                throw PayloadError("entry " + name + " is compressed in an unknown way");
            if (stat.size > options.limits.maxEntryBytes)
                throw PayloadError("entry " + name + " is too large");
            entry.size = stat.size;
            total += stat.size;
            if (total > options.limits.maxTotalBytes)
                throw PayloadError("the installation archive unpacks to too many bytes");
        }

        const std::string path = joined(entry.parts);
        for (std::size_t depth = 1; depth < entry.parts.size(); ++depth) {
            const std::string parent = joined(entry.parts, depth);
            if (files.contains(parent))
                throw PayloadError("entry " + name + " needs the file " + parent + " as a folder");
            folders.insert(parent);
        }
        if (entry.directory) {
            if (files.contains(path))
                throw PayloadError("entry " + name + " needs the file " + path + " as a folder");
            folders.insert(path);
        } else {
            if (files.contains(path))
                throw PayloadError("entry " + name + " appears twice in the installation archive");
            if (folders.contains(path))
                throw PayloadError("entry " + name + " is a file with a folder's name");
            files.insert(path);
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

void checkFreeSpace(const std::filesystem::path& folder, const std::vector<Entry>& entries)
{
    std::uint64_t needed = 0;
    for (const Entry& entry : entries)
        needed += entry.size;
    std::filesystem::path existing = folder;
    std::error_code error;
    while (!std::filesystem::exists(existing, error) && existing.has_relative_path())
        existing = existing.parent_path();
    struct statvfs space;
    if (::statvfs(existing.c_str(), &space) != 0)
        return;
    const std::uint64_t available = static_cast<std::uint64_t>(space.f_bavail) * space.f_frsize;
    if (available < needed)
        throw PayloadError("not enough free space in " + folder.string() + ": " +
                           std::to_string((needed + (1 << 20) - 1) >> 20) + " MB are needed");
}

// A folder that another user owns or may write to could have its programs swapped under the installer.
void checkOwnFolder(int fd, const std::string& name)
{
    struct stat info;
    if (::fstat(fd, &info) != 0)
        throw PayloadError(systemError("cannot examine the folder " + name, errno));
    if (info.st_uid != ::geteuid())
        throw PayloadError("the folder " + name + " belongs to another user; choose a folder of your own");
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        throw PayloadError("other users may change the folder " + name + "; choose a folder only you can change");
}

ssize_t plainWrite(int fd, const void* data, std::size_t size)
{
    return ::write(fd, data, size);
}

class Unpacker {
public:
    Unpacker(zip_t* archive, const std::filesystem::path& folder, const ExtractOptions& options)
        : archive_(archive), folder_(folder.lexically_normal()),
          write_(options.write ? options.write : std::function<ssize_t(int, const void*, std::size_t)>(&plainWrite))
    {
        if (!folder_.has_filename() && folder_.has_relative_path())
            folder_ = folder_.parent_path();
    }

    std::vector<std::string> run(const std::vector<Entry>& entries)
    {
        try {
            makeTargetFolder();
            for (const Entry& entry : entries) {
                if (entry.directory)
                    openFolder(entry.parts, entry.parts.size(), entry.mode);
                else
                    writeFile(entry);
            }
            return commit();
        } catch (...) {
            rollBack();
            throw;
        }
    }

private:
    void makeTargetFolder()
    {
        std::vector<std::filesystem::path> missing;
        std::error_code error;
        for (std::filesystem::path path = folder_; !std::filesystem::exists(path, error);
             path = path.parent_path()) {
            if (error || !path.has_relative_path())
                break;
            missing.push_back(path);
        }
        for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
            if (::mkdir(it->c_str(), 0755) == 0)
                createdAbove_.push_back(*it);
            else if (errno != EEXIST)
                throw PayloadError(systemError("cannot create the folder " + it->string(), errno));
        }
        root_ = Fd(::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!root_.valid())
            throw PayloadError(systemError("cannot open the folder " + folder_.string(), errno));
        // Judged on the folder as opened: every later step goes through this descriptor.
        checkOwnFolder(root_.get(), folder_.string());
    }

    // The folder of the first count parts, entered without following links; missing folders are made
    // (with mode) when create is set, and nothing is returned when one is missing otherwise.
    std::optional<Fd> enter(const std::vector<std::string>& parts, std::size_t count, bool create, mode_t mode)
    {
        Fd current(::dup(root_.get()));
        if (!current.valid())
            throw PayloadError(systemError("cannot open the folder " + folder_.string(), errno));
        for (std::size_t i = 0; i < count; ++i) {
            bool made = false;
            if (create) {
                made = ::mkdirat(current.get(), parts[i].c_str(), i + 1 == count ? mode : 0755) == 0;
                if (made)
                    createdFolders_.push_back(std::vector<std::string>(parts.begin(), parts.begin() + i + 1));
                else if (errno != EEXIST)
                    throw PayloadError(systemError("cannot create the folder " + joined(parts, i + 1), errno));
            }
            Fd next(::openat(current.get(), parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (!next.valid()) {
                if (!create)
                    return std::nullopt;
                throw PayloadError(systemError(joined(parts, i + 1) + " is in the way of a folder", errno));
            }
            if (create && !made)
                checkOwnFolder(next.get(), joined(parts, i + 1));
            current = std::move(next);
        }
        return current;
    }

    Fd openFolder(const std::vector<std::string>& parts, std::size_t count, mode_t mode)
    {
        return std::move(*enter(parts, count, true, mode));
    }

    void writeFile(const Entry& entry)
    {
        const std::string path = joined(entry.parts);
        const std::vector<std::string> folderParts(entry.parts.begin(), entry.parts.end() - 1);
        Fd folder = openFolder(folderParts, folderParts.size(), 0755);

        Fd file;
        std::string temporary;
        for (int attempt = 0; attempt < 100 && !file.valid(); ++attempt) {
            temporary = ".amber-" + std::to_string(random_()) + ".part";
            file = Fd(::openat(folder.get(), temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                               entry.mode));
            if (!file.valid() && errno != EEXIST)
                throw PayloadError(systemError("cannot write " + path, errno));
        }
        if (!file.valid())
            throw PayloadError("cannot write " + path + ": no free temporary name");
        pending_.push_back({folderParts, temporary, entry.parts.back()});

        std::unique_ptr<zip_file_t, EntryCloser> source(zip_fopen_index(archive_, entry.index, 0));
        if (!source)
            throw PayloadError("cannot unpack " + path + ": " + zip_strerror(archive_));
        std::vector<char> buffer(kCopyBytes);
        zip_uint64_t copied = 0;
        for (;;) {
            // Reading on to the end matters: the checksum is verified only there.
            const zip_int64_t n = zip_fread(source.get(), buffer.data(), buffer.size());
            if (n < 0)
                throw PayloadError("cannot unpack " + path + ": " + zip_file_strerror(source.get()));
            if (n == 0)
                break;
            copied += static_cast<zip_uint64_t>(n);
            if (copied > entry.size)
                throw PayloadError("entry " + path + " is larger than the archive says");
            writeAll(file.get(), buffer.data(), static_cast<std::size_t>(n), path);
        }
        if (zip_fclose(source.release()) != 0)
            throw PayloadError("entry " + path + " is damaged (checksum)");
        if (copied != entry.size)
            throw PayloadError("entry " + path + " is shorter than the archive says");
        if (const int error = file.close(); error != 0)
            throw PayloadError(systemError("cannot write " + path, error));
    }

    void writeAll(int fd, const char* data, std::size_t size, const std::string& path)
    {
        while (size > 0) {
            const ssize_t n = write_(fd, data, size);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                throw PayloadError(systemError("cannot write " + path, n < 0 ? errno : EIO));
            data += n;
            size -= static_cast<std::size_t>(n);
        }
    }

    std::vector<std::string> commit()
    {
        // A folder where a file is to go would make the last renames fail after the first ones are
        // done; find it before any file takes its name.
        for (const Pending& file : pending_) {
            Fd folder = openFolder(file.folder, file.folder.size(), 0755);
            struct stat existing;
            if (::fstatat(folder.get(), file.name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0 &&
                S_ISDIR(existing.st_mode)) {
                std::vector<std::string> parts = file.folder;
                parts.push_back(file.name);
                throw PayloadError("a folder " + joined(parts) + " is in the way of a file");
            }
        }
        std::vector<std::string> written;
        while (!pending_.empty()) {
            const Pending& file = pending_.front();
            std::vector<std::string> parts = file.folder;
            parts.push_back(file.name);
            Fd folder = openFolder(file.folder, file.folder.size(), 0755);
            if (::renameat(folder.get(), file.temporary.c_str(), folder.get(), file.name.c_str()) != 0)
                throw PayloadError(systemError("cannot write " + joined(parts), errno));
            written.push_back(joined(parts));
            pending_.erase(pending_.begin());
        }
        return written;
    }

    void rollBack() noexcept
    {
        try {
            if (root_.valid()) {
                for (const Pending& file : pending_) {
                    if (auto folder = enter(file.folder, file.folder.size(), false, 0))
                        ::unlinkat(folder->get(), file.temporary.c_str(), 0);
                }
                for (auto it = createdFolders_.rbegin(); it != createdFolders_.rend(); ++it) {
                    if (auto parent = enter(*it, it->size() - 1, false, 0))
                        ::unlinkat(parent->get(), it->back().c_str(), AT_REMOVEDIR);
                }
            }
            root_.reset();
            for (auto it = createdAbove_.rbegin(); it != createdAbove_.rend(); ++it)
                ::rmdir(it->c_str());
        } catch (...) {
        }
    }

    zip_t* archive_;
    std::filesystem::path folder_;
    Fd root_;
    std::vector<std::filesystem::path> createdAbove_;
    std::vector<std::vector<std::string>> createdFolders_;
    std::vector<Pending> pending_;
    std::function<ssize_t(int, const void*, std::size_t)> write_;
    std::mt19937_64 random_{std::random_device{}()};
};

}  // namespace

std::vector<std::string> entryPathParts(std::string_view name)
{
    if (name.empty())
        throw PayloadError("an entry of the installation archive has no name");
    const std::string shown(name);
    if (name.size() > kMaxNameBytes)
        throw PayloadError("entry " + shown.substr(0, 80) + "... has too long a name");
    for (char c : name) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            throw PayloadError("an entry of the installation archive has a control character in its name");
    }
    if (name.front() == '/' || name.front() == '\\')
        throw PayloadError("entry " + shown + " has an absolute name");
    if (name.size() >= 2 && name[1] == ':' &&
        ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z')))
        throw PayloadError("entry " + shown + " names a drive");

    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = name.find_first_of("/\\", start);
        if (end == std::string_view::npos)
            end = name.size();
        const std::string_view part = name.substr(start, end - start);
        if (part == "..")
            throw PayloadError("entry " + shown + " leads out of the install folder");
        if (part.size() > kMaxPartBytes)
            throw PayloadError("entry " + shown + " has too long a name");
        if (!part.empty() && part != ".")
            parts.emplace_back(part);
        start = end + 1;
    }
    return parts;
}

std::vector<std::string> ExtractPayload(std::span<const std::uint8_t> payload, const std::string& folder,
                                        const ExtractOptions& options)
{
    if (folder.empty())
        throw PayloadError("no install folder is chosen");
    Archive archive = openArchive(payload);
    const std::vector<Entry> entries = planEntries(archive.get(), options);
    checkFreeSpace(folder, entries);
    return Unpacker(archive.get(), std::filesystem::path(folder), options).run(entries);
}

}  // namespace installer
