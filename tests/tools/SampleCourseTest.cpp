/*
 * Exercises the sample course server end to end over loopback HTTP. One SampleCourse is installed
 * on one HttpServer when the suite starts, and each test fetches pages with httpGet. Text replies
 * are decoded from code page 936 to UTF-8, and bodies are parsed as JSON, zip packages, PNG or
 * JPEG. Addresses the server hands out are turned back into request targets by stripping its base
 * URL. The suite's tests share that course, so accounts, sent codes and switches carry from one
 * test to the next unless a test puts them back. The test outside the fixture builds its own
 * course and server so it can change file replies freely.
 */
#include "tools/server/SampleCourse.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <future>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/Stream.h"
#include "platform/core/TextCodec.h"
#include "platform/core/Zlib.h"
#include "records/zipPackage.h"
#include "tests/tools/SocketClient.h"
#include "tools/server/SamplePictures.h"

using namespace std::chrono_literals;
using server::HttpServer;
using server::SampleCourse;
using testsupport::httpGet;
using testsupport::HttpReply;
namespace pages = server::pages;

namespace {

// The white writing in the band of a class picture where a course's artwork writes the class's name: one
// flag per pixel of the band, row by row; empty when the bytes are no picture.
std::vector<bool> nameInk(const std::string& png) {
    QImage picture;
    // Bytes Qt cannot decode give an empty result, which callers treat as "no picture".
    if (!picture.loadFromData(QByteArray(png.data(), static_cast<qsizetype>(png.size())))) return {};
    // Converting to ARGB32 gives every picture an alpha channel, so the alpha test below means the
    // same thing for palette, RGB and RGBA sources.
    picture = picture.convertToFormat(QImage::Format_ARGB32);
    // toAlignedRect rounds the band outward to whole pixels, and the intersection keeps that
    // rounding from reaching past the picture's edge.
    const QRect band = server::tileNameBand(picture.width(), picture.height()).toAlignedRect() & picture.rect();
    std::vector<bool> ink;
    for (int y = band.top(); y <= band.bottom(); ++y)
        for (int x = band.left(); x <= band.right(); ++x) {
            const QColor c = picture.pixelColor(x, y);
            // Ink is a fully opaque pixel whose channels are each at least 250, so anti-aliased or
            // half-transparent edges of the letters do not count.
            ink.push_back(c.alpha() == 255 && c.red() >= 250 && c.green() >= 250 && c.blue() >= 250);
        }
    return ink;
}

// The band holds white writing.
bool nameWritten(const std::string& png) {
    const std::vector<bool> ink = nameInk(png);
    // At least one pixel in fifty must be ink: a band of 1000 pixels needs 20. The emptiness test
    // comes first, so a non-picture is never "written".
    return !ink.empty() && std::count(ink.begin(), ink.end(), true) * 50 >= static_cast<std::ptrdiff_t>(ink.size());
}

class SampleCourseTest : public ::testing::Test {
protected:
    // Runs once for the whole suite. The course reads its assets from the sample directory, and
    // its pages are installed before the server starts listening.
    static void SetUpTestSuite() {
        course = std::make_unique<SampleCourse>(std::string(AMBER_ASSETS_DIR) + "/sample");
        http = std::make_unique<HttpServer>();
        course->install(*http);
        http->start();
    }
    static void TearDownTestSuite() {
        // The server is destroyed before the course whose pages it was given.
        http.reset();
        course.reset();
    }

    static HttpReply get(const std::string& target) {
        auto reply = httpGet(http->port(), target);
        // A missing reply throws with the target named, instead of dereferencing an empty
        // optional.
        if (!reply) throw std::runtime_error("no reply for " + target);
        return *reply;
    }
    // An address handed out by the server, as a request target.
    static std::string targetOf(const std::string& url) {
        const std::string base = http->baseUrl();
        // rfind from position 0 is a prefix test: the address must start with the server's base
        // URL.
        if (url.rfind(base, 0) != 0) throw std::runtime_error("address not on the server: " + url);
        return url.substr(base.size());
    }
    // A text reply: code page 936 without a byte-order mark, as UTF-8.
    static std::string text(const HttpReply& reply) {
        // These are EXPECTs, not ASSERTs, so a bad status still lets the body be decoded and
        // returned for the caller's own checks.
        EXPECT_EQ(reply.status, 200);
        EXPECT_TRUE(reply.complete);
        // The three bytes are the UTF-8 byte-order mark.
        EXPECT_FALSE(reply.body.starts_with("\xEF\xBB\xBF"));
        return platform::cp936ToUtf8(reply.body);
    }
    static nlohmann::json json(const std::string& target) { return nlohmann::json::parse(text(get(target))); }

