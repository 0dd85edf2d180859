#include "platform/media/MediaStreams.h"

#include <limits>

namespace platform::media {

MediaStreams& MediaStreams::instance()
{
    static MediaStreams registry;
    return registry;
}

std::uint64_t MediaStreams::add(std::shared_ptr<const MemoryStream> stream)
{
    std::lock_guard lock(mutex_);
    const std::uint64_t id = nextId_++;
    streams_[id] = std::move(stream);
    return id;
}

void MediaStreams::remove(std::uint64_t id)
{
    std::shared_ptr<const MemoryStream> released;
    {
        std::lock_guard lock(mutex_);
        auto it = streams_.find(id);
        if (it == streams_.end())
            return;
        released = std::move(it->second);
        streams_.erase(it);
    }
    // The stream may go here, outside the lock.
}

std::shared_ptr<const MemoryStream> MediaStreams::find(std::uint64_t id) const
{
    std::lock_guard lock(mutex_);
    auto it = streams_.find(id);
    return it == streams_.end() ? nullptr : it->second;
}

StreamRegistration::StreamRegistration(std::shared_ptr<const MemoryStream> stream)
    : id_(MediaStreams::instance().add(std::move(stream)))
{
}

StreamRegistration::~StreamRegistration() { reset(); }

StreamRegistration::StreamRegistration(StreamRegistration&& other) noexcept : id_(other.id_) { other.id_ = 0; }

StreamRegistration& StreamRegistration::operator=(StreamRegistration&& other) noexcept
{
    if (this != &other) {
        reset();
        id_ = other.id_;
        other.id_ = 0;
    }
    return *this;
}

void StreamRegistration::reset()
{
    if (id_ != 0)
        MediaStreams::instance().remove(id_);
    id_ = 0;
}

std::string StreamRegistration::name(std::string_view extension) const { return streamName(id_, extension); }

std::string streamName(std::uint64_t id, std::string_view extension)
{
    return "stream:" + std::to_string(id) + std::string(extension);
}

std::optional<StreamName> parseStreamName(std::string_view name)
{
    constexpr std::string_view prefix = "stream:";
    if (name.substr(0, prefix.size()) != prefix)
        return std::nullopt;
    name.remove_prefix(prefix.size());
    StreamName result;
    std::size_t digits = 0;
    while (digits < name.size() && name[digits] >= '0' && name[digits] <= '9') {
        const std::uint64_t digit = static_cast<std::uint64_t>(name[digits] - '0');
        if (result.id > (std::numeric_limits<std::uint64_t>::max() - digit) / 10)
            return std::nullopt;
        result.id = result.id * 10 + digit;
        ++digits;
    }
    if (digits == 0)
        return std::nullopt;
    name.remove_prefix(digits);
    if (!name.empty() && name.front() != '.')
        return std::nullopt;
    result.extension = std::string(name);
    return result;
}

}  // namespace platform::media
