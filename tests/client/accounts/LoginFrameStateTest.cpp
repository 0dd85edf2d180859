// The account screens' logic without a window: input checks, the tip, the SMS countdown, the back arrow,
// and what each reply of the account service leads to. Replies come from a loopback server whose answer
// per page the test sets.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "client/accounts/LoginFrameState.h"
#include "client/accounts/TLoginManager.h"
#include "client/services/Configuration.h"
#include "client/services/TUserPreference.h"
#include "tests/support/EventPump.h"
#include "tests/support/TempDir.h"
#include "tools/server/HttpServer.h"
#include "tools/server/SampleCourse.h"

using namespace std::chrono_literals;
using client::LoginBoard;
using client::LoginBox;
using client::LoginFrameState;
using client::LoginTitle;
using client::TipState;
using testsupport::pumpUntil;

namespace {

// ---- The tip, on a clock of the test's own

TEST(TipState, ProgressStaysAndResultsHideTwoSecondsAfterTheyAreShown)
{
    const TipState::Clock::time_point t0{};
    TipState tip;
    tip.show("正在登录，请稍候...", false, t0);
    EXPECT_FALSE(tip.expire(t0 + 1h));
    EXPECT_TRUE(tip.visible());

    tip.show("注册成功!", true, t0);
    EXPECT_FALSE(tip.expire(t0 + 1999ms));
    EXPECT_TRUE(tip.expire(t0 + 2000ms));
    EXPECT_FALSE(tip.visible());

    // A later result tip gets its own two seconds; a progress tip after a result tip stays.
    tip.show("a", true, t0);
    tip.show("b", true, t0 + 1500ms);
    EXPECT_FALSE(tip.expire(t0 + 2000ms));
    EXPECT_TRUE(tip.expire(t0 + 3500ms));
    tip.show("c", true, t0);
    tip.show("正在绑定，请稍候...", false, t0 + 1s);
    EXPECT_FALSE(tip.expire(t0 + 10s));
    EXPECT_EQ(tip.text(), "正在绑定，请稍候...");
}

TEST(LoginFrameState, MaskedPhoneHidesTheFirstSevenCharacters)
{
    EXPECT_EQ(client::MaskedPhone("13812345678"), "*******5678");
    EXPECT_EQ(client::MaskedPhone("1234567"), "*******");
    EXPECT_EQ(client::MaskedPhone("123"), "*******");
    EXPECT_EQ(client::MaskedPhone(""), "*******");
}

// ---- The state against a server with set answers

class LoginStateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        server.routePrefix("/", [this](const server::HttpRequest& request) {
            std::lock_guard lock(mutex);
            const auto found = answers.find(request.path);
            return found == answers.end() ? server::HttpResponse::text("", 404)
                                          : server::HttpResponse::text(found->second);
        });
        server.start();
        client::SetServerBases(server.baseUrl(), server.baseUrl());
        preferences = client::TUserPreference::GetInstance(folder.file("preference.pre"));
        service = std::make_unique<client::TLoginManager>(host);
        state = std::make_unique<LoginFrameState>(*service, preferences);
        state->OnChanged = [this] { ++changes; };
        state->OnLeave = [this] { ++left; };
        state->OnDelay = [](int) {};
        state->Now = [this] { return now; };
        state->Prepare();
    }
    void TearDown() override
    {
        state.reset();
        host.shutdown();
        server.stop();
        client::TUserPreference::ReleaseInstance();
        client::SetServerBases(client::DefaultCourseServer, client::DefaultMessagingServer);
        client::CurUserID.clear();
    }

    void answer(const char* page, const std::string& text)
    {
        std::lock_guard lock(mutex);
        answers[page] = text;
    }
    std::size_t requestsTo(const char* page) const
    {
        std::size_t count = 0;
        for (const auto& request : server.requests())
            count += request.path == page ? 1 : 0;
        return count;
    }
    void type(LoginBox box, const std::string& text) { state->setBoxText(box, text); }

    server::HttpServer server;
    std::mutex mutex;
    std::map<std::string, std::string> answers;
    testsupport::TempDir folder;
    client::TUserPreference* preferences = nullptr;
    platform::WorkerHost host;
    std::unique_ptr<client::TLoginManager> service;
    std::unique_ptr<LoginFrameState> state;
    TipState::Clock::time_point now{};
    int changes = 0;
    int left = 0;
};