    static std::unique_ptr<SampleCourse> course;
    static std::unique_ptr<HttpServer> http;
};

std::unique_ptr<SampleCourse> SampleCourseTest::course;
std::unique_ptr<HttpServer> SampleCourseTest::http;

// Splitting on every separator gives n+1 parts for n separators: "a~b~" gives "a", "b" and "", and
// empty text gives one empty part.
std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t at; (at = text.find(separator, start)) != std::string::npos; start = at + 1)
        parts.push_back(text.substr(start, at - start));
    parts.push_back(text.substr(start));
    return parts;
}

records::tZipRecord loadPackage(const std::string& bytes) {
    records::tZipRecord package;
    package.loadFromBytes(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), "sample");
    return package;
}

std::string entry(records::tZipRecord& package, const std::string& name) {
    platform::MemoryStream stream;
    // An entry the package does not hold comes back as an empty string, so tests read emptiness as
    // absence.
    if (!package.LoadFileFromPackage(name, stream)) return {};
    return stream.toString();
}

// "[a#b]" as its values.
std::vector<std::string> packed(const std::string& value) {
    // A malformed value is reported but still split. "[a.dat#b.dat]" gives {"a.dat", "b.dat"}, and
    // "[]" gives one empty name.
    EXPECT_TRUE(value.size() >= 2 && value.front() == '[' && value.back() == ']') << value;
    return split(value.substr(1, value.size() - 2), '#');
}

std::string inflate(std::string_view bytes) {
    // Inflated output is limited to 64 << 20 bytes, which is 64 MiB.
    return platform::inflateBuffer(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), 64 << 20)
        .toString();
}

std::string movieOrAudio(const std::string& name) {
    return platform::readWholeFile(std::string(AMBER_ASSETS_DIR) + "/sample/" + name).toString();
}

// Little-endian: the loop starts at the highest byte and shifts each lower one in. Bytes 01 02
// with size 2 give 0x0201, which is 513. bytes.at throws when the field runs past the end.
std::int64_t readLe(const std::string& bytes, std::size_t at, int size) {
    std::uint64_t value = 0;
    for (int i = size - 1; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes.at(at + i));
    return static_cast<std::int64_t>(value);
}

// The frames of an animated class picture's package, in the order its index names them (a line break
// may end the index; a blank line inside it names a frame that is not there).
std::vector<std::string> framesOf(records::tZipRecord& package) {
    // A final line break would leave an empty last name; that one is dropped. An empty name inside
    // the index stays, and entry() turns it into an empty frame.
    std::vector<std::string> names = split(entry(package, "index.txt"), '\n');
    if (!names.empty() && names.back().empty()) names.pop_back();
    std::vector<std::string> frames;
    for (std::string name : names) {
        // Lines ended with CRLF lose the carriage return before the lookup.
        if (name.ends_with("\r")) name.pop_back();
        frames.push_back(entry(package, name));
    }
    return frames;
}

// Every class picture, and every frame of an animated one, writes its own class's name: the writing in
// its band is that of a tile of the same colour written with the name, and unlike that of one written
// with any other class's name.
TEST(SampleClassPictures, EachClassWritesItsOwnName) {
    // A private course, separate from the fixture's shared one, because this test needs no server.
    const SampleCourse course;
    for (const server::SampleClass& sample : course.classes()) {
        SCOPED_TRACE(sample.name);
        std::vector<std::string> pictures;
        // A class with fewer than two animation frames has a single PNG under icon + ".png".
        // Otherwise its frames come in a zip package under icon + ".dat".
        if (sample.aniCount < 2) {
            pictures.push_back(course.icons().at(sample.icon + ".png"));
        } else {
            auto package = loadPackage(course.icons().at(sample.icon + ".dat"));
            pictures = framesOf(package);
            EXPECT_EQ(static_cast<int>(pictures.size()), sample.aniCount);
        }
        for (const std::string& picture : pictures) {
            const std::vector<bool> ink = nameInk(picture);
            ASSERT_FALSE(ink.empty());
            // Strictly more than one pixel in fifty is ink, a little stricter than nameWritten's
            // "at least".
            EXPECT_GT(std::count(ink.begin(), ink.end(), true) * 50, static_cast<std::ptrdiff_t>(ink.size()));
            for (const server::SampleClass& other : course.classes()) {
                // classTilePng renders a tile in this class's colour with the given name. The band
                // must match pixel for pixel only when that name is the class's own.
                const bool same = ink == nameInk(server::classTilePng(sample.classId, other.name));
                EXPECT_EQ(same, other.name == sample.name) << other.name;
            }
        }
    }
}

