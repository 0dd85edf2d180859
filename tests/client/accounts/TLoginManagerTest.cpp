#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "client/accounts/TLoginManager.h"
#include "client/services/Configuration.h"
#include "tests/support/EventPump.h"
#include "tests/support/ServerFaults.h"
#include "tools/server/HttpServer.h"

using namespace std::chrono_literals;
using client::TBindStatusEnum;
using client::TLoginManager;
using client::TUserTypeEnum;
using server::Fault;
using server::HttpResponse;
using testsupport::faultWith;
using testsupport::pumpFor;
using testsupport::pumpUntil;

namespace {

const std::string kLoginPath = "/newrowanphp/cask/zuoye/sjdengluyz_bd.php";
const std::string kCheckPath = "/newrowanphp/cask/zuoye/wangjimm.php";
const std::string kSendCodePath = "/duanxintz/classSendCode.php";
const std::string kRegisterPath = "/newrowanphp/cask/tallowcove/yonghuzhuce.php";
const std::string kBindPath = "/newrowanphp/cask/tallowcove/sjbangding.php";
const std::string kResetPath = "/newrowanphp/cask/zuoye/sjzhuce.php";

using Events = std::vector<std::string>;

// What the callbacks of one screen action saw, in order.
struct Trace {
    std::vector<std::string> events;

    void installIn(TLoginManager& manager)
    {
        manager.OnBeforeGetData = [this] { events.push_back("before"); };
        manager.OnGetDataError = [this] { events.push_back("error"); };
        manager.OnAfterGetData = [this] { events.push_back("after"); };
        manager.OnDataErrorMsg = [this](const std::string& msg) { events.push_back("msg " + msg); };
    }
    bool ended() const
    {
        for (const std::string& event : events) {
            if (event == "after" || event == "error")
                return true;
        }
        return false;
    }
};

class LoginManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (server::HttpServer* s : {&course, &messaging}) {
            s->routePrefix("/", [this](const server::HttpRequest& request) {
                std::lock_guard lock(mutex);
                const auto found = replies.find(request.path);
                return found == replies.end() ? HttpResponse::text("no such page", 404) : HttpResponse::text(found->second);
            });
            s->start();
        }
        client::SetServerBases(course.baseUrl(), messaging.baseUrl());
        manager = std::make_unique<TLoginManager>(host);
    }
    void TearDown() override
    {
        host.shutdown();
        course.stop();
        messaging.stop();
        client::SetServerBases(client::DefaultCourseServer, client::DefaultMessagingServer);
    }

    void reply(const std::string& path, const std::string& body)
    {
        std::lock_guard lock(mutex);
        replies[path] = body;
    }

    // Installs a fresh trace, runs the action and returns what its callbacks saw once it ended.
    std::vector<std::string> run(const std::function<void(TLoginManager&)>& action)
    {
        trace_ = std::make_unique<Trace>();
        trace_->installIn(*manager);
        action(*manager);
        EXPECT_TRUE(pumpUntil([&] { return trace_->ended(); }));
        pumpFor(10ms);
        return trace_->events;
    }

    server::HttpServer course;
    server::HttpServer messaging;
    platform::WorkerHost host;
    std::unique_ptr<TLoginManager> manager;
    std::mutex mutex;
    std::map<std::string, std::string> replies;
    std::unique_ptr<Trace> trace_;
};

}  // namespace

TEST_F(LoginManagerTest, LoginRepliesAreReadAsTheServerMeansThem)
{
    struct Case {
        std::string reply;
        Events events;
        bool success;
        std::string userId;
        bool hasBind;
    };
    const Case cases[] = {
        {"0", {"before", "msg 用户名或密码错误！", "after"}, false, "", false},
        {" 0\r\n", {"before", "msg 用户名或密码错误！", "after"}, false, "", false},
        {"student1`0", {"before", "after"}, true, "student1", false},
        {"student1`1", {"before", "after"}, true, "student1", true},
        {"student1", {"before", "after"}, true, "student1", true},
        {" student1` 0 \r\n", {"before", "after"}, true, "student1", false},
        // No account to log in to: refused like "0".
        {"", {"before", "msg 用户名或密码错误！", "after"}, false, "", false},
        {"`0", {"before", "msg 用户名或密码错误！", "after"}, false, "", false},
    };
    for (const Case& c : cases) {
        reply(kLoginPath, c.reply);
        const Events events = run([](TLoginManager& m) { m.ValidatePhoneUserLogin("student1", "secret1"); });
        EXPECT_EQ(events, c.events) << c.reply;
        EXPECT_EQ(manager->IsLoginSuccess(), c.success) << c.reply;
        if (c.success) {
            EXPECT_EQ(manager->UserBaseInfo().UserID, c.userId) << c.reply;
            EXPECT_EQ(manager->UserBaseInfo().HasBind, c.hasBind) << c.reply;
            EXPECT_EQ(manager->UserBaseInfo().UserType, TUserTypeEnum::ueUserRegister) << c.reply;
        }
    }
    // A refused login leaves the account of the last successful one.
    EXPECT_EQ(manager->UserBaseInfo().UserID, "student1");
}

