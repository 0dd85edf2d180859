#include "platform/gui/RenderCache.h"

#include <algorithm>
#include <functional>

namespace platform::gui {

namespace {

std::uint64_t mix(std::uint64_t h, std::uint64_t value)
{
    h ^= value + 0x9e3779b97f4a7c15u + (h << 6) + (h >> 2);
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdu;
    h ^= h >> 33;
    return h;
}

}  // namespace

std::uint64_t CacheKey::hash() const
{
    std::uint64_t h = static_cast<unsigned char>(kind);
    if (!text.empty())
        h = mix(h, std::hash<std::string_view>()(text));
    if (!family.empty())
        h = mix(h, std::hash<std::string_view>()(family));
    for (std::int64_t n : numbers)
        h = mix(h, static_cast<std::uint64_t>(n));
    return h;
}

RenderCache& RenderCache::current()
{
    thread_local RenderCache cache;
    return cache;
}

bool RenderCache::matches(const Entry& entry, const CacheKey& key, std::uint64_t hash) const
{
    return entry.hash == hash && entry.kind == key.kind && entry.numbers == key.numbers && entry.text == key.text &&
           entry.family == key.family;
}

const Picture* RenderCache::find(const CacheKey& key, std::uint64_t hash)
{
    if (slots_.empty())
        return nullptr;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        const Slot& slot = slots_[i];
        if (slot.entry < 0)
            return nullptr;
        if (slot.hash != hash)
            continue;
        Entry& entry = entries_[static_cast<std::size_t>(slot.entry)];
        if (matches(entry, key, hash)) {
            entry.lastUse = ++clock_;
            return &entry.picture;
        }
    }
}

void RenderCache::place(std::int32_t entry)
{
    const std::size_t mask = slots_.size() - 1;
    const std::uint64_t hash = entries_[static_cast<std::size_t>(entry)].hash;
    std::size_t i = hash & mask;
    while (slots_[i].entry >= 0)
        i = (i + 1) & mask;
    slots_[i] = {hash, entry};
}

void RenderCache::rebuild(std::size_t capacity)
{
    slots_.assign(capacity, Slot{});
    for (std::size_t e = 0; e < entries_.size(); ++e)
        if (entries_[e].live)
            place(static_cast<std::int32_t>(e));
}

void RenderCache::evict()
{
    // Drops the older half of the pictures.
    std::vector<std::uint64_t> uses;
    uses.reserve(live_);
    for (const Entry& entry : entries_)
        if (entry.live)
            uses.push_back(entry.lastUse);
    auto middle = uses.begin() + static_cast<std::ptrdiff_t>(uses.size() / 2);
    std::nth_element(uses.begin(), middle, uses.end());
    const std::uint64_t cut = *middle;
    for (std::size_t e = 0; e < entries_.size(); ++e) {
        Entry& entry = entries_[e];
        if (!entry.live || entry.lastUse >= cut)
            continue;
        bytes_ -= static_cast<std::size_t>(entry.picture.image.sizeInBytes());
        entry = Entry{};
        freeEntries_.push_back(static_cast<std::int32_t>(e));
        --live_;
    }
    rebuild(slots_.size());
}

const Picture& RenderCache::insert(const CacheKey& key, std::uint64_t hash, Picture picture)
{
    const std::size_t bytes = static_cast<std::size_t>(std::max<qsizetype>(picture.image.sizeInBytes(), 0));
    if (bytes_ + bytes > kBudget && live_ > 1)
        evict();
    std::int32_t index;
    if (!freeEntries_.empty()) {
        index = freeEntries_.back();
        freeEntries_.pop_back();
    } else {
        index = static_cast<std::int32_t>(entries_.size());
        entries_.emplace_back();
    }
    Entry& entry = entries_[static_cast<std::size_t>(index)];
    entry.hash = hash;
    entry.kind = key.kind;
    entry.text = key.text;
    entry.family = key.family;
    entry.numbers = key.numbers;
    entry.picture = std::move(picture);
    entry.lastUse = ++clock_;
    entry.live = true;
    bytes_ += bytes;
    ++live_;
    if (live_ * 2 > slots_.size())
        rebuild(std::max<std::size_t>(64, slots_.size() * 2));
    else
        place(index);
    return entry.picture;
}

void RenderCache::clear()
{
    entries_.clear();
    freeEntries_.clear();
    slots_.clear();
    live_ = 0;
    bytes_ = 0;
}

}  // namespace platform::gui