TEST_F(SampleCourseTest, ResourceVersionListOffersPackagesThatDownloadAndResume) {
    std::string list = text(get(std::string(pages::ResourceVersion) + "?lb=7"));
    // Records of five fields, each ended by "~", separated by line breaks.
    std::vector<std::string> fields;
    // Splitting on "~" leaves each record's line break at the start of its first field, so leading
    // spaces and line breaks are trimmed from every field.
    for (const std::string& piece : split(list, '~')) {
        std::string field = piece;
        field.erase(0, field.find_first_not_of(" \r\n"));
        fields.push_back(field);
    }
    // The list ends with "~", which leaves one empty piece after the last field.
    ASSERT_EQ(fields.back(), "");
    fields.pop_back();
    ASSERT_EQ(fields.size() % 5, 0u);
    std::set<std::string> offered;
    // Each record is name, version, size and address, followed by a fifth field this test does not
    // read.
    for (std::size_t r = 0; r < fields.size(); r += 5) {
        const std::string& name = fields[r];
        const int version = std::stoi(fields[r + 1]);
        const std::size_t size = std::stoul(fields[r + 2]);
        const std::string& address = fields[r + 3];
        EXPECT_EQ(name.find_first_of(" ~"), std::string::npos);
        EXPECT_EQ(address.find_first_of(" ~"), std::string::npos);
        SCOPED_TRACE(name);
        auto whole = get(targetOf(address) + "?fname=" + name + "&fstart=0");
        // A record with version 0 is listed but not served, and asking for it must fail.
        if (version == 0) {
            EXPECT_GE(whole.status, 400);  // not offered: a failure, not an empty file
            continue;
        }
        offered.insert(name);
        ASSERT_EQ(whole.status, 200);
        ASSERT_EQ(whole.body.size(), size);
        // Resuming at byte 1000 must return exactly the remainder: the first 1000 bytes of the
        // whole file joined with this reply rebuild the file.
        auto rest = get(targetOf(address) + "?fname=" + name + "&fstart=1000");
        EXPECT_EQ(rest.status, 200);
        EXPECT_EQ(whole.body.substr(0, 1000) + rest.body, whole.body);
        if (name.ends_with(".db")) {
            // The SQLite header includes its trailing NUL, which is why the length 16 is given
            // explicitly.
            EXPECT_TRUE(whole.body.starts_with(std::string("SQLite format 3\0", 16)));
        } else {
            auto package = loadPackage(whole.body);
            EXPECT_EQ(package.version, version);  // the list's version is the package's own
        }
    }
    EXPECT_EQ(offered, (std::set<std::string>{"tallowcove.db", "donghua.dat", "class_10.dat", "class_20.dat", "class_21.dat"}));

    const std::string file = std::string(pages::ResourceFile) + "?fname=donghua.dat&fstart=";
    // A start past the end gives 416, a non-numeric start gives 400, and an unknown name gives
    // 404. The lb=1 list is empty.
    EXPECT_EQ(get(file + "99999999").status, 416);
    EXPECT_EQ(get(file + "x1").status, 400);
    EXPECT_EQ(get(std::string(pages::ResourceFile) + "?fname=missing.dat&fstart=0").status, 404);
    EXPECT_EQ(text(get(std::string(pages::ResourceVersion) + "?lb=1")), "");
}

TEST_F(SampleCourseTest, SharedPackagesHoldTheEntriesTheScreensRead) {
    // Entry 1 of resources() is the package served as donghua.dat, as the last test's size
    // comparison shows.
    auto feedback = loadPackage(course->resources()[1].bytes);
    for (const char* name : {"b11.png", "b13.png", "b68.png", "a78.png", "a43.png", "dui-1.wav", "cuo-5.wav"})
        EXPECT_FALSE(entry(feedback, name).empty()) << name;
    EXPECT_TRUE(entry(feedback, "b14.png").empty());  // sets 1 to 3 have three frames
    EXPECT_TRUE(entry(feedback, "dui-1.wav").starts_with("RIFF"));

    auto skin = loadPackage(course->resources()[3].bytes);
    // The skin's config is stored in code page 936; its keys are matched with their backtick
    // separators.
    std::string config = platform::cp936ToUtf8(entry(skin, "config.txt"));
    for (const char* key : {"chapterboard`", "operateboard`", "rightboard`", "playboard`", "animation`2`", "titlecolor`1",
                            "titleangle`0", "needsubmit`0"})
        EXPECT_NE(config.find(key), std::string::npos) << key;
    EXPECT_FALSE(entry(skin, "playboard.png").empty());
}

