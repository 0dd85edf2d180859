#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "client/browser/TSingleDownload.h"
#include "client/services/Configuration.h"
#include "client/services/LocalSourceFile.h"
#include "platform/core/Stream.h"
#include "tests/support/EventPump.h"
#include "tests/support/ServerFaults.h"
#include "tests/support/TempDir.h"
#include "tools/server/HttpServer.h"
#include "tools/server/SampleCourse.h"

using namespace std::chrono_literals;
using namespace client;
using server::Fault;
using server::HttpResponse;
using testsupport::faultWith;
using testsupport::pumpFor;
using testsupport::pumpUntil;

namespace {

constexpr const char* kPage = "/src/down.php";

std::string pattern(std::size_t size, char seed)
{
    std::string bytes;
    for (std::size_t i = 0; i < size; ++i)
        bytes.push_back(static_cast<char>(seed + static_cast<char>(i % 23)));
    return bytes;
}

struct Message {
    std::string text;
    std::string chapterId;  // of a chapter sent along, or empty
    bool operator==(const Message&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Message& message)
{
    return out << message.text << (message.chapterId.empty() ? "" : " [" + message.chapterId + "]");
}

class DownloadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AppBasePath = folder.path() + "/";
        CurUserID = "u 7";
        server.route(kPage, [this](const server::HttpRequest& request) {
            std::lock_guard lock(filesMutex);
            const auto found = files.find(request.query("fname").value_or(""));
            if (found == files.end())
                return HttpResponse::text("no such file", 404);
            const std::uint64_t start = ignoreOffset ? 0 : std::stoull(request.query("fstart").value_or("0"));
            const std::string& bytes = found->second;
            HttpResponse response = HttpResponse::text(start < bytes.size() ? bytes.substr(start) : std::string());
            response.contentType = "application/octet-stream";
            if (rangeFromZero) {
                // The length asked for, but from the start of the file, and saying so.
                response.status = 206;
                response.body = bytes.substr(0, response.body.size());
                response.headers.emplace_back("Content-Range", "bytes 0-" + std::to_string(response.body.size() - 1) +
                                                                   "/" + std::to_string(bytes.size()));
            }
            return response;
        });
        server.start();
    }

    void TearDown() override
    {
        host.shutdown();
        server.stop();
        AppBasePath.clear();
        CurUserID.clear();
    }

    // A chapter of class 12, id chapterId, whose sources are served from our page.
    TSingleChapterItem chapter(const std::string& chapterId, const std::vector<std::pair<std::string, std::int32_t>>& sources)
    {
        TSingleChapterItem item(static_cast<std::int32_t>(sources.size()));
        item.ClassId = "12";
        item.ChapterId = chapterId;
        item.ChapterName = "第" + chapterId + "课";
        for (std::size_t i = 0; i < sources.size(); ++i) {
            auto& source = item.GetChapterSource(static_cast<std::int32_t>(i));
            source.SourceName = sources[i].first;
            source.Size = sources[i].second;
            source.Uri = server.baseUrl() + kPage;
            source.Version = "1";
        }
        return item;
    }

    void serve(const std::string& name, std::string bytes)
    {
        std::lock_guard lock(filesMutex);
        files[name] = std::move(bytes);
    }

    std::string localPath(const std::string& name) const { return LocalSourcePath(name).value(); }
    void hold(const std::string& name, const std::string& bytes)
    {
        std::filesystem::create_directories(AppBasePath + DataFolder);
        platform::FileStream file(localPath(name), platform::FileStream::Mode::Create);
        file.writeExact(bytes);
    }
    std::string held(const std::string& name) const
    {
        if (!std::filesystem::exists(localPath(name)))
            return "(none)";
        return platform::readWholeFile(localPath(name)).toString();
    }

    std::unique_ptr<TSingleDownload> download(const TSingleChapterItem& item)
    {
        auto made = std::make_unique<TSingleDownload>();
        made->Timeouts.lowSpeedSeconds = 5;
        made->OnSendOut = [this](TObject* sender, std::string& msg) {
            onMainThread = onMainThread && std::this_thread::get_id() == mainThread;
            const auto* chapter = dynamic_cast<const TSingleChapterItem*>(sender);
            messages.push_back({msg, chapter != nullptr ? chapter->ChapterId : std::string()});
        };
        made->SetDownloadInfo(item);
        return made;
    }

    std::shared_ptr<platform::WorkerControl> start(std::unique_ptr<TSingleDownload> made)
    {
        return TSingleDownload::StartTheDownload(std::move(made), owner.target(), host);
    }