TEST_F(LoginManagerTest, OtherRepliesSetTheirResults)
{
    using Check = std::function<bool(const TLoginManager&)>;
    struct Case {
        const char* name;
        std::string path;
        std::string reply;
        std::function<void(TLoginManager&)> action;
        Check result;
    };
    const auto registerUser = [](TLoginManager& m) { m.RegisterUser("student1", "secret1"); };
    const auto resetPassword = [](TLoginManager& m) { m.ResetPassword("1234", "student1", "13812345678", "secret2"); };
    const auto bindPhone = [](TLoginManager& m) { m.BindPhone("1234", "13812345678", "student1"); };
    const auto checkName = [](TLoginManager& m) { m.ValidateUsername("student1"); };
    const auto bindStatus = [](TBindStatusEnum status) {
        return [status](const TLoginManager& m) { return m.PhoneBindStatus() == status; };
    };
    const auto checkResult = [](std::string expected) {
        return [expected](const TLoginManager& m) { return m.ValidateUserNameResult() == expected; };
    };
    const Case cases[] = {
        {"registered", kRegisterPath, "1\r\n", registerUser, [](const TLoginManager& m) { return m.IsRegisterSuccess(); }},
        {"not registered", kRegisterPath, "2", registerUser, [](const TLoginManager& m) { return !m.IsRegisterSuccess(); }},
        {"reset", kResetPath, " 1", resetPassword, [](const TLoginManager& m) { return m.IsResetPWDSuccess(); }},
        {"not reset", kResetPath, "0", resetPassword, [](const TLoginManager& m) { return !m.IsResetPWDSuccess(); }},
        {"bound", kBindPath, "1", bindPhone, bindStatus(TBindStatusEnum::bmSuccess)},
        {"wrong code", kBindPath, "2", bindPhone, bindStatus(TBindStatusEnum::bmValidateError)},
        {"phone used", kBindPath, "3\n", bindPhone, bindStatus(TBindStatusEnum::bmPhoneUsed)},
        {"unknown bind answer", kBindPath, "4", bindPhone, bindStatus(TBindStatusEnum::bmUnBind)},
        {"empty bind answer", kBindPath, "", bindPhone, bindStatus(TBindStatusEnum::bmUnBind)},
        {"no account", kCheckPath, "0", checkName, checkResult("0")},
        {"no phone", kCheckPath, "1", checkName, checkResult("1")},
        {"no phone, empty", kCheckPath, " ", checkName, checkResult("")},
        {"bound phone", kCheckPath, "13812345678\r\n", checkName, checkResult("13812345678")},
        {"check in code page 936", kCheckPath, "\xD6\xD0", checkName, checkResult("中")},
    };
    for (const Case& c : cases) {
        reply(c.path, c.reply);
        const Events events = run(c.action);
        const Events expected = c.path == kCheckPath ? Events{"after"} : Events{"before", "after"};
        EXPECT_EQ(events, expected) << c.name;
        EXPECT_TRUE(c.result(*manager)) << c.name;
    }
}

TEST_F(LoginManagerTest, TheSmsCodeReplyIsNotReadButStillEndsTheAction)
{
    reply(kLoginPath, "student1`0");
    run([](TLoginManager& m) { m.ValidatePhoneUserLogin("student1", "secret1"); });
    reply(kSendCodePath, "1");
    const Events events = run([](TLoginManager& m) { m.RequestValidateCode("13812345678"); });
    EXPECT_EQ(events, (Events{"before", "after"}));
    EXPECT_TRUE(manager->IsLoginSuccess());
    EXPECT_EQ(manager->PhoneBindStatus(), TBindStatusEnum::bmUnBind);
    ASSERT_EQ(messaging.requests().size(), 1u);
    EXPECT_EQ(messaging.requests().back().path, kSendCodePath);
}

