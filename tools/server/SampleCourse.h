#pragma once
// The sample course: a small catalogue of folders, classes and chapters of every play type with their
// files, the shared resource packages, and the account and messaging pages with an in-memory user
// table. install() puts its pages on an HttpServer; every address in a reply is built on that server's
// base address. Text replies are code page 936.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "tools/server/HttpServer.h"

namespace server {

// Page paths of the course server and the messaging server.
namespace pages {
inline constexpr const char* ResourceVersion = "/newrowanphp/cask/tallowcove/gethmver.php";
inline constexpr const char* ClassList = "/newrowanphp/cask/tallowcove/getkechengt.php";
inline constexpr const char* ChapterList = "/newrowanphp/cask/tallowcove/getzhangjiet_pc.php";
inline constexpr const char* UserLogin = "/newrowanphp/cask/zuoye/sjdengluyz_bd.php";
inline constexpr const char* SendCode = "/duanxintz/classSendCode.php";
inline constexpr const char* Register = "/newrowanphp/cask/tallowcove/yonghuzhuce.php";
inline constexpr const char* BindPhone = "/newrowanphp/cask/tallowcove/sjbangding.php";
inline constexpr const char* ResetPassword = "/newrowanphp/cask/zuoye/sjzhuce.php";
inline constexpr const char* CheckUserName = "/newrowanphp/cask/zuoye/wangjimm.php";
inline constexpr const char* OfficialQRImage = "/image/qrcode/fw.jpg";
// Addresses of our own that the replies hand out.
inline constexpr const char* ResourceFile = "/newrowanphp/cask/tallowcove/getres.php";
inline constexpr const char* ChapterSource = "/newrowanphp/cask/tallowcove/getsrc.php";
inline constexpr const char* ClassIcons = "/newrowanphp/cask/tallowcove/icons/";
}  // namespace pages

struct SampleClass {
    int classId = 0;
    int parentId = 0;  // 0 at the top level
    int folderId = 0;  // the folder whose list shows it (3 at the top)
    std::string name;  // UTF-8
    std::string icon;
    long long updateTime = 0;
    int children = 0;  // "has": above 0 for a folder
    int seq = 0;
    int aniCount = 1;  // 2 or more: the picture is an animated package
};

struct SampleSource {
    std::string name;  // UTF-8
    std::string version;
    std::string bytes;
};

struct SampleChapter {
    int id = 0;
    int classId = 0;
    std::string name;  // UTF-8
    int playType = 3;  // 1 video, 2 listening, 3 neither
    std::vector<SampleSource> sources;
    // Above 0: the sources from this index on are listed in a second "package" entry of the chapter.
    std::size_t secondEntryFrom = 0;
};

// How a file page (pages::ChapterSource, pages::ResourceFile) answers, as misbehaving servers and
// captive portals do.
enum class FileReply {
    Normal,        // the bytes from fstart to the end
    IgnoreOffset,  // the whole file, whatever fstart asks
    Short,         // the first half of what was asked, ended cleanly with its own length
    OverLong,      // what was asked, followed by bytes that are not part of the file
    Portal,        // a sign-in page in HTML with status 200, in place of the file
};

struct SampleResource {
    std::string name;
    int version = 0;  // 0: listed but not offered
    std::string bytes;
};

struct SampleUser {
    std::string name;
    std::string password;
    std::string phone;  // empty: none bound
};

class SampleCourse {
public:
    static constexpr int RootFolderId = 3;

    // Builds every file; takes a moment, and needs the program's QGuiApplication (the class pictures
    // carry their names in text). mediaFolder may hold "lesson.mov" (the video lessons' movie) and
    // "lesson.ogg" (the listening lessons' audio), as tools/server/make_sample_media.sh makes them; without
    // them the lessons carry stand-in bytes.
    explicit SampleCourse(const std::string& mediaFolder = {});

    // Puts the pages on server; the course must outlive the server's running (stop() it first).
    void install(HttpServer& server);

    const std::vector<SampleClass>& classes() const { return classes_; }
    const std::vector<SampleChapter>& chapters() const { return chapters_; }
    const std::vector<SampleResource>& resources() const { return resources_; }
    // Class picture file name (icon + ".png" or ".dat") to its bytes.
    const std::map<std::string, std::string>& icons() const { return icons_; }
    const std::string& officialCode() const { return officialCode_; }
    std::optional<SampleUser> user(const std::string& name) const;

