#pragma once
// The pictures the canvas keeps between scenes (scaled pictures, written texts, tiles of a picture over
// the board), per thread, bounded by their pixel bytes; the least recently used go first. Looking a
// picture up costs one probe of a flat table.

#include <QImage>
#include <QPoint>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform::gui {

// A ready picture: pixels and where they go relative to the place asked for.
struct Picture {
    QImage image;
    QPoint offset;
};

// What a cached picture was made from: its kind, up to two texts and a row of numbers.
struct CacheKey {
    char kind = 0;
    std::string_view text;
    std::string_view family;
    std::array<std::int64_t, 12> numbers{};

    std::uint64_t hash() const;
};

class RenderCache {
public:
    // The calling thread's cache.
    static RenderCache& current();

    // The picture made for key, or none. Valid until the next insert.
    const Picture* find(const CacheKey& key, std::uint64_t hash);
    // Keeps picture for key (which is not in the cache); valid until the next insert.
    const Picture& insert(const CacheKey& key, std::uint64_t hash, Picture picture);
    void clear();
    std::size_t size() const { return live_; }

private:
    struct Entry {
        std::uint64_t hash = 0;
        char kind = 0;
        std::string text;
        std::string family;
        std::array<std::int64_t, 12> numbers{};
        Picture picture;
        std::uint64_t lastUse = 0;
        bool live = false;
    };
    struct Slot {
        std::uint64_t hash = 0;
        std::int32_t entry = -1;
    };

    bool matches(const Entry& entry, const CacheKey& key, std::uint64_t hash) const;
    void place(std::int32_t entry);
    void rebuild(std::size_t capacity);
    void evict();

    static constexpr std::size_t kBudget = std::size_t{64} << 20;
    std::vector<Entry> entries_;
    std::vector<std::int32_t> freeEntries_;
    std::vector<Slot> slots_;
    std::size_t live_ = 0;
    std::size_t bytes_ = 0;
    std::uint64_t clock_ = 0;
};

}  // namespace platform::gui