TEST_F(LoginManagerTest, RequestsCarryTheirValuesInTheQueryOrder)
{
    for (const std::string& path : {kLoginPath, kCheckPath, kRegisterPath, kBindPath, kResetPath})
        reply(path, "1");
    run([](TLoginManager& m) { m.ValidatePhoneUserLogin("student1", "secret1"); });
    run([](TLoginManager& m) { m.ValidateUsername("student1"); });
    run([](TLoginManager& m) { m.RegisterUser("student2", "secret2"); });
    run([](TLoginManager& m) { m.BindPhone("5678", "13812345678", "student1"); });
    run([](TLoginManager& m) { m.ResetPassword("5678", "student1", "13812345678", "secret3"); });
    const auto requests = course.requests();
    ASSERT_EQ(requests.size(), 5u);
    const std::pair<std::string, std::string> expected[] = {
        {kLoginPath, "a=student1&b=secret1"},
        {kCheckPath, "a=student1"},
        {kRegisterPath, "b=student2&d=secret2"},
        {kBindPath, "a=5678&b=13812345678&d=student1"},
        {kResetPath, "a=5678&b=13812345678&d=secret3&e=2&f=student1"},
    };
    for (std::size_t i = 0; i < requests.size(); ++i) {
        EXPECT_EQ(requests[i].path, expected[i].first);
        EXPECT_EQ(requests[i].rawQuery, expected[i].second);
    }

    // Typed text that would split or cut the query arrives as typed.
    run([](TLoginManager& m) { m.BindPhone("12&d=x#3", "138 1234+5678", "学生%"); });
    const server::HttpRequest odd = course.requests().back();
    EXPECT_EQ(odd.query("a"), "12&d=x#3");
    EXPECT_EQ(odd.query("b"), "138 1234+5678");
    EXPECT_EQ(odd.query("d"), "学生%");
}

TEST_F(LoginManagerTest, AFailedRequestCallsOnlyTheErrorCallback)
{
    reply(kLoginPath, "student1`1");
    run([](TLoginManager& m) { m.ValidatePhoneUserLogin("student1", "secret1"); });
    reply(kRegisterPath, "1");
    run([](TLoginManager& m) { m.RegisterUser("student1", "secret1"); });
    ASSERT_TRUE(manager->IsLoginSuccess());
    ASSERT_TRUE(manager->IsRegisterSuccess());

    struct Case {
        const char* name;
        Fault fault;
    };
    const Case cases[] = {
        {"connection dropped", faultWith([](Fault& f) { f.dropConnection = true; })},
        {"closed early", faultWith([](Fault& f) { f.truncateBody = 1; f.body = "student1`1"; })},
        {"the word error", faultWith([](Fault& f) { f.body = " error\r\n"; })},
    };
    for (const Case& c : cases) {
        course.clearFaults();
        course.setFault(kLoginPath, c.fault);
        course.setFault(kRegisterPath, c.fault);
        EXPECT_EQ(run([](TLoginManager& m) { m.ValidatePhoneUserLogin("student1", "secret1"); }),
                  (Events{"before", "error"}))
            << c.name;
        EXPECT_FALSE(manager->IsLoginSuccess()) << c.name;
        EXPECT_EQ(run([](TLoginManager& m) { m.RegisterUser("student1", "secret1"); }), (Events{"before", "error"}))
            << c.name;
        EXPECT_FALSE(manager->IsRegisterSuccess()) << c.name;
    }
    // The account check does not announce itself, but its failure is reported.
    course.setFault(kCheckPath, faultWith([](Fault& f) { f.dropConnection = true; }));
    EXPECT_EQ(run([](TLoginManager& m) { m.ValidateUsername("student1"); }), (Events{"error"}));
}

TEST_F(LoginManagerTest, ARequestStartResetsItsOwnResultOnly)
{
    reply(kCheckPath, "13812345678");
    run([](TLoginManager& m) { m.ValidateUsername("student1"); });
    reply(kBindPath, "3");
    run([](TLoginManager& m) { m.BindPhone("1", "13812345678", "student1"); });
    course.setFault(kCheckPath, faultWith([](Fault& f) { f.stall = 0ms; }));
    course.setFault(kBindPath, faultWith([](Fault& f) { f.stall = 0ms; }));

    Trace trace;
    trace.installIn(*manager);
    manager->ValidateUsername("student2");
    EXPECT_EQ(manager->ValidateUserNameResult(), "");
    EXPECT_EQ(manager->PhoneBindStatus(), TBindStatusEnum::bmPhoneUsed);
    manager->BindPhone("1", "13812345678", "student1");
    EXPECT_EQ(manager->PhoneBindStatus(), TBindStatusEnum::bmUnBind);
    EXPECT_EQ(trace.events, Events{"before"});  // the account check announces nothing
}