TEST_F(SampleCourseTest, ClassListsAreJsonInCodePage936WithPicturesBehindThem) {
    struct Case {
        std::string pid;
        std::vector<std::string> names;
    } cases[] = {
        {"3", {"入门系列", "围棋基础", "死活练习"}},
        {"10", {"布局讲座", "官子手筋"}},
        {"999", {}},
        {"", {}},
    };
    // Counts classes with two or more frames across all cases; exactly two are expected in total.
    int animated = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pid);
        auto reply = get(std::string(pages::ClassList) + "?pid=" + c.pid + "&d=");
        // If sanitizing the decoded text changes nothing, the decoded text is already well-formed
        // UTF-8.
        EXPECT_EQ(platform::cp936ToUtf8(reply.body), platform::sanitizeUtf8(platform::cp936ToUtf8(reply.body)));
        auto list = nlohmann::json::parse(text(reply));
        ASSERT_TRUE(list["items"].is_array());
        std::vector<std::string> names;
        for (const auto& item : list["items"]) {
            for (const char* key : {"icon", "uri", "name"}) EXPECT_TRUE(item.at(key).is_string()) << key;
            for (const char* key : {"updatetime", "classid", "parentid", "has", "seq", "anicount"})
                EXPECT_TRUE(item.at(key).is_number_integer()) << key;
            names.push_back(item["name"]);
            std::string uri = item["uri"];
            ASSERT_TRUE(uri.ends_with("/"));
            const int aniCount = item["anicount"];
            // The icon name is appended to the class's address, which is a directory. The
            // extension follows anicount, as in EachClassWritesItsOwnName.
            auto picture = get(targetOf(uri) + std::string(item["icon"]) + (aniCount < 2 ? ".png" : ".dat"));
            ASSERT_EQ(picture.status, 200);
            if (aniCount < 2) {
                EXPECT_TRUE(picture.body.starts_with("\x89PNG"));
                EXPECT_TRUE(nameWritten(picture.body)) << names.back();
                continue;
            }
            ++animated;
            auto package = loadPackage(picture.body);
            const std::vector<std::string> frames = framesOf(package);
            ASSERT_EQ(static_cast<int>(frames.size()), aniCount);
            for (std::size_t k = 0; k < frames.size(); ++k) {
                EXPECT_TRUE(frames[k].starts_with("\x89PNG")) << k;
                EXPECT_TRUE(nameWritten(frames[k])) << names.back() << " " << k;
            }
        }
        // Both an unknown parent (999) and an empty pid must yield an empty items array, not a
        // failure.
        EXPECT_EQ(names, c.names);
    }
    EXPECT_EQ(animated, 2);
    // The names travel as code page 936 bytes, not UTF-8.
    auto raw = get(std::string(pages::ClassList) + "?pid=3&d=").body;
    EXPECT_NE(raw.find(platform::utf8ToCp936("围棋基础")), std::string::npos);
    // The UTF-8 spelling must not appear in the raw body, so the names are not sent as UTF-8 as
    // well.
    EXPECT_EQ(raw.find("围棋基础"), std::string::npos);
}

