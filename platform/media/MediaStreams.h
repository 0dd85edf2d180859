#pragma once
// Memory streams that the media player opens by name. A caller registers a stream and gets its
// identity; the player opens "stream:" + the identity in decimal + an extension that tells the kind
// (".mov" video, ".ogg" lesson audio, ".wav" feedback sounds). Identities count up from 1 and are never
// given twice, so a name that outlives its registration opens nothing rather than another stream.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/core/Stream.h"

namespace platform::media {

class MediaStreams {
public:
    // The program's registry. Any thread.
    static MediaStreams& instance();

    // Registers stream and returns its identity. The registry and every player that opened the stream
    // share it; its bytes must not change while it is registered or open.
    std::uint64_t add(std::shared_ptr<const MemoryStream> stream);
    // Forgets id. A player that has the stream open keeps it until it closes the movie.
    void remove(std::uint64_t id);
    // The stream registered under id, or null.
    std::shared_ptr<const MemoryStream> find(std::uint64_t id) const;

private:
    mutable std::mutex mutex_;
    std::uint64_t nextId_ = 1;
    std::unordered_map<std::uint64_t, std::shared_ptr<const MemoryStream>> streams_;
};

// A registration that ends with its owner: removes the stream from the registry when destroyed.
class StreamRegistration {
public:
    StreamRegistration() = default;
    explicit StreamRegistration(std::shared_ptr<const MemoryStream> stream);
    ~StreamRegistration();
    StreamRegistration(StreamRegistration&& other) noexcept;
    StreamRegistration& operator=(StreamRegistration&& other) noexcept;
    StreamRegistration(const StreamRegistration&) = delete;
    StreamRegistration& operator=(const StreamRegistration&) = delete;

    // 0 when nothing is registered.
    std::uint64_t id() const { return id_; }
    // "stream:" + id + extension, the name to open.
    std::string name(std::string_view extension) const;
    void reset();

private:
    std::uint64_t id_ = 0;
};

// "stream:" + id in decimal + extension.
std::string streamName(std::uint64_t id, std::string_view extension);

struct StreamName {
    std::uint64_t id = 0;
    std::string extension;  // "" or ".xxx", as written
};
// Reads a name of the form "stream:" + decimal digits + optional extension; nullopt for anything else
// (a file name). Digits that overflow 64 bits or an extension that does not begin with "." are refused.
std::optional<StreamName> parseStreamName(std::string_view name);

}  // namespace platform::media