TEST_F(LoginManagerTest, EachReplyRunsTheCallbacksOfTheActionThatAskedForIt)
{
    // The SMS code is slow; meanwhile the student submits the new password with other callbacks.
    reply(kSendCodePath, "sent");
    reply(kResetPath, "1");
    messaging.setFault(kSendCodePath, faultWith([](Fault& f) { f.stall = 300ms; }));
    Trace smsAction;
    smsAction.installIn(*manager);
    manager->RequestValidateCode("13812345678");
    Trace resetAction;
    resetAction.installIn(*manager);
    manager->ResetPassword("1234", "student1", "13812345678", "secret2");

    ASSERT_TRUE(pumpUntil([&] { return smsAction.ended() && resetAction.ended(); }));
    pumpFor(20ms);
    EXPECT_EQ(smsAction.events, (Events{"before", "after"}));
    EXPECT_EQ(resetAction.events, (Events{"before", "after"}));
    EXPECT_TRUE(manager->IsResetPWDSuccess());

    // The callbacks stay installed until replaced: a later request without new ones runs them again.
    reply(kRegisterPath, "1");
    manager->RegisterUser("student3", "secret3");
    ASSERT_TRUE(pumpUntil([&] { return resetAction.events.size() == 4; }));
    EXPECT_EQ(resetAction.events, (Events{"before", "after", "before", "after"}));
    EXPECT_EQ(smsAction.events.size(), 2u);
}

TEST_F(LoginManagerTest, ACallbackMayReplaceTheCallbacksWhileItRuns)
{
    reply(kLoginPath, "student1`0");
    std::vector<std::string> events;
    manager->OnBeforeGetData = nullptr;
    manager->OnDataErrorMsg = nullptr;
    manager->OnGetDataError = nullptr;
    manager->OnAfterGetData = [&events, this, padding = std::string(256, 'x')] {
        // The closure that runs is the one being replaced; it must stay alive to its end.
        manager->OnAfterGetData = [&events] { events.push_back("second"); };
        events.push_back("first " + padding.substr(0, 1));
    };
    manager->ValidatePhoneUserLogin("student1", "secret1");
    ASSERT_TRUE(pumpUntil([&] { return !events.empty(); }));
    manager->ValidatePhoneUserLogin("student1", "secret1");
    ASSERT_TRUE(pumpUntil([&] { return events.size() == 2; }));
    EXPECT_EQ(events, (std::vector<std::string>{"first x", "second"}));
}

TEST_F(LoginManagerTest, RepliesForAManagerThatIsGoneAreDropped)
{
    reply(kLoginPath, "student1`0");
    course.setFault(kLoginPath, faultWith([](Fault& f) { f.stall = 100ms; }));
    Trace trace;
    trace.installIn(*manager);
    for (int i = 0; i < 5; ++i)
        manager->ValidatePhoneUserLogin("student1", "secret1");
    EXPECT_EQ(trace.events.size(), 5u);  // five "before"
    manager.reset();
    ASSERT_TRUE(pumpUntil([&] { return host.running() == 0; }));
    pumpFor(50ms);
    EXPECT_EQ(trace.events.size(), 5u);
}

TEST_F(LoginManagerTest, ABindingOfTheLoggedInAccountMarksItBound)
{
    reply(kLoginPath, "student1`0");
    run([](TLoginManager& m) { m.ValidatePhoneUserLogin("student1", "secret1"); });
    ASSERT_FALSE(manager->UserBaseInfo().HasBind);

    reply(kBindPath, "2");
    run([](TLoginManager& m) { m.BindPhone("1", "13812345678", "student1"); });
    EXPECT_FALSE(manager->UserBaseInfo().HasBind);
    reply(kBindPath, "1");
    run([](TLoginManager& m) { m.BindPhone("1", "13812345678", "someone"); });
    EXPECT_FALSE(manager->UserBaseInfo().HasBind);
    run([](TLoginManager& m) { m.BindPhone("1", "13812345678", "student1"); });
    EXPECT_TRUE(manager->UserBaseInfo().HasBind);
    EXPECT_EQ(manager->UserBaseInfo().UserID, "student1");
}

TEST(LoginManagerInstance, IsOneForTheRun)
{
    EXPECT_EQ(&client::LoginManager(), &client::LoginManager());
    EXPECT_EQ(client::LoginManager().UserBaseInfo().UserType, TUserTypeEnum::ueNone);
    EXPECT_FALSE(client::LoginManager().IsLoginSuccess());
}