TEST_F(SampleCourseTest, ChapterListsNameSourcesThatDownloadFromAnyOffset) {
    std::set<int> playTypes;
    std::string joined;
    // Together these four classes cover play types 1, 2 and 3, which is checked after the loop.
    for (int classId : {20, 21, 11, 12}) {
        SCOPED_TRACE(classId);
        auto list = json(std::string(pages::ChapterList) + "?classid=" + std::to_string(classId));
        EXPECT_EQ(list["classid"], classId);
        ASSERT_FALSE(list["items"].empty());
        for (const auto& chapter : list["items"]) {
            EXPECT_TRUE(chapter["name"].is_string());
            EXPECT_TRUE(chapter["id"].is_number_integer());
            const int playType = chapter["playtype"];
            playTypes.insert(playType);
            // In the course as loaded, each chapter has one package entry. A second entry appears
            // only after setSecondPackageEntry, as in the last test.
            ASSERT_EQ(chapter["package"].size(), 1u);
            const auto& package = chapter["package"][0];
            auto names = packed(package["name"]);
            auto sizes = packed(package["size"]);
            auto versions = packed(package["version"]);
            ASSERT_EQ(names.size(), sizes.size());
            ASSERT_EQ(names.size(), versions.size());
            for (std::size_t i = 0; i < names.size(); ++i) {
                SCOPED_TRACE(names[i]);
                // The client's query, in its order; the name percent-encoded as UTF-8 bytes.
                std::string encoded;
                for (unsigned char c : names[i]) {
                    char escape[4];
                    // Every byte is escaped, ASCII included: "a" becomes "%61". Four chars hold
                    // "%", two hex digits and the NUL.
                    std::snprintf(escape, sizeof escape, "%%%02X", c);
                    encoded += escape;
                }
                std::string query = "?fstart=0&fname=" + encoded + "&fa=student1&tb=" + std::to_string(classId) +
                                    "&tc=" + std::to_string(int(chapter["id"]));
                // The first fetch carries the client's extra fields; the resume at 300 below sends
                // only the offset and name, so those fields are optional.
                auto file = get(targetOf(package["uri"]) + query);
                ASSERT_EQ(file.status, 200);
                ASSERT_EQ(std::to_string(file.body.size()), sizes[i]);
                auto tail = get(targetOf(package["uri"]) + "?fstart=300&fname=" + encoded);
                EXPECT_EQ(file.body.substr(0, 300) + tail.body, file.body);

                if (names[i].ends_with(".exercise")) {
                    auto exercise = loadPackage(file.body);
                    // chapter<id>.txt lists the package's problem entries, one name per line. A
                    // file of one line without a break would split into fewer than two parts.
                    auto problems = split(entry(exercise, "chapter" + std::to_string(int(chapter["id"])) + ".txt"), '\n');
                    ASSERT_GE(problems.size(), 2u);
                    for (std::string problem : problems) {
                        if (problem.ends_with("\r")) problem.pop_back();
                        if (!problem.empty()) {
                            // Blank lines are skipped; every name that is listed must be present
                            // in the package.
                            EXPECT_FALSE(entry(exercise, problem).empty()) << problem;
                        }
                    }
                } else if (names[i].ends_with(".mCTN")) {
                    EXPECT_EQ(playType, 2);
                    // The first four bytes must read 201408. The four length-prefixed blocks start
                    // at byte 1028.
                    ASSERT_EQ(readLe(file.body, 0, 4), 201408);
                    std::size_t at = 1028;
                    // Each block is an 8-byte length followed by that many bytes. The first three
                    // must be zlib data that inflates to something, and the fourth is left raw.
                    for (int block = 0; block < 4; ++block) {
                        auto length = static_cast<std::size_t>(readLe(file.body, at, 8));
                        ASSERT_LE(at + 8 + length, file.body.size());
                        if (block < 3) {
                            EXPECT_FALSE(inflate(file.body.substr(at + 8, length)).empty());
                        }
                        at += 8 + length;
                    }
                    // The blocks must end exactly at the end of the file, with no trailing bytes.
                    EXPECT_EQ(at, file.body.size());
                    EXPECT_TRUE(file.body.ends_with(movieOrAudio("lesson.ogg")));  // the last block: the audio
                } else if (names[i].ends_with(".mov")) {
                    EXPECT_EQ(playType, 1);
                    EXPECT_EQ(file.body, movieOrAudio("lesson.mov"));
                } else if (names[i].ends_with(".dat")) {
                    // Parts joined in order; E0 07 in front of the first marks the whole as one zlib stream.
                    EXPECT_EQ(playType, 1);
                    // joined collects the .dat parts of one chapter. It is checked once the
                    // chapter's sources are done and cleared for the next chapter.
                    joined += file.body;
                }
            }
            if (!joined.empty()) {
                ASSERT_TRUE(joined.starts_with("\xE0\x07"));
                EXPECT_EQ(inflate(std::string_view(joined).substr(2)), movieOrAudio("lesson.mov"));
                joined.clear();
            }
        }
    }
    EXPECT_EQ(playTypes, (std::set<int>{1, 2, 3}));

    // A Chinese source name also arrives as the raw code page 936 bytes of a client that does not escape.
    auto raw = get(std::string(pages::ChapterSource) + "?fstart=0&fname=" + platform::utf8ToCp936("第四课.exercise"));
    EXPECT_EQ(raw.status, 200);
    EXPECT_NO_THROW(loadPackage(raw.body));
    EXPECT_EQ(get(std::string(pages::ChapterSource) + "?fstart=0&fname=nothing.dat").status, 404);
    // A class with no chapters still echoes its classid, with an empty items list.
    auto none = json(std::string(pages::ChapterList) + "?classid=5");
    EXPECT_EQ(none["classid"], 5);
    EXPECT_TRUE(none["items"].empty());
}