    // Runs the download to its last word and a little beyond (to see that nothing follows).
    std::vector<Message> run(const TSingleChapterItem& item)
    {
        auto control = start(download(item));
        pumpUntil([&] { return !messages.empty() && (messages.back().text == "Finish" || messages.back().text == "error"); });
        pumpUntil([&] { return control->finished(); });
        pumpFor(30ms);
        progress = control->progress();
        return messages;
    }

    std::vector<std::string> fstarts()
    {
        std::vector<std::string> starts;
        for (const auto& request : server.requests())
            starts.push_back(request.query("fname").value_or("") + "@" + request.query("fstart").value_or(""));
        return starts;
    }

    testsupport::TempDir folder;
    server::HttpServer server;
    std::mutex filesMutex;
    std::map<std::string, std::string> files;
    bool ignoreOffset = false;
    bool rangeFromZero = false;
    platform::WorkerHost host;
    platform::gui::ReceiverGuard owner;
    std::vector<Message> messages;
    float progress = -1;
    const std::thread::id mainThread = std::this_thread::get_id();
    bool onMainThread = true;
};

}  // namespace

TEST_F(DownloadTest, MessagesAndFilesOfTheUsualRoads)
{
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::int32_t>> sources;
        std::map<std::string, std::string> onDisk;  // held before
        std::vector<int> marked;                     // sources marked for update
        std::vector<Message> messages;
        std::vector<std::string> requests;  // fname@fstart
    };
    const std::string a = pattern(1000, 'a');
    const std::string b = pattern(2000, 'A');
    const std::vector<Case> cases = {
        {"all present", {{"a.dat", 1000}, {"b.dat", 2000}}, {{"a.dat", a}, {"b.dat", b}}, {},
         {{"showChapter", "5"}, {"Begin", ""}, {"Finish", ""}}, {}},
        {"partial file resumed", {{"a.dat", 1000}}, {{"a.dat", a.substr(0, 300)}}, {},
         {{"Begin", ""}, {"showChapter", "5"}, {"Finish", ""}}, {"a.dat@300"}},
        {"marked source fetched again from 0", {{"a.dat", 1000}}, {{"a.dat", a}}, {0},
         {{"Begin", ""}, {"updateChapter", "5"}, {"Finish", ""}}, {"a.dat@0"}},
        {"two missing", {{"a.dat", 1000}, {"b.dat", 2000}}, {}, {},
         {{"Begin", ""}, {"downloadIndex|2", ""}, {"showChapter", "5"}, {"Finish", ""}}, {"a.dat@0", "b.dat@0"}},
        {"marked first, partial second", {{"a.dat", 1000}, {"b.dat", 2000}}, {{"b.dat", b.substr(0, 10)}}, {0},
         {{"Begin", ""}, {"updateIndex|2", ""}, {"updateChapter", "5"}, {"Finish", ""}}, {"a.dat@0", "b.dat@10"}},
        {"held file longer than listed", {{"a.dat", 1000}}, {{"a.dat", a + "tail"}}, {},
         {{"Begin", ""}, {"showChapter", "5"}, {"Finish", ""}}, {"a.dat@0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(AppBasePath + DataFolder);
        messages.clear();
        server.clearRequests();
        serve("a.dat", a);
        serve("b.dat", b);
        for (const auto& [name, bytes] : c.onDisk)
            hold(name, bytes);
        TSingleChapterItem item = chapter("5", c.sources);
        for (int index : c.marked)
            item.GetChapterSource(index).NeedUpdate = true;

        EXPECT_EQ(run(item), c.messages);
        EXPECT_EQ(fstarts(), c.requests);
        EXPECT_EQ(held("a.dat"), a);
        if (c.sources.size() > 1) {
            EXPECT_EQ(held("b.dat"), b);
        }
        EXPECT_FLOAT_EQ(progress, c.requests.empty() ? 0.0f : 1.0f);
    }
    EXPECT_TRUE(onMainThread);
}

TEST_F(DownloadTest, RequestCarriesTheQueryInItsOrderWithValuesEncoded)
{
    const std::string name = "第1课 a&b.dat";
    serve(name, "xyz");
    run(chapter("5", {{name, 3}}));
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].rawQuery,
              "fstart=0&fname=%E7%AC%AC1%E8%AF%BE%20a%26b.dat&fa=u%207&tb=12&tc=5");
    EXPECT_EQ(held(name), "xyz");
}

