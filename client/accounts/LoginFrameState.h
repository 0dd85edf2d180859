#pragma once
// What the account screens (TLoginFrame) show and do, without a widget: which board and title are
// visible, the texts of the input boxes, the SMS code links and their countdown, the overlay of the
// password reset, the tip, and every action with its input checks, its request to the account service
// and its result. The frame forwards input here and draws what this holds after each change.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "client/accounts/TipState.h"

namespace client {

class TLoginManager;
class TUserPreference;

enum class LoginBoard : std::uint8_t {
    None,
    User,            // lyt_userBoard
    Register,        // lyt_registerSecond
    BindPhone,       // lyt_registerFirst
    FindPWDPrepare,  // lyt_findPWDPrepare, reset step 1
    FindPWDFirst,    // lyt_findPWDFirst, reset step 2
    FindPWDSecond,   // lyt_findPWDSecond, reset step 3
};

enum class LoginTitle : std::uint8_t { None, ULLogo, RegisterLogo, FPLogo };

// The input boxes, named after their controls.
enum class LoginBox : std::uint8_t {
    None,
    phoneNo,         // the user name of the login board
    loginPwd,
    registerName,
    registerPWD,
    registerPhone,
    registerActive,
    findPWDUser,
    findPWDPhone,
    findPWDActive,
    findPWDNew,
    findPWDConfirm,
};
inline constexpr std::size_t kLoginBoxCount = 12;

// An SMS code link (txt_downCount, txt_findPWDDownCount).
struct CodeLink {
    std::string text = "获取验证码";
    bool clickable = true;
    std::uint32_t colour = 0xFF000000;  // ARGB
};

inline constexpr std::uint32_t kCountingLinkColour = 0xFF0000FF;
inline constexpr std::uint32_t kIdleLinkColour = 0xFF000000;
inline constexpr int kCodeCountdownSeconds = 60;

// The reset's overlay: the choice of way (lyt_validateBoard) or the QR panel (lyt_qr).
struct FindWayOverlay {
    bool shown = false;          // lyt_chooseFindWay
    bool validateBoard = false;  // lyt_validateBoard
    bool qr = false;             // lyt_qr
    std::string account;         // the coloured middle item of uskinlab_title
    bool phoneWayEnabled = true; // ubtn_phone
    std::string phoneWayCaption = "立即验证";
};

// "*******" in place of the first seven characters of phone; a shorter text gives the asterisks alone.
std::string MaskedPhone(const std::string& phone);

class LoginFrameState {
public:
    using Clock = TipState::Clock;

    // service and preferences (may be null: nothing is remembered) must outlive the state; replies that
    // arrive after the state is gone are dropped.
    LoginFrameState(TLoginManager& service, TUserPreference* preferences);
    ~LoginFrameState();
    LoginFrameState(const LoginFrameState&) = delete;
    LoginFrameState& operator=(const LoginFrameState&) = delete;

    // ---- Hooks of the frame (each is copied before it is called)
    std::function<void()> OnPhoneUserLoginCallBack;
    std::function<void()> OnPhoneBindCallBack;
    std::function<void()> OnBackWithoutOperation;
    // Hide the frame's parent layer.
    std::function<void()> OnLeave;
    // Something shown changed outside a call from the frame (a reply, a timer).
    std::function<void()> OnChanged;
    // Let the application run for milliseconds (DelayWithMessages in the program).
    std::function<void(int milliseconds)> OnDelay;
    // The clock of the tip.
    std::function<Clock::time_point()> Now = [] { return Clock::now(); };

    // ---- Entry points of the main window
    void Prepare();
    void UserRegister();
    void UserBind();
    void UserLogOut();
    void UserFindPassword();

    // ---- Input
    void setBoxText(LoginBox box, std::string text);
    const std::string& boxText(LoginBox box) const { return boxes_[index(box)]; }
    bool boxMasked(LoginBox box) const { return masked_[index(box)]; }
    // The box that should take the focus, once: reading it clears the request.
    LoginBox takeFocusRequest();