TEST_F(SampleCourseTest, AccountPagesFollowTheUserTable) {
    const std::string login = std::string(pages::UserLogin) + "?a=";
    const std::string check = std::string(pages::CheckUserName) + "?a=";
    const std::string reg = pages::Register;
    const std::string bind = pages::BindPhone;
    const std::string reset = pages::ResetPassword;
    // The code page 936 bytes of the name, used unescaped both to register and in the final login
    // check.
    const std::string chineseName = platform::utf8ToCp936("棋手一号");
    // Steps run in order, and each depends on the ones before: accounts, sent codes and bindings
    // persist in the shared course. BindPhone answers 2 for a code that does not match the phone,
    // and 3 for the phone that CheckUserName reports for student1.
    struct Step {
        std::string target;
        std::string reply;
    } steps[] = {
        {login + "student1&b=abc123", "student1`1"},
        {login + "newuser1&b=abcdef", "newuser1`0"},
        {login + "student1&b=wrong1", "0"},
        {login + "nobody&b=abc123", "0"},
        {login + "&b=", "0"},
        {check + "student1", "13800138000"},
        {check + "newuser1", "1"},
        {check + "nobody", "0"},
        {std::string(pages::SendCode) + "?a=13900139000", "1"},
        {std::string(pages::SendCode) + "?a=13700137000", "1"},
        {std::string(pages::SendCode) + "?a=", "0"},
        {reg + "?b=fresh01&d=pass99", "1"},
        {reg + "?b=fresh01&d=other1", "0"},
        {reg + "?b=&d=pass99", "0"},
        {login + "fresh01&b=pass99", "fresh01`0"},
        {bind + "?a={wrong}&b=13900139000&d=fresh01", "2"},
        // A code proves only the phone it was sent to.
        {bind + "?a={other}&b=13900139000&d=fresh01", "2"},
        {bind + "?a={code}&b=13800138000&d=fresh01", "3"},
        {bind + "?a={code}&b=13900139000&d=nobody", "0"},
        {bind + "?a={code}&b=13900139000&d=fresh01", "1"},
        {login + "fresh01&b=pass99", "fresh01`1"},
        {check + "fresh01", "13900139000"},
        // The binding used the code up.
        {reset + "?a={used}&b=13900139000&d=newpw1&e=2&f=fresh01", "0"},
        {std::string(pages::SendCode) + "?a=13900139000", "1"},
        {reset + "?a={wrong}&b=13900139000&d=newpw1&e=2&f=fresh01", "0"},
        {reset + "?a={code}&b=13800138000&d=newpw1&e=2&f=fresh01", "0"},
        {reset + "?a={code}&b=13900139000&d=newpw1&e=2&f=nobody", "0"},
        {reset + "?a={code}&b=13900139000&d=newpw1&e=2&f=fresh01", "1"},
        {login + "fresh01&b=pass99", "0"},
        {login + "fresh01&b=newpw1", "fresh01`1"},
        // A name sent as raw code page 936 bytes is the same account as its UTF-8 escape.
        {reg + "?b=" + chineseName + "&d=pass77", "1"},
        {login + "%E6%A3%8B%E6%89%8B%E4%B8%80%E5%8F%B7&b=pass77", "棋手一号`0"},
    };
    // {code} is the code last sent to 13900139000, {other} the one sent to 13700137000, {wrong} neither,
    // {used} the code a binding has taken.
    std::string used;
    for (const auto& step : steps) {
        std::string target = step.target;
        // Codes are read again before every step because a SendCode step replaces them. A phone
        // with no current code reads as "none".
        const std::string code = course->codeSentTo("13900139000").value_or("none");
        const std::string other = course->codeSentTo("13700137000").value_or("none");
        std::string wrong = code;
        // The wrong code differs from the real one only in its last character: "482910" becomes
        // "482911".
        wrong.back() = wrong.back() == '0' ? '1' : '0';
        for (const auto& [mark, value] : {std::pair<std::string, std::string>{"{code}", code}, {"{other}", other},
                                          {"{wrong}", wrong}, {"{used}", used}})
            if (auto at = target.find(mark); at != std::string::npos) target.replace(at, mark.size(), value);
        EXPECT_EQ(text(get(target)), step.reply) << step.target;
        // A successful bind records the code it used, so the later {used} step can prove the code
        // no longer works.
        if (target.rfind(bind, 0) == 0 && step.reply == "1") used = code;
    }
    // The replies themselves are code page 936.
    EXPECT_EQ(get(login + chineseName + "&b=pass77").body, chineseName + "`0");
}

