#pragma once
// A download's partial file: the bytes of one file gathered beside it until they are the whole file.
// This one class decides, for the chapter download and the package download alike, what a part belongs
// to, where the bytes of a reply go, which of them count as held, and when the part becomes the file.
//
// On disk the part (partPath) holds the bytes and its tag (partPath + ".tag") says what they belong to
// (the source's version, listed size and address) and how many of them are held. A part whose tag is
// missing, damaged or names another origin is started afresh from 0; bytes past the held count (a reply
// not yet judged when its process died) are cut off when the part is opened. So a crash at any moment
// leaves the bytes held before it, or more good ones, never bytes of another version or of a refused
// reply. Only a part that holds exactly the listed size on disk, flushed to the disk, takes the file's
// name, in one rename.
//
// One download at a time works in a folder: a part is opened under the folder's download lock, which a
// second process (a second client on the same data folder) waits for, so two writers never meet in one
// file. The lock ends with the object, or with its process.

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

#include "platform/net/HttpClient.h"

namespace client {

// What a part was begun for: one version of one file, of its listed size, from one address.
struct PartialOrigin {
    std::string version;
    std::int64_t size = 0;
    std::string address;
};

// Writes file content at an offset as ::pwrite does (errno set on failure); empty: ::pwrite. Lets a
// test make the disk fill up, a size limit strike or a write come up short half-way through a file.
using PartialWrite = std::function<ssize_t(int fd, const void* data, std::size_t size, off_t offset)>;

// A reply that is not the rest of the file, or a part that is not whole where it must be.
class PartialFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class PartialFile {
public:
    // The file finalPath, gathered in partPath (in the same folder). Opens nothing yet.
    PartialFile(std::string finalPath, std::string partPath, PartialOrigin origin, PartialWrite write = {});
    ~PartialFile();
    PartialFile(const PartialFile&) = delete;
    PartialFile& operator=(const PartialFile&) = delete;

    // True when a regular file of exactly size bytes stands at path: whether a file is whole is decided
    // here and nowhere else.
    static bool IsWhole(const std::string& path, std::int64_t size);

    // Takes the folder's download lock, waiting while another process holds it (throws
    // platform::net::HttpAborted once stop turns true), and opens the part as the header says, making
    // the folder when it is missing. Returns the bytes held. Throws platform::DiskError.
    std::int64_t Open(const std::atomic<bool>* stop = nullptr);
    std::int64_t Held() const { return held_; }
    const PartialOrigin& Origin() const { return origin_; }
    const std::string& PartPath() const { return partPath_; }

    // Runs request, whose address asks for the file from Held() on, and gathers its reply. A reply that
    // declares the length asked for counts as it arrives, so a broken transfer keeps what came; any
    // other reply counts only once it has ended exactly at the listed size. An error status, a range
    // that starts elsewhere or a reply that ends short leaves the part as it was; a reply that runs past
    // the listed size (a server that ignored the offset) drops the part, so the next attempt asks from
    // 0. Throws platform::net::HttpError (HttpAborted when stopped), platform::DiskError or
    // PartialFileError. Needs Open.
    void Fetch(platform::net::HttpRequest request);

    // The part, exactly the listed size on disk and flushed to it, takes the file's name (replacing what
    // stood there). Throws platform::DiskError, or PartialFileError when the part is not whole.
    void Complete();
    // Forgets the part and its tag.
    void Discard();

private:
    class ReplySink;

    void writeAll(int fd, const void* data, std::size_t size, std::int64_t offset, const std::string& path);
    void startAfresh();
    void reserveRest();
    // Records count as held in the tag; the bytes themselves are written already.
    void markHeld(std::int64_t count);
    void closeFiles();

    std::string finalPath_;
    std::string partPath_;
    std::string tagPath_;
    PartialOrigin origin_;
    PartialWrite write_;
    int lockFd_ = -1;
    int partFd_ = -1;
    int tagFd_ = -1;
    std::int64_t held_ = 0;
};

}  // namespace client
