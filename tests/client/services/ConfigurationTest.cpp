#include <gtest/gtest.h>

#include <map>

#include "client/services/Configuration.h"

using namespace client;

namespace {

// Restores the server bases a test changes.
class ServerBasesGuard {
public:
    ServerBasesGuard() : course_(CourseServerBase()), messaging_(MessagingServerBase()) {}
    ~ServerBasesGuard() { SetServerBases(course_, messaging_); }

private:
    std::string course_;
    std::string messaging_;
};

}  // namespace

TEST(Configuration, PagesJoinTheirServerAndPath)
{
    ServerBasesGuard guard;
    SetServerBases("http://127.0.0.1:8080", "http://127.0.0.1:9090");
    const std::pair<std::string, std::string> pages[] = {
        {ResourceVersionPage(), "http://127.0.0.1:8080/newrowanphp/cask/tallowcove/gethmver.php"},
        {ClassListPage(), "http://127.0.0.1:8080/newrowanphp/cask/tallowcove/getkechengt.php"},
        {ChapterListPage(), "http://127.0.0.1:8080/newrowanphp/cask/tallowcove/getzhangjiet_pc.php"},
        {UserLoginPage(), "http://127.0.0.1:8080/newrowanphp/cask/zuoye/sjdengluyz_bd.php"},
        {SendCodePage(), "http://127.0.0.1:9090/duanxintz/classSendCode.php"},
        {RegisterPage(), "http://127.0.0.1:8080/newrowanphp/cask/tallowcove/yonghuzhuce.php"},
        {BindPhonePage(), "http://127.0.0.1:8080/newrowanphp/cask/tallowcove/sjbangding.php"},
        {ResetPasswordPage(), "http://127.0.0.1:8080/newrowanphp/cask/zuoye/sjzhuce.php"},
        {CheckUserNamePage(), "http://127.0.0.1:8080/newrowanphp/cask/zuoye/wangjimm.php"},
        {OfficialQRImageUrl(), "http://127.0.0.1:9090/image/qrcode/fw.jpg"},
    };
    for (const auto& [page, expected] : pages)
        EXPECT_EQ(page, expected);
    EXPECT_EQ(ResourceVersionPage() + "?lb=" + ResourceListKind,
              "http://127.0.0.1:8080/newrowanphp/cask/tallowcove/gethmver.php?lb=7");
}

TEST(Configuration, ServerSettingsFromEnvironmentAndArguments)
{
    using Environment = std::map<std::string, std::string>;
    struct Case {
        const char* name;
        Environment environment;
        std::vector<std::string> arguments;
        std::optional<std::string> course;
        std::optional<std::string> messaging;
        std::size_t errors;
    };
    const Case cases[] = {
        {"nothing asked", {}, {"-platform", "offscreen"}, std::nullopt, std::nullopt, 0},
        {"one variable for both", {{"AMBER_SERVER", "http://127.0.0.1:5000/"}}, {},
         "http://127.0.0.1:5000", "http://127.0.0.1:5000", 0},
        {"one server over both", {{"AMBER_SERVER", "http://a"}, {"AMBER_MESSAGE_SERVER", "https://m:1"}}, {},
         "http://a", "https://m:1", 0},
        {"arguments win", {{"AMBER_COURSE_SERVER", "http://env"}}, {"--server=http://127.0.0.1:7"},
         "http://127.0.0.1:7", "http://127.0.0.1:7", 0},
        {"separate value", {}, {"--course-server", "HTTP://Host:81"}, "HTTP://Host:81", std::nullopt, 0},
        {"refused values", {{"AMBER_SERVER", "ftp://x"}}, {"--course-server=http://", "--message-server=http://a b",
                                                           "--server"},
         std::nullopt, std::nullopt, 4},
        {"path kept", {}, {"--server=http://host/base/"}, "http://host/base", "http://host/base", 0},
    };
    for (const Case& c : cases) {
        const ServerSettings settings = ReadServerSettings(c.arguments, [&c](const std::string& name) -> std::optional<std::string> {
            const auto it = c.environment.find(name);
            if (it == c.environment.end())
                return std::nullopt;
            return it->second;
        });
        EXPECT_EQ(settings.courseServer, c.course) << c.name;
        EXPECT_EQ(settings.messagingServer, c.messaging) << c.name;
        EXPECT_EQ(settings.errors.size(), c.errors) << c.name;
    }
}

TEST(Configuration, ApplyPutsTheArgumentsInForce)
{
    ServerBasesGuard guard;
    SetServerBases(DefaultCourseServer, DefaultMessagingServer);
    const char* argv[] = {"client", "--course-server=http://127.0.0.1:4321", "--message-server", "bad", nullptr};
    const std::vector<std::string> errors = ApplyServerSettings(4, argv);
    EXPECT_EQ(errors.size(), 1u);
    EXPECT_EQ(CourseServerBase(), "http://127.0.0.1:4321");
    EXPECT_EQ(MessagingServerBase(), DefaultMessagingServer);
}

TEST(Configuration, ClearTextIsWarnedOnceUnlessTheHostIsLoopback)
{
    const struct {
        const char* base;
        bool clearText;
    } cases[] = {
        {DefaultCourseServer.c_str(), false},
        {DefaultMessagingServer.c_str(), false},
        {"https://course.example", false},
        {"http://course.example", true},
        {"HTTP://Course.Example:8080/base", true},
        {"http://127.0.0.1:5000", false},
        {"http://127.9.8.7", false},
        {"http://localhost:81", false},
        {"http://LOCALHOST", false},
        {"http://[::1]:5000", false},
        {"http://user@127.0.0.1", false},
        {"http://127.0.0.1@evil.example", true},
        {"http://127.0.0.1.evil.example", true},
        {"http://127.0.0.256", true},
        {"http://[::2]", true},
        {"http://10.0.0.1", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsClearTextBase(c.base), c.clearText) << c.base;

    ServerBasesGuard guard;
    SetServerBases(DefaultCourseServer, DefaultMessagingServer);
    EXPECT_EQ(ClearTextWarning(), std::nullopt);
    SetServerBases("http://127.0.0.1:5000", "http://127.0.0.1:5000");
    EXPECT_EQ(ClearTextWarning(), std::nullopt);
    SetServerBases("http://course.example", "http://msg.example");
    const auto warning = ClearTextWarning();
    ASSERT_TRUE(warning);
    EXPECT_NE(warning->find("clear text"), std::string::npos);
    EXPECT_NE(warning->find("http://course.example"), std::string::npos);
}

TEST(Configuration, StateStartsLoggedOutWithTheDataNames)
{
    EXPECT_EQ(LoginState, lsNotLoggedIn);
    EXPECT_EQ(CurSeriesID, 0);
    EXPECT_TRUE(CurUserID.empty());
    EXPECT_EQ(RootFolderID, "3");
    EXPECT_EQ(LocalIconFile, DataFolder + "localIcon.txt");
    EXPECT_EQ(ChapterDBFile, DataFolder + "tallowcove.db");
    EXPECT_EQ(PreferenceFile, DataFolder + "preference.pre");
}