TEST_F(SampleCourseTest, SmsCodesExpireAndANewRequestReplacesTheOldCode) {
    const std::string send = std::string(pages::SendCode) + "?a=13600136000";
    const std::string bind = std::string(pages::BindPhone) + "?b=13600136000&d=student2&a=";
    // A fresh account and a phone no other test uses keep this test independent of
    // AccountPagesFollowTheUserTable.
    ASSERT_EQ(text(get(std::string(pages::Register) + "?b=student2&d=pass22")), "1");
    ASSERT_EQ(text(get(send)), "1");
    const std::string first = course->codeSentTo("13600136000").value();
    EXPECT_EQ(first.size(), 6u);
    ASSERT_EQ(text(get(send)), "1");
    const std::string second = course->codeSentTo("13600136000").value();
    // Two requests may produce the same code by chance, so replacement is checked only when the
    // codes differ.
    if (first != second) {
        EXPECT_EQ(text(get(bind + first)), "2") << "replaced by the newer code";
    }
    course->setCodeLifetime(200ms);
    ASSERT_EQ(text(get(send)), "1");
    const std::string shortLived = course->codeSentTo("13600136000").value();
    // The sleep of 300 ms outlasts the 200 ms lifetime, after which codeSentTo reports no code at
    // all.
    std::this_thread::sleep_for(300ms);
    EXPECT_FALSE(course->codeSentTo("13600136000"));
    EXPECT_EQ(text(get(bind + shortLived)), "2") << "expired";
    // The five-minute lifetime is put back, and the next code must bind.
    course->setCodeLifetime(std::chrono::minutes(5));
    ASSERT_EQ(text(get(send)), "1");
    EXPECT_EQ(text(get(bind + course->codeSentTo("13600136000").value())), "1");
}

TEST_F(SampleCourseTest, TheLoginReplyCanCarryTheUserIdAlone) {
    // This switch changes the shared course; it is set back before the test ends.
    course->setLoginReplyHasBindFlag(false);
    EXPECT_EQ(text(get(std::string(pages::UserLogin) + "?a=newuser1&b=abcdef")), "newuser1");
    EXPECT_EQ(text(get(std::string(pages::UserLogin) + "?a=newuser1&b=wrong1")), "0");
    course->setLoginReplyHasBindFlag(true);
    EXPECT_EQ(text(get(std::string(pages::UserLogin) + "?a=newuser1&b=abcdef")), "newuser1`0");
}

TEST_F(SampleCourseTest, PicturesCanBeMissingOrNoPictures) {
    const std::string path = std::string(pages::ClassIcons) + "icon_20.png";
    // Each reply mode applies to this one picture, and Normal restores the real PNG bytes.
    course->setPictureReply("icon_20.png", SampleCourse::PictureReply::Missing);
    EXPECT_EQ(get(path).status, 404);
    course->setPictureReply("icon_20.png", SampleCourse::PictureReply::NotAPicture);
    auto page = get(path);
    EXPECT_EQ(page.status, 200);
    EXPECT_TRUE(page.body.starts_with("<html>"));
    course->setPictureReply("icon_20.png", SampleCourse::PictureReply::Normal);
    EXPECT_EQ(get(path).body, course->icons().at("icon_20.png"));
}

TEST_F(SampleCourseTest, OfficialAccountPictureIsAJpeg) {
    auto reply = get(pages::OfficialQRImage);
    ASSERT_EQ(reply.status, 200);
    EXPECT_EQ(reply.header("content-type"), "image/jpeg");
    QImage picture;
    // "JPG" is the format hint given to Qt. The picture must also be square.
    ASSERT_TRUE(picture.loadFromData(QByteArray(reply.body.data(), static_cast<qsizetype>(reply.body.size())), "JPG"));
    EXPECT_EQ(picture.width(), picture.height());
}

TEST_F(SampleCourseTest, AStalledPageHoldsOnlyItsOwnRequest) {
    server::Fault stall;
    stall.stall = 0ms;
    // Only the login page gets the stall fault. The request to CheckUserName below must still be
    // answered while the login request is held.
    http->setFault(pages::UserLogin, stall);
    // The held request runs on its own thread, so this thread stays free to send other requests.
    auto held = std::async(std::launch::async, [] { return httpGet(http->port(), std::string(pages::UserLogin) + "?a=x&b=y"); });
    EXPECT_EQ(text(get(std::string(pages::CheckUserName) + "?a=student1")), "13800138000");
    // Still unanswered after 100 ms.
    EXPECT_EQ(held.wait_for(100ms), std::future_status::timeout);
    http->clearFaults();
    // The fault is cleared first, so the page behaves normally once the server restarts.
    http->stop();  // ends the stall: the held request gets no reply
    auto reply = held.get();
    EXPECT_FALSE(reply.has_value());
    // Restarting the server lets later tests in the suite use the shared server again.
    http->start();
}

}  // namespace