    // ---- Class pictures that go wrong, per picture file name (icon + ".png" or ".dat")
    enum class PictureReply { Normal, Missing, NotAPicture };
    // Missing answers 404; NotAPicture answers 200 with an HTML page, as a portal or a broken store does.
    void setPictureReply(const std::string& fileName, PictureReply reply);

    // ---- SMS codes: the messaging page "sends" a fresh six-digit code to a phone for each request; the
    // code proves that phone only, replaces the phone's earlier code, is used up by a binding or reset
    // that takes it, and expires after the lifetime (five minutes unless set).
    // The last code sent to phone that is still good: what the student would read on the phone.
    std::optional<std::string> codeSentTo(const std::string& phone) const;
    void setCodeLifetime(std::chrono::milliseconds lifetime);
    // Told of every code sent (on the server's thread): the sample server program prints them.
    void setCodeListener(std::function<void(const std::string& phone, const std::string& code)> listener);

    // ---- The login reply: with the flag off, a good login answers the user id alone, without the
    // back-quote and bind flag, as some servers do.
    void setLoginReplyHasBindFlag(bool withFlag);

    // The replies, as the pages send them (code page 936 text); base is the server's base address.
    std::string resourceVersionList(const std::string& base) const;
    std::string classList(const std::string& base, int folderId) const;
    std::string chapterList(const std::string& base, int classId) const;

    // Switches a test turns while the server runs; each holds until changed.
    void setFileReply(const std::string& page, FileReply reply);
    // A new version text of a chapter's source, and new bytes when given (so the listed size changes).
    void setSourceVersion(int chapterId, const std::string& sourceName, const std::string& version,
                          std::optional<std::string> bytes = std::nullopt);
    // A new version of a resource package, and new bytes when given.
    void setResourceVersion(const std::string& name, int version, std::optional<std::string> bytes = std::nullopt);
    // A new "updatetime" stamp of a class.
    void setClassStamp(int classId, long long updateTime);
    // Lists the chapter's sources from index `from` on in a second package entry (0: one entry).
    void setSecondPackageEntry(int chapterId, std::size_t from);

private:
    HttpResponse login(const HttpRequest& request);
    HttpResponse checkUserName(const HttpRequest& request);
    HttpResponse sendCode(const HttpRequest& request);
    HttpResponse registerUser(const HttpRequest& request);
    HttpResponse bindPhone(const HttpRequest& request);
    HttpResponse resetPassword(const HttpRequest& request);
    std::optional<std::string> sourceBytes(const std::string& name) const;
    std::optional<std::string> resourceBytes(const std::string& name) const;
    HttpResponse fileReply(const std::string& page, const HttpRequest& request, const std::string& bytes) const;

    std::vector<SampleClass> classes_;
    std::vector<SampleChapter> chapters_;
    std::vector<SampleResource> resources_;
    std::map<std::string, std::string> icons_;
    std::string officialCode_;

    // Guards what the switches change (chapters, resources, class stamps, file replies) against the
    // server's threads.
    mutable std::mutex contentMutex_;
    std::map<std::string, FileReply, std::less<>> fileReplies_;

    mutable std::mutex picturesMutex_;
    std::map<std::string, PictureReply> pictureReplies_;
    HttpResponse pictureReply(const HttpRequest& request, const std::string& fileName) const;

    mutable std::mutex usersMutex_;
    std::map<std::string, SampleUser> users_;

    struct SentCode {
        std::string code;
        std::chrono::steady_clock::time_point expires;
    };
    // Takes the phone's code when it matches and is still good, so it cannot serve a second request.
    bool takeCode(const std::string& phone, const std::string& code);
    mutable std::mutex codesMutex_;
    std::map<std::string, SentCode> codes_;
    std::chrono::milliseconds codeLifetime_{std::chrono::minutes(5)};
    std::function<void(const std::string&, const std::string&)> codeListener_;
    std::uint32_t codeSeed_ = 0;
    std::atomic<bool> loginHasBindFlag_{true};
};

// The bytes from the query's "fstart" offset (or a Range header when there is no fstart) to the end:
// 200 with the rest, 416 past the end, 400 for an offset that is not a number.
HttpResponse replyFromOffset(const HttpRequest& request, const std::string& bytes, const std::string& contentType);

// A JSON string literal of UTF-8 text: quotes, backslashes and control characters escaped, the rest raw.
std::string jsonString(const std::string& text);

}  // namespace server
