#pragma once
// Module LoginManager: the account service. It turns the account screens' actions into requests to
// the course server and the messaging server (login, account check, SMS code, registration, phone
// binding, password reset) and keeps their results. It shows nothing, checks no input and never sets
// the client's login state: the main window does that from UserBaseInfo after a successful login.
//
// A screen installs the four callbacks, starts a request and reads the result in OnAfterGetData. The
// callbacks are kept until a screen replaces or clears them. Each request runs the callbacks that were
// installed when it started, so a reply that arrives after a later action has installed its own
// still reaches the action that asked for it, and never the later one.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/core/WorkerHost.h"
#include "platform/gui/MainThread.h"
#include "platform/net/HttpClient.h"

namespace client {

enum class TUserTypeEnum : std::uint8_t { ueNone, ueUserRegister };

// bmUnBind: no answer yet, or an answer the service does not know.
enum class TBindStatusEnum : std::uint8_t { bmUnBind, bmValidateError, bmPhoneUsed, bmSuccess };

// The account of the last successful login.
class TUserInfo {
public:
    std::string UserID;
    TUserTypeEnum UserType = TUserTypeEnum::ueNone;
    bool HasBind = false;

    void Clear();
};

// Request kinds, as the request threads send them back.
constexpr std::int32_t kLoginRequest = 2;
constexpr std::int32_t kSendCodeRequest = 3;
constexpr std::int32_t kRegisterRequest = 4;
constexpr std::int32_t kResetPasswordRequest = 6;
constexpr std::int32_t kBindPhoneRequest = 7;
constexpr std::int32_t kCheckUserNameRequest = 8;

// What a refused login tells the student.
inline const std::string LoginRefusedText = "用户名或密码错误！";

class TLoginManager {
public:
    using TDataProc = std::function<void()>;
    using TDataMsgProc = std::function<void(const std::string& msg)>;

    // Main thread. Requests run on workers of host.
    explicit TLoginManager(platform::WorkerHost& host = platform::WorkerHost::instance());
    // Replies still under way are dropped.
    ~TLoginManager();
    TLoginManager(const TLoginManager&) = delete;
    TLoginManager& operator=(const TLoginManager&) = delete;

    // Called when a request starts (not for ValidateUsername).
    TDataProc OnBeforeGetData;
    // Called when a request failed; nothing else follows.
    TDataProc OnGetDataError;
    // Called after a reply has been taken in; read the result properties here.
    TDataProc OnAfterGetData;
    // Called with a text for the student when the login was refused, before OnAfterGetData.
    TDataMsgProc OnDataErrorMsg;

    // Time-outs of every request (the program's: 60 s to connect, 60 s without a byte).
    platform::net::HttpTimeouts Timeouts;

    // The requests; each resets its own result first. Values may hold any text: they are encoded for
    // the query, so every value reaches the server as given.
    void ValidatePhoneUserLogin(const std::string& AUserName, const std::string& APassword);
    void ValidateUsername(const std::string& AUserName);
    void RequestValidateCode(const std::string& APhone);
    void RegisterUser(const std::string& AUserName, const std::string& APWD);
    void BindPhone(const std::string& AValidateCode, const std::string& APhone, const std::string& AUserName);
    void ResetPassword(const std::string& AValidateCode, const std::string& AUserName, const std::string& APhone,
                       const std::string& APWD);

    const TUserInfo& UserBaseInfo() const { return FUserBaseInfo; }
    bool IsRegisterSuccess() const { return FIsRegisterSuccess; }
    bool IsResetPWDSuccess() const { return FIsResetPWDSuccess; }
    bool IsLoginSuccess() const { return FIsLoginSuccess; }
    TBindStatusEnum PhoneBindStatus() const { return FBindStatus; }
    // The account check's answer: "0" no such account; "1" or empty: no bound phone; else the phone.
    const std::string& ValidateUserNameResult() const { return FValidateUserNameResult; }

private:
    // The callbacks a request runs, taken when it starts, and what its reply needs to know.
    struct PendingRequest {
        TDataProc beforeGetData;
        TDataProc getDataError;
        TDataProc afterGetData;
        TDataMsgProc dataErrorMsg;
        std::string account;  // the account a binding is for
    };

    // Takes the callbacks, calls OnBeforeGetData when asked, and starts a request of kind for address.
    std::shared_ptr<platform::WorkerControl> StartRequest(std::int32_t kind, const std::string& address,
                                                          bool callBefore, std::string account = {});
    void MsgFromHttp(std::uint64_t requestId, const std::string& Msg);
    void ParsePhoneUserLogin(const std::string& rest, const PendingRequest& request);
    void ParseRegisterResult(const std::string& rest);
    void ParseResetPasswordResult(const std::string& rest);
    void ParseBindPhoneResult(const std::string& rest, const PendingRequest& request);

    // The last request of each kind, kept only to be dropped; earlier ones still answer.
    std::shared_ptr<platform::WorkerControl> FPhoneLoginThread;
    std::shared_ptr<platform::WorkerControl> FRequestRegisterCodeThread;
    std::shared_ptr<platform::WorkerControl> FRegisterThread;
    std::shared_ptr<platform::WorkerControl> FBindPhoneThread;
    std::shared_ptr<platform::WorkerControl> FResetPWDThread;
    std::shared_ptr<platform::WorkerControl> FValidateUserNameThread;
    TUserInfo FUserBaseInfo;
    bool FIsRegisterSuccess = false;
    bool FIsResetPWDSuccess = false;
    bool FIsLoginSuccess = false;
    TBindStatusEnum FBindStatus = TBindStatusEnum::bmUnBind;
    std::string FValidateUserNameResult;

    platform::WorkerHost& host_;
    std::uint64_t nextRequestId_ = 1;
    // Requests under way, by id; a reply takes its entry out. Main thread only, so closures that hold
    // screens are never copied or destroyed on a worker.
    std::map<std::uint64_t, PendingRequest> pending_;
    platform::gui::ReceiverGuard guard_;
};

// The program's one account service: made on first use (on the main thread) and kept for the run.
TLoginManager& LoginManager();

}  // namespace client