// A private course and server, so changing file replies and versions leaves the suite's shared
// course untouched.
TEST(SampleCourseSwitches, FileRepliesVersionsStampsAndPackageEntriesFollowTheTest) {
    SampleCourse sample;
    HttpServer server;
    sample.install(server);
    const std::uint16_t port = server.start();
    const auto fetch = [port](const std::string& target) {
        auto reply = httpGet(port, target);
        if (!reply) throw std::runtime_error("no reply for " + target);
        return *reply;
    };
    const auto listJson = [&](const std::string& target) { return nlohmann::json::parse(platform::cp936ToUtf8(fetch(target).body)); };
    // The source's bytes come from the course itself; the request asks for them from offset 100,
    // so a normal reply is the file from byte 100.
    const std::string file = sample.chapters()[2].sources[0].bytes;  // c203.exercise
    const std::string source = std::string(pages::ChapterSource) + "?fstart=100&fname=c203.exercise";
    const std::string rest = file.substr(100);

    // What a file page answers, per page.
    struct Case {
        server::FileReply reply;
        std::string body;
    };
    // Normal returns the bytes from the offset. IgnoreOffset returns the whole file, Short half of
    // the remainder, and OverLong the remainder with 64 extra bytes.
    const Case cases[] = {
        {server::FileReply::Normal, rest},
        {server::FileReply::IgnoreOffset, file},
        {server::FileReply::Short, rest.substr(0, rest.size() / 2)},
        {server::FileReply::OverLong, rest + std::string(64, 'Z')},
    };
    for (const Case& c : cases) {
        sample.setFileReply(pages::ChapterSource, c.reply);
        const HttpReply reply = fetch(source);
        EXPECT_EQ(reply.status, 200);
        // complete is true even for Short and OverLong, so the Content-Length header always
        // matches the body actually sent.
        EXPECT_TRUE(reply.complete);
        EXPECT_TRUE(reply.body == c.body) << static_cast<int>(c.reply);
        // The other file page is not touched.
        EXPECT_EQ(fetch(std::string(pages::ResourceFile) + "?fname=donghua.dat&fstart=0").body.size(),
                  sample.resources()[1].bytes.size());
    }
    // Portal answers with 200 and an HTML page in place of the file.
    sample.setFileReply(pages::ChapterSource, server::FileReply::Portal);
    const HttpReply portal = fetch(source);
    EXPECT_EQ(portal.status, 200);
    EXPECT_EQ(portal.header("content-type"), "text/html");
    EXPECT_TRUE(portal.body.starts_with("<html>"));

    // Versions and stamps change what the lists say; new bytes change the listed size and the file.
    sample.setSourceVersion(203, "c203.exercise", "7", std::string(40, 'n'));
    // Item 2 of class 20 is chapter 203, the chapter just changed.
    const auto chapter = listJson(std::string(pages::ChapterList) + "?classid=20")["items"][2];
    EXPECT_EQ(chapter["package"][0]["version"], "[7]");
    EXPECT_EQ(chapter["package"][0]["size"], "[40]");
    // File replies go back to Normal so that the whole new file is served from offset 0.
    sample.setFileReply(pages::ChapterSource, server::FileReply::Normal);
    EXPECT_EQ(fetch(std::string(pages::ChapterSource) + "?fstart=0&fname=c203.exercise").body, std::string(40, 'n'));
    sample.setResourceVersion("donghua.dat", 9);
    EXPECT_NE(platform::cp936ToUtf8(fetch(std::string(pages::ResourceVersion) + "?lb=7").body).find("donghua.dat~9~"),
              std::string::npos);
    // The stamp appears as the class's updatetime in the class list of parent 3.
    sample.setClassStamp(20, 20270101);
    bool stamped = false;
    const auto classes = listJson(std::string(pages::ClassList) + "?pid=3");
    for (const auto& item : classes["items"])
        stamped = stamped || (item["classid"] == 20 && item["updatetime"] == 20270101);
    EXPECT_TRUE(stamped);

    // A chapter listed in two package entries: the sources split where the test says, in order.
    sample.setSecondPackageEntry(201, 2);
    const auto video = listJson(std::string(pages::ChapterList) + "?classid=20")["items"][0];
    ASSERT_EQ(video["package"].size(), 2u);
    EXPECT_EQ(video["package"][0]["name"], "[c201_01.dat#c201_02.dat]");
    EXPECT_EQ(video["package"][1]["name"], "[c201.exercise]");
    EXPECT_EQ(video["package"][0]["uri"], video["package"][1]["uri"]);
    // Splitting after 3 throws, as does naming a source the chapter does not have.
    EXPECT_THROW(sample.setSecondPackageEntry(201, 3), std::invalid_argument);
    EXPECT_THROW(sample.setSourceVersion(201, "nothing.dat", "2"), std::invalid_argument);
}
