// Joining a video chapter's parts: the marker of a compressed movie, the whole joined stream inflated,
// the walk over the sources with its exact extensions, missing and tiny parts, and the caps.
#include "client/study/VideoParts.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "client/services/BaseDataStructure.h"
#include "client/services/LocalSourceFile.h"
#include "platform/core/Zlib.h"
#include "tests/support/TempDir.h"

namespace {

using client::study::JoinChapterVideo;
using client::study::VideoPartJoiner;

std::string text(std::span<const std::uint8_t> bytes)
{
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

std::string deflated(const std::string& movie)
{
    return text(platform::deflateBuffer({reinterpret_cast<const std::uint8_t*>(movie.data()), movie.size()}));
}

// A movie-like payload that does not repeat, so a lost or doubled byte shows.
std::string payload(std::size_t size)
{
    std::string bytes(size, '\0');
    std::uint32_t state = 12345;
    for (char& c : bytes) {
        state = state * 1103515245u + 12345u;
        c = static_cast<char>(state >> 24);
    }
    return bytes;
}

const std::string Marker("\xE0\x07", 2);

struct ChapterFolder {
    testsupport::TempDir dir;
    std::string folder = dir.path() + "/";

    // Writes each (name, bytes) under its local file name; a null bytes leaves the file out.
    client::TSingleChapterItem chapter(const std::vector<std::pair<std::string, const std::string*>>& sources)
    {
        client::TSingleChapterItem item(static_cast<std::int32_t>(sources.size()));
        for (std::size_t i = 0; i < sources.size(); ++i) {
            client::TChapterSourceItem source;
            source.SourceName = sources[i].first;
            item.SetChapterSource(static_cast<std::int32_t>(i), source);
            if (const std::string* bytes = sources[i].second) {
                const auto file = client::LocalSourceFileName(sources[i].first);
                platform::writeWholeFile(folder + *file,
                                         {reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()});
            }
        }
        return item;
    }
};

TEST(VideoParts, ExtensionsAreTakenFromTheLastDotOfTheName)
{
    EXPECT_EQ(client::study::SourceExtension("a01.dat"), ".dat");
    EXPECT_EQ(client::study::SourceExtension("x.y.mCTN"), ".mCTN");
    EXPECT_EQ(client::study::SourceExtension("A.DAT"), ".DAT");
    EXPECT_EQ(client::study::SourceExtension("plain"), "");
    EXPECT_EQ(client::study::SourceExtension("dir.v/file"), "");
}

TEST(VideoParts, ACompressedMovieIsJoinedWithoutItsMarkerAndInflatedWhole)
{
    const std::string movie = payload(100000);
    const std::string packed = deflated(movie);
    const std::string first = Marker + packed.substr(0, 100);
    const std::string second = packed.substr(100, 5000);
    const std::string third = packed.substr(5100);
    ChapterFolder f;
    const auto item = f.chapter({{"a01.dat", &first}, {"a02.dat", &second}, {"a03.dat", &third}});
    auto video = JoinChapterVideo(item, f.folder);
    EXPECT_FALSE(video.movieFiles);
    EXPECT_TRUE(video.parts->compressed());
    EXPECT_EQ(video.parts->size(), packed.size());
    EXPECT_EQ(text(video.parts->finish()->bytes()), movie);
}

TEST(VideoParts, PlainPartsAreJoinedAsTheyStand)
{
    const std::string a = "MOVIE-";
    const std::string b = "PART";
    const std::string tiny = "x";
    ChapterFolder f;
    // A missing part and one of a single byte change nothing of the rest.
    const auto item = f.chapter({{"a01.dat", &a}, {"a02.dat", nullptr}, {"a03.dat", &tiny}, {"a04.dat", &b}});
    auto video = JoinChapterVideo(item, f.folder);
    EXPECT_FALSE(video.parts->compressed());
    EXPECT_EQ(text(video.parts->finish()->bytes()), "MOVIE-xPART");
}

TEST(VideoParts, TheWalkStopsAtAMovieSourceAndSkipsOtherExtensions)
{
    const std::string a = "AAA";
    const std::string b = "BBB";
    ChapterFolder f;
    const auto item = f.chapter({{"x.DAT", &b}, {"a01.dat", &a}, {"n.exercise", &b}, {"b01.mov", &b}, {"a02.dat", &b}});
    auto video = JoinChapterVideo(item, f.folder);
    EXPECT_TRUE(video.movieFiles);
    EXPECT_EQ(text(video.parts->finish()->bytes()), "AAA");
}

TEST(VideoParts, AStopEndsTheWalk)
{
    const std::string a = "AAA";
    ChapterFolder f;
    const auto item = f.chapter({{"a01.dat", &a}});
    const std::atomic<bool> stop{true};
    EXPECT_THROW(JoinChapterVideo(item, f.folder, client::study::kMaxJoinedVideo, &stop), client::study::VideoJoinStopped);
}

TEST(VideoParts, DataThatDoesNotInflateGivesAnEmptyMovie)
{
    VideoPartJoiner joiner;
    const std::string junk = Marker + "this is no zlib stream";
    joiner.addPart({reinterpret_cast<const std::uint8_t*>(junk.data()), junk.size()});
    EXPECT_EQ(joiner.finish()->size(), 0);
}

TEST(VideoParts, JoinedAndInflatedBytesAreCapped)
{
    const std::string movie(64 * 1024, 'm');
    const std::string packed = deflated(movie);
    const std::string first = Marker + packed;
    ChapterFolder f;
    const auto item = f.chapter({{"a01.dat", &first}});
    // The parts fit, the movie does not: nothing to play.
    auto video = JoinChapterVideo(item, f.folder, 64 * 1024 - 1);
    EXPECT_EQ(video.parts->finish(64 * 1024 - 1)->size(), 0);

    const std::string big(5000, 'b');
    const auto large = f.chapter({{"a01.dat", &big}, {"a02.dat", &big}});
    EXPECT_THROW(JoinChapterVideo(large, f.folder, 9999), client::study::VideoTooLarge);
    EXPECT_NO_THROW(JoinChapterVideo(large, f.folder, 10000));
    VideoPartJoiner joiner(3);
    EXPECT_THROW(joiner.addPart({reinterpret_cast<const std::uint8_t*>(big.data()), 4}), client::study::VideoTooLarge);
}

}  // namespace