TEST_F(LoginStateTest, RefusedInputShowsItsTipPutsTheFocusAndSendsNothing)
{
    struct Case {
        const char* name;
        void (*open)(LoginFrameState&);
        std::vector<std::pair<LoginBox, std::string>> boxes;
        void (LoginFrameState::*action)();
        std::string tip;
        LoginBox focus;
    };
    const auto login = [](LoginFrameState&) {};
    const auto registration = [](LoginFrameState& s) { s.UserRegister(); };
    const auto binding = [](LoginFrameState& s) { s.UserBind(); };
    const auto reset = [](LoginFrameState& s) { s.UserFindPassword(); };
    const Case cases[] = {
        {"five letters", login, {{LoginBox::phoneNo, "abcde"}, {LoginBox::loginPwd, "abc123"}},
         &LoginFrameState::img_userLoginBtnClick, "请输入6-12位的字母数字,首位非数字", LoginBox::None},
        {"leading digit", login, {{LoginBox::phoneNo, "1abcdef"}, {LoginBox::loginPwd, "abc123"}},
         &LoginFrameState::img_userLoginBtnClick, "请输入6-12位的字母数字,首位非数字", LoginBox::None},
        {"short password", login, {{LoginBox::phoneNo, "student1"}, {LoginBox::loginPwd, "abc"}},
         &LoginFrameState::img_userLoginBtnClick, "请输入6-18位的字母数字", LoginBox::None},
        {"register five letters", registration, {{LoginBox::registerName, "abcde"}, {LoginBox::registerPWD, "abc123"}},
         &LoginFrameState::img_registerSureClick, "请输入6-12位的字母数字", LoginBox::registerName},
        {"register password with blank", registration,
         {{LoginBox::registerName, "abcdef"}, {LoginBox::registerPWD, "abc 123"}},
         &LoginFrameState::img_registerSureClick, "请输入6-18位的字母数字", LoginBox::registerPWD},
        {"code for a bad phone", binding, {{LoginBox::registerPhone, "1380013800"}},
         &LoginFrameState::txt_downCountClick, "请输入正确的手机号", LoginBox::None},
        {"bind bad phone", binding, {{LoginBox::registerPhone, "12800138000"}, {LoginBox::registerActive, "123456"}},
         &LoginFrameState::img_registerNextClick, "请输入正确的手机号", LoginBox::registerPhone},
        {"bind blank code", binding, {{LoginBox::registerPhone, "13900139000"}, {LoginBox::registerActive, "  "}},
         &LoginFrameState::img_registerNextClick, "请输入验证码", LoginBox::registerActive},
        {"check leading digit", reset, {{LoginBox::findPWDUser, "9student"}},
         &LoginFrameState::img_validateUserSureClick, "请输入6-12位的字母数字,首位非数字", LoginBox::None},
        {"reset code missing", reset, {}, &LoginFrameState::txt_findPWDDownCountClick, "请输入正确的手机号",
         LoginBox::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        state->Prepare();
        c.open(*state);
        for (const auto& [box, text] : c.boxes)
            type(box, text);
        (state.get()->*c.action)();
        EXPECT_EQ(state->tip().text(), c.tip);
        EXPECT_TRUE(state->tip().hideAt().has_value());
        EXPECT_EQ(state->takeFocusRequest(), c.focus);
        EXPECT_FALSE(state->countdownRunning());
    }
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(LoginStateTest, NewPasswordsMustMatchAndFitThePattern)
{
    state->UserFindPassword();
    state->setBoxText(LoginBox::findPWDActive, "123456");
    const struct {
        std::string fresh, confirm, tip;
        LoginBox focus;
    } cases[] = {
        {"abc12", "abc12", "请输入6-18位的字母数字", LoginBox::findPWDNew},
        {"abc123", "", "请输入6-18位的字母数字", LoginBox::findPWDConfirm},
        {"abc123", "abc124", "两次输入的密码不相符", LoginBox::None},
    };
    for (const auto& c : cases) {
        type(LoginBox::findPWDNew, c.fresh);
        type(LoginBox::findPWDConfirm, c.confirm);
        state->img_findPWDSecondClick();
        EXPECT_EQ(state->tip().text(), c.tip);
        EXPECT_EQ(state->takeFocusRequest(), c.focus);
    }
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(LoginStateTest, TheCodeLinkCountsDownSixtySecondsAndThenOffersANewCode)
{
    answer(server::pages::SendCode, "1");
    state->UserBind();
    type(LoginBox::registerPhone, "13900139000");
    state->txt_downCountClick();
    EXPECT_FALSE(state->downCountLink().clickable);
    EXPECT_EQ(state->downCountLink().colour, client::kCountingLinkColour);
    EXPECT_TRUE(state->countdownRunning());
    // A click while it counts sends nothing more.
    state->txt_downCountClick();
    EXPECT_TRUE(pumpUntil([&] { return requestsTo(server::pages::SendCode) == 1; }));

    for (int second = 1; second <= 60; ++second) {
        state->downCountTimerTimer();
        ASSERT_EQ(state->downCountLink().text, std::to_string(60 - second) + "s后重新发送");
        ASSERT_FALSE(state->downCountLink().clickable);
    }
    state->downCountTimerTimer();
    EXPECT_EQ(state->downCountLink().text, "重新获取");
    EXPECT_TRUE(state->downCountLink().clickable);
    EXPECT_EQ(state->downCountLink().colour, client::kIdleLinkColour);
    EXPECT_FALSE(state->countdownRunning());
    EXPECT_TRUE(pumpUntil([&] { return server.requests().size() == 1; }));
}

TEST_F(LoginStateTest, TheBackArrowFollowsHowTheFrameWasOpened)
{
    // Opened by the class list's login link: a reset walks back step by step, then out.
    answer(server::pages::CheckUserName, "13812345678");
    state->txt_findPWDClick();
    type(LoginBox::findPWDUser, "student1");
    state->img_validateUserSureClick();
    EXPECT_TRUE(pumpUntil([&] { return state->overlay().shown; }));
    state->ubtn_phoneClick();
    type(LoginBox::findPWDActive, "123456");
    state->img_findPWDNextClick();
    ASSERT_EQ(state->visibleBoard(), LoginBoard::FindPWDSecond);
    const LoginBoard backs[] = {LoginBoard::FindPWDFirst, LoginBoard::FindPWDPrepare, LoginBoard::User};
    for (LoginBoard expected : backs) {
        state->Image2Click();
        EXPECT_EQ(state->visibleBoard(), expected);
        EXPECT_EQ(left, 0);
    }
    EXPECT_EQ(state->visibleTitle(), LoginTitle::ULLogo);
    state->Image2Click();
    EXPECT_EQ(left, 1);

    // Registration opened from outside leaves at once; from the login board's link it goes back there.
    state->Prepare();
    state->UserRegister();
    state->Image2Click();
    EXPECT_EQ(left, 2);
    state->Prepare();
    type(LoginBox::phoneNo, "typed1");
    state->txt_registerClick();
    state->Image2Click();
    EXPECT_EQ(left, 2);
    EXPECT_EQ(state->visibleBoard(), LoginBoard::User);
    EXPECT_EQ(state->boxText(LoginBox::phoneNo), "typed1");

    // Opened by a logout: the back arrow tells the main window nothing was done.
    int backWithout = 0;
    state->OnBackWithoutOperation = [&] { ++backWithout; };
    state->Prepare();
    state->UserLogOut();
    state->Image2Click();
    EXPECT_EQ(left, 3);
    EXPECT_EQ(backWithout, 1);

    // A flag an opening left behind does not reach the next one.
    state->Prepare();
    state->UserFindPassword();
    state->Prepare();
    state->txt_findPWDClick();
    state->Image2Click();
    EXPECT_EQ(state->visibleBoard(), LoginBoard::User);
    EXPECT_EQ(left, 3);
}

TEST_F(LoginStateTest, ALoginStoresTheNameAndEndsALogoutWithoutItsCallback)
{
    int loggedIn = 0;
    int backWithout = 0;
    state->OnPhoneUserLoginCallBack = [&] { ++loggedIn; };
    state->OnBackWithoutOperation = [&] { ++backWithout; };
    state->UserLogOut();

    answer(server::pages::UserLogin, "0");
    type(LoginBox::phoneNo, "student1");
    type(LoginBox::loginPwd, "wrong1");
    state->img_userLoginBtnClick();
    EXPECT_EQ(state->tip().text(), "正在登录，请稍候...");
    EXPECT_FALSE(state->tip().hideAt());
    EXPECT_TRUE(pumpUntil([&] { return state->tip().text() == "用户名或密码错误！"; }));
    EXPECT_TRUE(state->tip().hideAt());
    EXPECT_EQ(loggedIn, 0);

    answer(server::pages::UserLogin, "student1`1");
    type(LoginBox::loginPwd, "abc123");
    state->img_userLoginBtnClick();
    EXPECT_TRUE(pumpUntil([&] { return loggedIn == 1; }));
    EXPECT_FALSE(state->tip().visible());
    EXPECT_EQ(preferences->GetString("username", ""), "student1");
    state->Image2Click();
    EXPECT_EQ(backWithout, 0);

    // The next opening offers the remembered name.
    state->Prepare();
    EXPECT_EQ(state->boxText(LoginBox::phoneNo), "student1");
    EXPECT_EQ(state->boxText(LoginBox::loginPwd), "");
    EXPECT_TRUE(state->boxMasked(LoginBox::loginPwd));
}

TEST_F(LoginStateTest, RegistrationReturnsToTheLoginBoardWithTheNewName)
{
    answer(server::pages::Register, "1");
    state->txt_registerClick();
    type(LoginBox::registerName, "newuser2");
    type(LoginBox::registerPWD, "abc123");
    state->img_registerSureClick();
    EXPECT_EQ(state->tip().text(), "正在注册，请稍候...");
    EXPECT_TRUE(pumpUntil([&] { return state->tip().text() == "注册成功!"; }));
    EXPECT_EQ(state->visibleBoard(), LoginBoard::User);
    EXPECT_EQ(state->boxText(LoginBox::phoneNo), "newuser2");
    EXPECT_EQ(state->boxText(LoginBox::loginPwd), "");

    answer(server::pages::Register, "0");
    state->txt_registerClick();
    type(LoginBox::registerName, "newuser2");
    type(LoginBox::registerPWD, "abc123");
    state->img_registerSureClick();
    EXPECT_TRUE(pumpUntil([&] { return state->tip().text() == "注册失败!"; }));
    EXPECT_EQ(state->visibleBoard(), LoginBoard::Register);
}

TEST_F(LoginStateTest, BindingAnswersEachHaveTheirOwnOutcome)
{
    client::CurUserID = "newuser1";
    struct Case {
        std::string answer;
        std::string tip;
        LoginBox focus;
        bool bound;
    };
    const Case cases[] = {
        {"2", "验证码错误，或已失效", LoginBox::registerActive, false},
        {"3", "该手机号已经被绑定，请重新输入", LoginBox::registerPhone, false},
        {"7", "绑定失败,请检查网络连接！", LoginBox::None, false},
        {"1", "绑定成功", LoginBox::None, true},
    };
    int bound = 0;
    state->OnPhoneBindCallBack = [&] { ++bound; };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        answer(server::pages::BindPhone, c.answer);
        answer(server::pages::SendCode, "1");
        state->Prepare();
        state->UserBind();
        type(LoginBox::registerPhone, "13900139000");
        state->txt_downCountClick();
        type(LoginBox::registerActive, " 123456 ");
        const int leftBefore = left;
        state->img_registerNextClick();
        EXPECT_EQ(state->ValidateCode(), "123456");
        EXPECT_TRUE(pumpUntil([&] { return state->tip().text() == c.tip; }));
        EXPECT_EQ(state->takeFocusRequest(), c.focus);
        EXPECT_TRUE(state->tip().hideAt());
        EXPECT_EQ(bound, c.bound ? 1 : 0);
        EXPECT_EQ(left, leftBefore + (c.bound ? 1 : 0));
        if (!c.bound) {
            EXPECT_EQ(state->downCountLink().text, "获取验证码");
            EXPECT_TRUE(state->downCountLink().clickable);
            EXPECT_FALSE(state->countdownRunning());
        }
    }
    // The code request may reach the server after the binding: look at the binding's own.
    std::optional<server::HttpRequest> binding;
    for (const server::HttpRequest& request : server.requests()) {
        if (request.path == server::pages::BindPhone)
            binding = request;
    }
    ASSERT_TRUE(binding);
    EXPECT_EQ(binding->query("a"), "123456");
    EXPECT_EQ(binding->query("d"), "newuser1");
}

TEST_F(LoginStateTest, TheAccountCheckOffersTheWaysTheAccountHas)
{
    struct Case {
        std::string answer;
        bool overlay;
        bool phoneWay;
        std::string caption;
        std::string phone;
    };
    const Case cases[] = {
        {"0", false, true, "立即验证", ""},
        {"1", true, false, "未绑定", ""},
        {"", true, false, "未绑定", ""},
        {"13812345678", true, true, "立即验证", "13812345678"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        answer(server::pages::CheckUserName, c.answer);
        // The last case's result tip is gone by now.
        now += 3s;
        state->Timer1Timer();
        state->Prepare();
        state->UserFindPassword();
        type(LoginBox::findPWDUser, "student1");
        state->img_validateUserSureClick();
        // No progress tip for the check.
        EXPECT_FALSE(state->tip().visible());
        const int before = changes;
        EXPECT_TRUE(pumpUntil([&] { return changes > before; }));
        EXPECT_EQ(state->overlay().shown, c.overlay);
        if (!c.overlay) {
            EXPECT_EQ(state->tip().text(), "该账号不存在！");
            continue;
        }
        EXPECT_EQ(state->overlay().account, "student1");
        EXPECT_EQ(state->overlay().phoneWayEnabled, c.phoneWay);
        EXPECT_EQ(state->overlay().phoneWayCaption, c.caption);
        EXPECT_EQ(state->PhoneNumber(), c.phone);
        EXPECT_EQ(state->VerifyUserName(), c.phoneWay ? "student1" : "");
    }
    // The phone way shows the masked phone on step 2.
    state->ubtn_phoneClick();
    EXPECT_FALSE(state->overlay().shown);
    EXPECT_EQ(state->visibleBoard(), LoginBoard::FindPWDFirst);
    EXPECT_EQ(state->boxText(LoginBox::findPWDPhone), "*******5678");
}

TEST_F(LoginStateTest, AResetSendsTheCheckedAccountItsPhoneAndTheCode)
{
    answer(server::pages::CheckUserName, "13812345678");
    answer(server::pages::ResetPassword, "1");
    state->UserFindPassword();
    type(LoginBox::findPWDUser, "student1");
    state->img_validateUserSureClick();
    EXPECT_TRUE(pumpUntil([&] { return state->overlay().shown; }));
    // Editing the box after the check changes nothing of the account being reset.
    type(LoginBox::findPWDUser, "someone9");
    state->ubtn_phoneClick();
    type(LoginBox::findPWDActive, "654321");
    state->img_findPWDNextClick();
    type(LoginBox::findPWDNew, "newpass1");
    type(LoginBox::findPWDConfirm, "newpass1");
    state->img_findPWDSecondClick();
    EXPECT_EQ(state->tip().text(), "正在重置密码，请稍候...");
    EXPECT_TRUE(pumpUntil([&] { return state->tip().text() == "重置成功！"; }));
    EXPECT_EQ(state->visibleBoard(), LoginBoard::User);
    const server::HttpRequest request = server.requests().back();
    EXPECT_EQ(request.query("a"), "654321");
    EXPECT_EQ(request.query("b"), "13812345678");
    EXPECT_EQ(request.query("f"), "student1");
}

TEST_F(LoginStateTest, AFailedRequestShowsItsFailureTipAndKeepsTheBoard)
{
    server.setFault(server::pages::Register, server::Fault{.dropConnection = true});
    state->txt_registerClick();
    type(LoginBox::registerName, "newuser2");
    type(LoginBox::registerPWD, "abc123");
    state->img_registerSureClick();
    EXPECT_TRUE(pumpUntil([&] { return state->tip().text() == "注册失败,请检查网络连接！"; }));
    EXPECT_EQ(state->visibleBoard(), LoginBoard::Register);
    EXPECT_EQ(state->boxText(LoginBox::registerName), "newuser2");
}

TEST_F(LoginStateTest, AReplyAfterTheScreensAreGoneIsDropped)
{
    answer(server::pages::UserLogin, "student1`1");
    server.setFault(server::pages::UserLogin, server::Fault{.stall = 200ms});
    int loggedIn = 0;
    state->OnPhoneUserLoginCallBack = [&] { ++loggedIn; };
    type(LoginBox::phoneNo, "student1");
    type(LoginBox::loginPwd, "abc123");
    state->img_userLoginBtnClick();
    state.reset();
    testsupport::pumpFor(500ms);
    EXPECT_EQ(loggedIn, 0);
}

}  // namespace