TEST_F(DownloadTest, ACutTransferKeepsWhatArrivedAndTheNextDownloadResumes)
{
    const std::string a = pattern(1000, 'a');
    serve("a.dat", a);
    server.setFault(kPage, faultWith([](Fault& f) { f.truncateBody = 400; }));
    EXPECT_EQ(run(chapter("5", {{"a.dat", 1000}})), (std::vector<Message>{{"Begin", ""}, {"error", ""}}));
    EXPECT_EQ(held("a.dat"), a.substr(0, 400));

    server.clearFaults();
    messages.clear();
    server.clearRequests();
    EXPECT_EQ(run(chapter("5", {{"a.dat", 1000}})),
              (std::vector<Message>{{"Begin", ""}, {"showChapter", "5"}, {"Finish", ""}}));
    EXPECT_EQ(fstarts(), std::vector<std::string>{"a.dat@400"});
    EXPECT_EQ(held("a.dat"), a);
}

TEST_F(DownloadTest, RepliesThatAreNotTheRestOfTheFileAreRefused)
{
    const std::string a = pattern(1000, 'a');
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::string heldBefore;
    };
    const std::vector<Case> cases = {
        {"offset ignored: the whole file answered with 200", [this] { ignoreOffset = true; }, a.substr(0, 300)},
        {"error status with a page", [this] { server.setFault(kPage, faultWith([](Fault& f) { f.status = 404; f.body = "<html>gone</html>"; })); },
         a.substr(0, 300)},
        {"a range that starts at 0 where 300 was asked", [this] { rangeFromZero = true; }, a.substr(0, 300)},
        {"missing file", [this] { std::lock_guard lock(filesMutex); files.clear(); }, ""},
        {"reply shorter than declared", [this] { server.setFault(kPage, faultWith([](Fault& f) { f.body = "short"; })); }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(AppBasePath + DataFolder);
        messages.clear();
        ignoreOffset = false;
        rangeFromZero = false;
        server.clearFaults();
        serve("a.dat", a);
        if (!c.heldBefore.empty())
            hold("a.dat", c.heldBefore);
        c.arrange();
        EXPECT_EQ(run(chapter("5", {{"a.dat", 1000}})), (std::vector<Message>{{"Begin", ""}, {"error", ""}}));
        EXPECT_EQ(held("a.dat"), c.heldBefore.empty() ? "(none)" : c.heldBefore);
    }
}

TEST_F(DownloadTest, AChapterIsNeverReportedCompleteBeforeAllItsFilesAre)
{
    // The last source is on disk, the first is missing and its transfer breaks.
    const std::string a = pattern(1000, 'a');
    const std::string b = pattern(50, 'B');
    serve("a.dat", a);
    hold("b.dat", b);
    server.setFault(kPage, faultWith([](Fault& f) { f.truncateBody = 10; }));
    EXPECT_EQ(run(chapter("5", {{"a.dat", 1000}, {"b.dat", 50}})), (std::vector<Message>{{"Begin", ""}, {"error", ""}}));

    // Once it arrives, the chapter is complete.
    server.clearFaults();
    messages.clear();
    EXPECT_EQ(run(chapter("5", {{"a.dat", 1000}, {"b.dat", 50}})),
              (std::vector<Message>{{"Begin", ""}, {"showChapter", "5"}, {"Finish", ""}}));
}

TEST_F(DownloadTest, NamesFromTheServerStayInsideTheDataFolder)
{
    const std::string dataFolder = AppBasePath + DataFolder;
    for (const std::string name : {"../../escape.dat", "/etc/passwd", "a/b.dat", "..", "ab?.dat"}) {
        SCOPED_TRACE(name);
        messages.clear();
        serve(name, "12345");
        run(chapter("5", {{name, 5}}));
        const std::filesystem::path file = localPath(name);
        EXPECT_EQ(file.parent_path().string() + "/", dataFolder);
        EXPECT_EQ(held(name), "12345");
    }
    // Nothing but plain files directly in the data folder, and nothing beside it.
    for (const auto& entry : std::filesystem::directory_iterator(dataFolder))
        EXPECT_TRUE(entry.is_regular_file()) << entry.path();
    std::size_t besideData = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.path()))
        besideData += entry.path().parent_path().string() + "/" != dataFolder && entry.path().string() + "/" != dataFolder;
    EXPECT_EQ(besideData, 0u);

    // A source without a name has no file: the download fails and the chapter stays incomplete.
    messages.clear();
    EXPECT_EQ(run(chapter("6", {{"", 0}})), (std::vector<Message>{{"Begin", ""}, {"error", ""}}));
}