    // ---- Form handlers
    void img_userLoginBtnClick();
    void txt_registerClick();
    void txt_findPWDClick();
    void img_registerSureClick();
    void txt_downCountClick();
    void img_registerNextClick();
    void img_validateUserSureClick();
    void ubtn_phoneClick();
    // The state part of ubtn_weChatClick: the QR panel replaces the choice of way.
    void ubtn_weChatClick();
    void img_findWayCloseClick();
    void txt_rechooseWayClick();
    void img_closeQRClick();
    void txt_findPWDDownCountClick();
    void txt_reChooseWayByPhoneClick();
    void img_findPWDNextClick();
    void img_findPWDSecondClick();
    // Enter: the visible board's own button (login, registration, binding, each step of a reset);
    // nothing while the choice of way or the QR panel is up.
    void EnterPress();
    // The eye of a password box toggles its masking.
    void eyeClick(LoginBox box);
    // The back arrow.
    void Image2Click();
    // One step back inside the frame; true when the frame itself is to be left.
    bool BackPress();
    // The SMS countdown, every second while countdownRunning().
    void downCountTimerTimer();
    // The tip's timer: hides an auto-hiding tip whose time has come.
    void Timer1Timer();

    // ---- What is shown
    LoginBoard visibleBoard() const { return board_; }
    LoginTitle visibleTitle() const { return title_; }
    const CodeLink& downCountLink() const { return downCount_; }
    const CodeLink& findPWDDownCountLink() const { return findPWDDownCount_; }
    bool countdownRunning() const { return countdownRunning_; }
    const FindWayOverlay& overlay() const { return overlay_; }
    const TipState& tip() const { return tip_; }

    // ---- Fields of the frame
    const std::string& LocalUserName() const { return FLocalUserName; }
    int DownCount() const { return FDownCount; }
    const std::string& PhoneNumber() const { return FPhoneNumber; }
    const std::string& ValidateCode() const { return FValidateCode; }
    bool RegisterFromParent() const { return FRegisterFromParent; }
    bool IsLogOutFromParent() const { return FIsLogOutFromParent; }
    bool IsFindPWDFromParent() const { return FIsFindPWDFromParent; }
    const std::string& VerifyUserName() const { return FVerifyUserName; }

private:
    static std::size_t index(LoginBox box) { return static_cast<std::size_t>(box); }
    std::string& box(LoginBox which) { return boxes_[index(which)]; }

    void HideAllBoards();
    void ShowUserBoard();
    void ShowRegisterBoard();
    void ShowBindPhoneBoard();
    void ShowFindPWDPrepare();
    void ShowFindPWDFirst();
    void ShowFindPWDSecond();
    void ShowTip(std::string text, bool autoHide);
    // A failed input check: an auto-hiding tip and, when given, the focus in the box to correct.
    void refuse(std::string text, LoginBox focus = LoginBox::None);
    void startCountdown(CodeLink& link);
    void stopCountdown() { countdownRunning_ = false; }
    void leave();
    void changed();

    // Installs the callbacks of one action in the service: progress (empty: none), failure, result.
    // Every callback is dropped once the state is gone.
    void installCallbacks(const std::string& progress, const std::string& failure, std::function<void()> result,
                          bool showRefusal = false);
    void loginResult(const std::string& userName);
    void registerResult(const std::string& userName);
    void bindResult();
    void checkResult(const std::string& account);
    void resetResult();

    TLoginManager& service_;
    TUserPreference* preferences_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

    std::string FLocalUserName;
    int FDownCount = 0;
    std::string FPhoneNumber;
    std::string FValidateCode;
    bool FRegisterFromParent = false;
    bool FIsLogOutFromParent = false;
    bool FIsFindPWDFromParent = false;
    std::string FVerifyUserName;

    LoginBoard board_ = LoginBoard::User;
    LoginTitle title_ = LoginTitle::ULLogo;
    std::array<std::string, kLoginBoxCount> boxes_;
    std::array<bool, kLoginBoxCount> masked_{};
    LoginBox focusRequest_ = LoginBox::None;
    CodeLink downCount_;
    CodeLink findPWDDownCount_;
    bool countdownRunning_ = false;
    FindWayOverlay overlay_;
    TipState tip_;
};

}  // namespace client
