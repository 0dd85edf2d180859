#include "client/accounts/TLoginManager.h"

#include <string_view>
#include <utility>

#include "client/services/CommonUtils.h"
#include "client/services/Configuration.h"
#include "client/services/QueryValue.h"
#include "client/services/THttpThread.h"

namespace client {
namespace {

// Runs a callback from a copy: the callback may replace the field it came from.
void call(const TLoginManager::TDataProc& callback)
{
    if (callback) {
        const TLoginManager::TDataProc local = callback;
        local();
    }
}

}  // namespace

void TUserInfo::Clear()
{
    UserID.clear();
    UserType = TUserTypeEnum::ueNone;
    HasBind = false;
}

TLoginManager::TLoginManager(platform::WorkerHost& host) : host_(host) {}

TLoginManager::~TLoginManager() = default;

void TLoginManager::ValidatePhoneUserLogin(const std::string& AUserName, const std::string& APassword)
{
    FIsLoginSuccess = false;
    FPhoneLoginThread.reset();
    FPhoneLoginThread = StartRequest(
        kLoginRequest, UserLoginPage() + "?a=" + EncodeQueryValue(AUserName) + "&b=" + EncodeQueryValue(APassword), true);
}

void TLoginManager::ValidateUsername(const std::string& AUserName)
{
    FValidateUserNameResult.clear();
    FValidateUserNameThread.reset();
    FValidateUserNameThread =
        StartRequest(kCheckUserNameRequest, CheckUserNamePage() + "?a=" + EncodeQueryValue(AUserName), false);
}

void TLoginManager::RequestValidateCode(const std::string& APhone)
{
    FRequestRegisterCodeThread.reset();
    FRequestRegisterCodeThread = StartRequest(kSendCodeRequest, SendCodePage() + "?a=" + EncodeQueryValue(APhone), true);
}

void TLoginManager::RegisterUser(const std::string& AUserName, const std::string& APWD)
{
    FIsRegisterSuccess = false;
    FRegisterThread.reset();
    FRegisterThread = StartRequest(
        kRegisterRequest, RegisterPage() + "?b=" + EncodeQueryValue(AUserName) + "&d=" + EncodeQueryValue(APWD), true);
}

void TLoginManager::BindPhone(const std::string& AValidateCode, const std::string& APhone, const std::string& AUserName)
{
    FBindStatus = TBindStatusEnum::bmUnBind;
    FBindPhoneThread.reset();
    FBindPhoneThread = StartRequest(kBindPhoneRequest,
                                    BindPhonePage() + "?a=" + EncodeQueryValue(AValidateCode) + "&b=" +
                                        EncodeQueryValue(APhone) + "&d=" + EncodeQueryValue(AUserName),
                                    true, AUserName);
}

void TLoginManager::ResetPassword(const std::string& AValidateCode, const std::string& AUserName, const std::string& APhone,
                                  const std::string& APWD)
{
    FIsResetPWDSuccess = false;
    FResetPWDThread.reset();
    FResetPWDThread = StartRequest(kResetPasswordRequest,
                                   ResetPasswordPage() + "?a=" + EncodeQueryValue(AValidateCode) + "&b=" +
                                       EncodeQueryValue(APhone) + "&d=" + EncodeQueryValue(APWD) + "&e=2" + "&f=" +
                                       EncodeQueryValue(AUserName),
                                   true);
}

std::shared_ptr<platform::WorkerControl> TLoginManager::StartRequest(std::int32_t kind, const std::string& address,
                                                                     bool callBefore, std::string account)
{
    PendingRequest request{OnBeforeGetData, OnGetDataError, OnAfterGetData, OnDataErrorMsg, std::move(account)};
    if (callBefore)
        call(request.beforeGetData);
    const std::uint64_t id = nextRequestId_++;
    auto thread = std::make_unique<THttpThread>(kind, address);
    thread->Timeouts = Timeouts;
    thread->OnSendOut = [this, id](std::string& msg) { MsgFromHttp(id, msg); };
    pending_.emplace(id, std::move(request));
    try {
        return THttpThread::Start(std::move(thread), guard_.target(), host_);
    } catch (...) {
        pending_.erase(id);
        throw;
    }
}

void TLoginManager::MsgFromHttp(std::uint64_t requestId, const std::string& Msg)
{
    const auto found = pending_.find(requestId);
    if (found == pending_.end())
        return;
    const PendingRequest request = std::move(found->second);
    pending_.erase(found);

    std::string rest = Msg;
    std::string kind;
    NextToken(rest, ' ', kind);
    rest = std::string(TrimText(rest));
    if (rest == "error") {
        call(request.getDataError);
        return;
    }
    if (kind == std::to_string(kLoginRequest))
        ParsePhoneUserLogin(rest, request);
    else if (kind == std::to_string(kRegisterRequest))
        ParseRegisterResult(rest);
    else if (kind == std::to_string(kResetPasswordRequest))
        ParseResetPasswordResult(rest);
    else if (kind == std::to_string(kBindPhoneRequest))
        ParseBindPhoneResult(rest, request);
    else if (kind == std::to_string(kCheckUserNameRequest))
        FValidateUserNameResult = rest;
    call(request.afterGetData);
}

void TLoginManager::ParsePhoneUserLogin(const std::string& rest, const PendingRequest& request)
{
    std::string fields = rest;
    std::string userId;
    std::string bindFlag;
    NextToken(fields, '`', userId);
    NextToken(fields, '`', bindFlag);
    // An answer without a user id cannot stand for an account: the screens and the main window need
    // one after a successful login, so it reads as a refusal like "0".
    if (rest == "0" || userId.empty()) {
        if (request.dataErrorMsg) {
            const TDataMsgProc local = request.dataErrorMsg;
            local(LoginRefusedText);
        }
        return;
    }
    FIsLoginSuccess = true;
    FUserBaseInfo.Clear();
    FUserBaseInfo.UserID = userId;
    FUserBaseInfo.HasBind = bindFlag != "0";
    FUserBaseInfo.UserType = TUserTypeEnum::ueUserRegister;
}

void TLoginManager::ParseRegisterResult(const std::string& rest)
{
    FIsRegisterSuccess = rest == "1";
}

void TLoginManager::ParseResetPasswordResult(const std::string& rest)
{
    FIsResetPWDSuccess = rest == "1";
}

void TLoginManager::ParseBindPhoneResult(const std::string& rest, const PendingRequest& request)
{
    if (rest == "1")
        FBindStatus = TBindStatusEnum::bmSuccess;
    else if (rest == "2")
        FBindStatus = TBindStatusEnum::bmValidateError;
    else if (rest == "3")
        FBindStatus = TBindStatusEnum::bmPhoneUsed;
    // The logged-in account now has a phone: the class list stops suggesting a binding.
    if (FBindStatus == TBindStatusEnum::bmSuccess && !request.account.empty() && request.account == FUserBaseInfo.UserID)
        FUserBaseInfo.HasBind = true;
}

TLoginManager& LoginManager()
{
    static TLoginManager instance;
    return instance;
}

}  // namespace client