TEST_F(DownloadTest, AStalledServerIsStoppedAndNothingFollowsTheStop)
{
    serve("a.dat", pattern(1000, 'a'));
    server.setFault(kPage, faultWith([](Fault& f) { f.stall = 0ms; }));
    auto control = start(download(chapter("5", {{"a.dat", 1000}})));
    pumpFor(100ms);
    const auto began = std::chrono::steady_clock::now();
    control->requestStop();
    EXPECT_TRUE(pumpUntil([&] { return control->finished(); }, 2s));
    EXPECT_LT(std::chrono::steady_clock::now() - began, 1s);
    pumpFor(50ms);
    EXPECT_EQ(messages, (std::vector<Message>{{"Begin", ""}}));
    EXPECT_EQ(held("a.dat"), "(none)");
}

TEST_F(DownloadTest, ReportsPostedBeforeTheStopAreDropped)
{
    // The queue finishes on the worker while the main thread is busy; the owner stops it before the
    // reports are delivered.
    serve("a.dat", "abc");
    auto control = start(download(chapter("5", {{"a.dat", 3}})));
    while (!control->finished())
        std::this_thread::sleep_for(5ms);
    control->requestStop();
    pumpFor(50ms);
    EXPECT_EQ(messages, (std::vector<Message>{{"Begin", ""}}));
    EXPECT_EQ(held("a.dat"), "abc");
}

TEST_F(DownloadTest, AnOwnerThatIsGoneHearsNothing)
{
    serve("a.dat", pattern(1000, 'a'));
    server.setFault(kPage, faultWith([](Fault& f) {
        f.trickleBytes = 250;
        f.trickleDelay = 20ms;
    }));
    std::shared_ptr<platform::WorkerControl> control;
    {
        platform::gui::ReceiverGuard shortLived;
        auto made = download(chapter("5", {{"a.dat", 1000}}));
        control = TSingleDownload::StartTheDownload(std::move(made), shortLived.target(), host);
    }
    EXPECT_TRUE(pumpUntil([&] { return control->finished(); }));
    pumpFor(30ms);
    EXPECT_EQ(messages, (std::vector<Message>{{"Begin", ""}}));
    EXPECT_EQ(held("a.dat"), pattern(1000, 'a'));  // the work itself is done
}

TEST_F(DownloadTest, ProgressFollowsTheBytesOfTheFileInHand)
{
    const std::string a = pattern(1000, 'a');
    serve("a.dat", a);
    hold("a.dat", a.substr(0, 500));
    server.setFault(kPage, faultWith([](Fault& f) {
        f.trickleBytes = 100;
        f.trickleDelay = 30ms;
    }));
    auto control = start(download(chapter("5", {{"a.dat", 1000}})));
    std::vector<float> seen;
    pumpUntil([&] {
        seen.push_back(control->progress());
        return control->finished();
    });
    ASSERT_FALSE(seen.empty());
    EXPECT_GE(seen.front(), 0.0f);
    bool between = false;
    for (float fraction : seen)
        between = between || (fraction > 0.5f && fraction < 1.0f);
    EXPECT_TRUE(between);
    EXPECT_FLOAT_EQ(control->progress(), 1.0f);
}

TEST_F(DownloadTest, SeveralChaptersShareOneQueueAndOneNumbering)
{
    serve("a.dat", "aa");
    serve("b.dat", "bbb");
    serve("c.dat", "c");
    const TSingleChapterItem first = chapter("5", {{"a.dat", 2}, {"b.dat", 3}});
    const TSingleChapterItem second = chapter("6", {{"c.dat", 1}});
    auto made = download(chapter("4", {}));
    made->SetDownloadInfo(std::vector<const TSingleChapterItem*>{&first, &second});
    ASSERT_EQ(made->DownloadItems().size(), 3u);
    start(std::move(made));
    pumpUntil([&] { return !messages.empty() && messages.back().text == "Finish"; });
    EXPECT_EQ(messages, (std::vector<Message>{{"Begin", ""}, {"downloadIndex|2", ""}, {"showChapter", "5"},
                                              {"showChapter", "6"}, {"Finish", ""}}));
}

namespace {

// The sample course server, with its switches for misbehaving replies.
class SampleServerDownloadTest : public DownloadTest {
protected:
    void SetUp() override
    {
        DownloadTest::SetUp();
        course().install(server);
    }
    void TearDown() override
    {
        DownloadTest::TearDown();
        course().setFileReply(server::pages::ChapterSource, server::FileReply::Normal);
    }

    static server::SampleCourse& course()
    {
        static server::SampleCourse sample;
        return sample;
    }

