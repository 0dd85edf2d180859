#include "client/accounts/LoginFrameState.h"

#include <utility>

#include "client/accounts/TLoginManager.h"
#include "client/services/CommonUtils.h"
#include "client/services/Configuration.h"
#include "client/services/TUserPreference.h"

namespace client {

namespace {

const std::string kUserNameKey = "username";
const std::string kNameHintLogin = "请输入6-12位的字母数字,首位非数字";
const std::string kNameHint = "请输入6-12位的字母数字";
const std::string kPasswordHint = "请输入6-18位的字母数字";
const std::string kPhoneHint = "请输入正确的手机号";
const std::string kCodeHint = "请输入验证码";
const std::string kCodeFailure = "获取验证码失败，请检查网络连接";
const std::string kBindFailure = "绑定失败,请检查网络连接！";

void call(const std::function<void()>& hook)
{
    // A copy: the hook may replace itself while it runs.
    const std::function<void()> run = hook;
    if (run)
        run();
}

}  // namespace

std::string MaskedPhone(const std::string& phone)
{
    return "*******" + (phone.size() > 7 ? phone.substr(7) : std::string());
}

LoginFrameState::LoginFrameState(TLoginManager& service, TUserPreference* preferences)
    : service_(service), preferences_(preferences)
{
    for (LoginBox box : {LoginBox::loginPwd, LoginBox::registerPWD, LoginBox::findPWDNew, LoginBox::findPWDConfirm})
        masked_[index(box)] = true;
}

LoginFrameState::~LoginFrameState()
{
    *alive_ = false;
}

// ---- Showing boards

void LoginFrameState::HideAllBoards()
{
    board_ = LoginBoard::None;
    title_ = LoginTitle::None;
}

void LoginFrameState::ShowUserBoard()
{
    title_ = LoginTitle::ULLogo;
    board_ = LoginBoard::User;
    FLocalUserName = preferences_ ? preferences_->GetString(kUserNameKey, "") : std::string();
    box(LoginBox::loginPwd).clear();
    box(LoginBox::phoneNo) = FLocalUserName;
    masked_[index(LoginBox::loginPwd)] = true;
}

void LoginFrameState::ShowRegisterBoard()
{
    title_ = LoginTitle::RegisterLogo;
    board_ = LoginBoard::Register;
    box(LoginBox::registerName).clear();
    box(LoginBox::registerPWD).clear();
    masked_[index(LoginBox::registerPWD)] = true;
}

void LoginFrameState::ShowBindPhoneBoard()
{
    title_ = LoginTitle::RegisterLogo;
    board_ = LoginBoard::BindPhone;
    FValidateCode.clear();
    FPhoneNumber.clear();
    box(LoginBox::registerPhone).clear();
    box(LoginBox::registerActive).clear();
    downCount_.text = "获取验证码";
    downCount_.clickable = true;
}

void LoginFrameState::ShowFindPWDPrepare()
{
    title_ = LoginTitle::FPLogo;
    board_ = LoginBoard::FindPWDPrepare;
    FPhoneNumber.clear();
    // The remembered name, as the login board last read it.
    FLocalUserName = preferences_ ? preferences_->GetString(kUserNameKey, "") : std::string();
    box(LoginBox::findPWDUser) = FLocalUserName;
}

void LoginFrameState::ShowFindPWDFirst()
{
    title_ = LoginTitle::FPLogo;
    board_ = LoginBoard::FindPWDFirst;
    stopCountdown();
    box(LoginBox::findPWDPhone) = MaskedPhone(FPhoneNumber);
    box(LoginBox::findPWDActive).clear();
    findPWDDownCount_.text = "获取验证码";
    findPWDDownCount_.clickable = true;
}

void LoginFrameState::ShowFindPWDSecond()
{
    title_ = LoginTitle::FPLogo;
    board_ = LoginBoard::FindPWDSecond;
    for (LoginBox which : {LoginBox::findPWDNew, LoginBox::findPWDConfirm}) {
        box(which).clear();
        masked_[index(which)] = true;
    }
}

void LoginFrameState::ShowTip(std::string text, bool autoHide)
{
    tip_.show(std::move(text), autoHide, Now());
}

void LoginFrameState::refuse(std::string text, LoginBox focus)
{
    ShowTip(std::move(text), true);
    if (focus != LoginBox::None)
        focusRequest_ = focus;
}

LoginBox LoginFrameState::takeFocusRequest()
{
    return std::exchange(focusRequest_, LoginBox::None);
}

void LoginFrameState::setBoxText(LoginBox which, std::string text)
{
    if (which != LoginBox::None)
        box(which) = std::move(text);
}

void LoginFrameState::changed()
{
    call(OnChanged);
}

void LoginFrameState::leave()
{
    call(OnLeave);
}

// ---- Entry points

void LoginFrameState::Prepare()
{
    // Every opening starts afresh: a flag left from an opening that ended otherwise than by the back
    // arrow would send the next opening's back arrow out of the frame.
    FRegisterFromParent = false;
    FIsLogOutFromParent = false;
    FIsFindPWDFromParent = false;
    overlay_ = FindWayOverlay{};
    HideAllBoards();
    ShowUserBoard();
}

void LoginFrameState::UserRegister()
{
    FRegisterFromParent = true;
    HideAllBoards();
    ShowRegisterBoard();
}

void LoginFrameState::UserBind()
{
    FRegisterFromParent = true;
    HideAllBoards();
    ShowBindPhoneBoard();
}

void LoginFrameState::UserLogOut()
{
    FIsLogOutFromParent = true;
}

void LoginFrameState::UserFindPassword()
{
    FIsFindPWDFromParent = true;
    HideAllBoards();
    ShowFindPWDPrepare();
}

// ---- Requests

void LoginFrameState::installCallbacks(const std::string& progress, const std::string& failure,
                                       std::function<void()> result, bool showRefusal)
{
    const std::weak_ptr<bool> alive = alive_;
    auto guarded = [alive](std::function<void()> body) {
        return [alive, body = std::move(body)] {
            if (const auto live = alive.lock(); live && *live)
                body();
        };
    };
    service_.OnBeforeGetData = progress.empty() ? TLoginManager::TDataProc()
                                                : guarded([this, progress] {
                                                      ShowTip(progress, false);
                                                      changed();
                                                  });
    service_.OnGetDataError = guarded([this, failure] {
        ShowTip(failure, true);
        changed();
    });
    service_.OnAfterGetData = guarded([this, result = std::move(result)] {
        result();
        changed();
    });
    if (showRefusal) {
        service_.OnDataErrorMsg = [alive, this](const std::string& msg) {
            if (const auto live = alive.lock(); live && *live) {
                ShowTip(msg, true);
                changed();
            }
        };
    } else {
        service_.OnDataErrorMsg = nullptr;
    }
}

void LoginFrameState::img_userLoginBtnClick()
{
    const std::string name = box(LoginBox::phoneNo);
    const std::string password = box(LoginBox::loginPwd);
    if (!IsFullRegexMatch(name, UserNameRegex))
        return refuse(kNameHintLogin);
    if (!IsFullRegexMatch(password, PasswordRegex))
        return refuse(kPasswordHint);
    installCallbacks("正在登录，请稍候...", "登录失败,请检查网络！", [this, name] { loginResult(name); }, true);
    service_.ValidatePhoneUserLogin(name, password);
}

void LoginFrameState::loginResult(const std::string& userName)
{
    if (!service_.IsLoginSuccess())
        return;
    call(OnPhoneUserLoginCallBack);
    tip_.hide();
    FIsLogOutFromParent = false;
    if (preferences_)
        preferences_->putString(kUserNameKey, userName);
}

void LoginFrameState::img_registerSureClick()
{
    const std::string name = box(LoginBox::registerName);
    const std::string password = box(LoginBox::registerPWD);
    if (!IsFullRegexMatch(name, UserNameRegex))
        return refuse(kNameHint, LoginBox::registerName);
    if (!IsFullRegexMatch(password, PasswordRegex))
        return refuse(kPasswordHint, LoginBox::registerPWD);
    installCallbacks("正在注册，请稍候...", "注册失败,请检查网络连接！", [this, name] { registerResult(name); });
    service_.RegisterUser(name, password);
}

void LoginFrameState::registerResult(const std::string& userName)
{
    if (!service_.IsRegisterSuccess()) {
        ShowTip("注册失败!", true);
        return;
    }
    ShowTip("注册成功!", true);
    HideAllBoards();
    ShowUserBoard();
    box(LoginBox::phoneNo) = userName;
}

void LoginFrameState::startCountdown(CodeLink& link)
{
    link.clickable = false;
    link.colour = kCountingLinkColour;
    FDownCount = kCodeCountdownSeconds;
    countdownRunning_ = true;
}

void LoginFrameState::txt_downCountClick()
{
    if (!downCount_.clickable)
        return;
    const std::string phone = box(LoginBox::registerPhone);
    if (!IsFullRegexMatch(phone, PhoneRegex))
        return refuse(kPhoneHint);
    startCountdown(downCount_);
    installCallbacks({}, kCodeFailure, [] {});
    service_.RequestValidateCode(phone);
}

void LoginFrameState::txt_findPWDDownCountClick()
{
    if (!findPWDDownCount_.clickable)
        return;
    if (!IsFullRegexMatch(FPhoneNumber, PhoneRegex))
        return refuse(kPhoneHint);
    startCountdown(findPWDDownCount_);
    installCallbacks({}, kCodeFailure, [] {});
    service_.RequestValidateCode(FPhoneNumber);
}

void LoginFrameState::img_registerNextClick()
{
    FPhoneNumber = box(LoginBox::registerPhone);
    // Blanks around a pasted code are no part of it.
    FValidateCode = std::string(TrimText(box(LoginBox::registerActive)));
    if (!IsFullRegexMatch(FPhoneNumber, PhoneRegex))
        return refuse(kPhoneHint, LoginBox::registerPhone);
    if (FValidateCode.empty())
        return refuse(kCodeHint, LoginBox::registerActive);
    installCallbacks("正在绑定，请稍候...", kBindFailure, [this] { bindResult(); });
    service_.BindPhone(FValidateCode, FPhoneNumber, CurUserID);
}

void LoginFrameState::bindResult()
{
    const TBindStatusEnum status = service_.PhoneBindStatus();
    if (status == TBindStatusEnum::bmSuccess) {
        ShowTip("绑定成功", true);
        changed();
        const std::weak_ptr<bool> alive = alive_;
        if (const auto delay = OnDelay)
            delay(100);
        // The screens may have gone while the application ran.
        if (alive.expired())
            return;
        Image2Click();
        call(OnPhoneBindCallBack);
        return;
    }
    downCount_.text = "获取验证码";
    downCount_.clickable = true;
    stopCountdown();
    switch (status) {
    case TBindStatusEnum::bmValidateError:
        refuse("验证码错误，或已失效", LoginBox::registerActive);
        break;
    case TBindStatusEnum::bmPhoneUsed:
        refuse("该手机号已经被绑定，请重新输入", LoginBox::registerPhone);
        break;
    default:
        // An answer the client does not know is a failed binding, not one still under way.
        refuse(kBindFailure);
        break;
    }
}

void LoginFrameState::img_validateUserSureClick()
{
    FVerifyUserName.clear();
    const std::string account = box(LoginBox::findPWDUser);
    if (!IsFullRegexMatch(account, UserNameRegex))
        return refuse(kNameHintLogin);
    installCallbacks({}, "验证用户名失败,请检查网络!", [this, account] { checkResult(account); });
    service_.ValidateUsername(account);
}

void LoginFrameState::checkResult(const std::string& account)
{
    const std::string answer = service_.ValidateUserNameResult();
    if (answer == "0") {
        ShowTip("该账号不存在！", true);
        return;
    }
    // The account that was checked, even when the box was edited while the check ran.
    overlay_.account = account;
    overlay_.shown = true;
    overlay_.validateBoard = true;
    overlay_.qr = false;
    if (answer.empty() || answer == "1") {
        FPhoneNumber.clear();
        overlay_.phoneWayEnabled = false;
        overlay_.phoneWayCaption = "未绑定";
    } else {
        FPhoneNumber = answer;
        overlay_.phoneWayEnabled = true;
        overlay_.phoneWayCaption = "立即验证";
        FVerifyUserName = account;
    }
}

void LoginFrameState::img_findPWDSecondClick()
{
    const std::string& fresh = box(LoginBox::findPWDNew);
    const std::string& confirm = box(LoginBox::findPWDConfirm);
    if (!IsFullRegexMatch(fresh, PasswordRegex))
        return refuse(kPasswordHint, LoginBox::findPWDNew);
    if (!IsFullRegexMatch(confirm, PasswordRegex))
        return refuse(kPasswordHint, LoginBox::findPWDConfirm);
    if (fresh != confirm)
        return refuse("两次输入的密码不相符");
    installCallbacks("正在重置密码，请稍候...", "重置失败，请检查网络连接！", [this] { resetResult(); });
    service_.ResetPassword(FValidateCode, FVerifyUserName, FPhoneNumber, fresh);
}

void LoginFrameState::resetResult()
{
    if (!service_.IsResetPWDSuccess()) {
        ShowTip("重置失败！", true);
        return;
    }
    ShowTip("重置成功！", true);
    HideAllBoards();
    ShowUserBoard();
}

// ---- Navigation inside the frame

void LoginFrameState::txt_registerClick()
{
    FRegisterFromParent = false;
    HideAllBoards();
    ShowRegisterBoard();
}

void LoginFrameState::txt_findPWDClick()
{
    HideAllBoards();
    ShowFindPWDPrepare();
}

void LoginFrameState::ubtn_phoneClick()
{
    if (!overlay_.phoneWayEnabled)
        return;
    overlay_.shown = false;
    HideAllBoards();
    ShowFindPWDFirst();
}

void LoginFrameState::ubtn_weChatClick()
{
    overlay_.validateBoard = false;
    overlay_.qr = true;
}

void LoginFrameState::EnterPress()
{
    if (overlay_.shown)
        return;
    switch (board_) {
    case LoginBoard::User:
        img_userLoginBtnClick();
        break;
    case LoginBoard::Register:
        img_registerSureClick();
        break;
    case LoginBoard::BindPhone:
        img_registerNextClick();
        break;
    case LoginBoard::FindPWDPrepare:
        img_validateUserSureClick();
        break;
    case LoginBoard::FindPWDFirst:
        img_findPWDNextClick();
        break;
    case LoginBoard::FindPWDSecond:
        img_findPWDSecondClick();
        break;
    case LoginBoard::None:
        break;
    }
}

void LoginFrameState::img_findWayCloseClick()
{
    overlay_.shown = false;
}

void LoginFrameState::txt_rechooseWayClick()
{
    overlay_.validateBoard = true;
    overlay_.qr = false;
}

void LoginFrameState::img_closeQRClick()
{
    overlay_.qr = false;
    overlay_.shown = false;
    HideAllBoards();
    ShowUserBoard();
}

void LoginFrameState::txt_reChooseWayByPhoneClick()
{
    overlay_.shown = true;
    overlay_.validateBoard = true;
    overlay_.qr = false;
}

void LoginFrameState::img_findPWDNextClick()
{
    FValidateCode = std::string(TrimText(box(LoginBox::findPWDActive)));
    if (FValidateCode.empty())
        return refuse(kCodeHint, LoginBox::findPWDActive);
    HideAllBoards();
    ShowFindPWDSecond();
}

void LoginFrameState::eyeClick(LoginBox which)
{
    if (which != LoginBox::None)
        masked_[index(which)] = !masked_[index(which)];
}

void LoginFrameState::Image2Click()
{
    if (FRegisterFromParent) {
        FRegisterFromParent = false;
        leave();
    } else if (FIsLogOutFromParent) {
        FIsLogOutFromParent = false;
        leave();
        call(OnBackWithoutOperation);
    } else if (FIsFindPWDFromParent) {
        FIsFindPWDFromParent = false;
        leave();
    } else if (BackPress()) {
        leave();
    }
}

bool LoginFrameState::BackPress()
{
    switch (board_) {
    case LoginBoard::User:
        return true;
    case LoginBoard::Register:
    case LoginBoard::BindPhone:
        // The login board as it was left, boxes and all.
        title_ = LoginTitle::ULLogo;
        board_ = LoginBoard::User;
        return false;
    case LoginBoard::FindPWDPrepare:
        title_ = LoginTitle::ULLogo;
        board_ = LoginBoard::User;
        return false;
    case LoginBoard::FindPWDFirst:
        board_ = LoginBoard::FindPWDPrepare;
        return false;
    case LoginBoard::FindPWDSecond:
        board_ = LoginBoard::FindPWDFirst;
        return false;
    case LoginBoard::None:
        break;
    }
    return false;
}

// ---- Timers

void LoginFrameState::downCountTimerTimer()
{
    if (!countdownRunning_)
        return;
    --FDownCount;
    CodeLink* link = board_ == LoginBoard::BindPhone      ? &downCount_
                     : board_ == LoginBoard::FindPWDFirst ? &findPWDDownCount_
                                                          : nullptr;
    if (FDownCount < 0) {
        stopCountdown();
        if (link) {
            link->colour = kIdleLinkColour;
            link->clickable = true;
            link->text = "重新获取";
        }
    } else if (link) {
        link->text = std::to_string(FDownCount) + "s后重新发送";
    }
    changed();
}

void LoginFrameState::Timer1Timer()
{
    if (tip_.expire(Now()))
        changed();
}

}  // namespace client