    // The sample chapter as the chapter list hands it over.
    TSingleChapterItem sampleChapter(int id)
    {
        for (const server::SampleChapter& sample : course().chapters()) {
            if (sample.id != id)
                continue;
            TSingleChapterItem item(static_cast<std::int32_t>(sample.sources.size()));
            item.ClassId = std::to_string(sample.classId);
            item.ChapterId = std::to_string(sample.id);
            for (std::size_t i = 0; i < sample.sources.size(); ++i) {
                auto& source = item.GetChapterSource(static_cast<std::int32_t>(i));
                source.SourceName = sample.sources[i].name;
                source.Size = static_cast<std::int32_t>(sample.sources[i].bytes.size());
                source.Version = sample.sources[i].version;
                source.Uri = server.baseUrl() + server::pages::ChapterSource;
            }
            return item;
        }
        throw std::invalid_argument("no sample chapter " + std::to_string(id));
    }
};

}  // namespace

TEST_F(SampleServerDownloadTest, ARefusedResumeLeavesTheHeldBytesAsTheyWereAndTheRetryCompletesTheFile)
{
    using Framing = Fault::Framing;
    const TSingleChapterItem item = sampleChapter(203);
    const std::string name = item.GetChapterSource(0).SourceName;
    const std::string whole = course().chapters()[2].sources[0].bytes;
    ASSERT_GT(whole.size(), 1000u);
    const std::string heldPart = whole.substr(0, 300);
    // Pieces that fill the file exactly to its listed size before the reply shows it runs long.
    const std::size_t piece = (whole.size() - heldPart.size() + 1) / 2;
    struct Case {
        const char* name;
        server::FileReply reply;
        Framing framing;
        std::string heldBefore;
    };
    const std::vector<Case> cases = {
        {"offset ignored, chunked", server::FileReply::IgnoreOffset, Framing::Chunked, heldPart},
        {"offset ignored, ended by closing", server::FileReply::IgnoreOffset, Framing::Close, heldPart},
        {"offset ignored, with its length", server::FileReply::IgnoreOffset, Framing::Length, heldPart},
        {"over-long, chunked", server::FileReply::OverLong, Framing::Chunked, heldPart},
        {"over-long, ended by closing", server::FileReply::OverLong, Framing::Close, heldPart},
        {"short, chunked", server::FileReply::Short, Framing::Chunked, heldPart},
        {"short, ended by closing", server::FileReply::Short, Framing::Close, heldPart},
        {"short, with its length", server::FileReply::Short, Framing::Length, heldPart},
        {"portal page, chunked, nothing held", server::FileReply::Portal, Framing::Chunked, ""},
        {"portal page, with its length, nothing held", server::FileReply::Portal, Framing::Length, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(AppBasePath + DataFolder);
        if (!c.heldBefore.empty())
            hold(name, c.heldBefore);
        const auto framed = faultWith([&](Fault& f) {
            f.framing = c.framing;
            f.chunkBytes = piece;
        });
        server.setFault(server::pages::ChapterSource, framed);
        course().setFileReply(server::pages::ChapterSource, c.reply);
        messages.clear();
        EXPECT_EQ(run(item), (std::vector<Message>{{"Begin", ""}, {"error", ""}}));
        EXPECT_EQ(held(name), c.heldBefore.empty() ? "(none)" : c.heldBefore);

        // A server that sends the rest without a length, as the course server does, completes it.
        course().setFileReply(server::pages::ChapterSource, server::FileReply::Normal);
        messages.clear();
        server.clearRequests();
        EXPECT_EQ(run(item), (std::vector<Message>{{"Begin", ""}, {"showChapter", "203"}, {"Finish", ""}}));
        EXPECT_EQ(fstarts(), std::vector<std::string>{name + "@" + std::to_string(c.heldBefore.size())});
        EXPECT_TRUE(held(name) == whole);
    }
}

TEST_F(SampleServerDownloadTest, ABrokenTransferKeepsItsBytesOnlyWhenItsLengthWasDeclared)
{
    const TSingleChapterItem item = sampleChapter(203);
    const std::string name = item.GetChapterSource(0).SourceName;
    const std::string whole = course().chapters()[2].sources[0].bytes;
    for (const auto framing : {Fault::Framing::Length, Fault::Framing::Chunked}) {
        SCOPED_TRACE(framing == Fault::Framing::Length ? "with a length" : "chunked");
        std::filesystem::remove_all(AppBasePath + DataFolder);
        server.setFault(server::pages::ChapterSource, faultWith([&](Fault& f) {
            f.framing = framing;
            f.truncateBody = 1000;
        }));
        messages.clear();
        EXPECT_EQ(run(item), (std::vector<Message>{{"Begin", ""}, {"error", ""}}));
        EXPECT_TRUE(held(name) == (framing == Fault::Framing::Length ? whole.substr(0, 1000) : std::string("(none)")));
    }
}
