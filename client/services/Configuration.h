#pragma once
// Module Configuration: the server pages, the data folder's file names, the input patterns, the root
// folder id, and the login and navigation state of the run. The server base addresses are compiled in
// and may be replaced at start-up (ApplyServerSettings), so the client can run against a local server.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace client {

// ---- Servers

// The account pages carry the password in their query, so the servers are reached over TLS.
inline const std::string DefaultCourseServer = "https://course.tallowcove.com";
inline const std::string DefaultMessagingServer = "https://msg.tallowcove.com";

// Base addresses in force ("https://host[:port]", without a trailing "/"). Set before any request starts.
const std::string& CourseServerBase();
const std::string& MessagingServerBase();
void SetServerBases(std::string courseServer, std::string messagingServer);

// Full page addresses: the server's base address followed by the page's path.
std::string ResourceVersionPage();
std::string ClassListPage();
std::string ChapterListPage();
std::string UserLoginPage();
std::string SendCodePage();
std::string RegisterPage();
std::string BindPhonePage();
std::string ResetPasswordPage();
std::string CheckUserNamePage();
std::string OfficialQRImageUrl();

struct ServerSettings {
    std::optional<std::string> courseServer;
    std::optional<std::string> messagingServer;
    std::vector<std::string> errors;  // one text per value that was refused
};

// Reads the base addresses a run asks for. Environment: AMBER_SERVER (both servers), AMBER_COURSE_SERVER,
// AMBER_MESSAGE_SERVER. Arguments, which win over the environment: --server, --course-server and
// --message-server, each as "--name=URL" or "--name URL"; other arguments are left alone. An address
// must be http:// or https:// with a host; a trailing "/" is dropped.
ServerSettings ReadServerSettings(const std::vector<std::string>& arguments,
                                  const std::function<std::optional<std::string>(const std::string& name)>& environment);

// Reads the settings from the process's environment and arguments and puts them in force; returns the
// errors.
std::vector<std::string> ApplyServerSettings(int argc, const char* const* argv);

// True for an http:// base whose host is not a loopback address (localhost, 127.0.0.0/8, ::1).
bool IsClearTextBase(const std::string& base);
// One warning for the bases in force when either of them sends credentials in clear text.
std::optional<std::string> ClearTextWarning();

// ---- Constants

// Value of the query parameter lb of the resource version page.
inline const std::string ResourceListKind = "7";
// Below AppBasePath.
inline const std::string DataFolder = "studentbook/";
inline const std::string LocalIconFile = "studentbook/localIcon.txt";
inline const std::string ChapterDBFile = "studentbook/tallowcove.db";
inline const std::string PreferenceFile = "studentbook/preference.pre";
// Folder id of the top of the class tree.
inline const std::string RootFolderID = "3";

// Whole-input patterns of the account screens (IsFullRegexMatch). A mobile number has exactly 11 digits.
inline const std::string PhoneRegex = "1[3-8]\\d{9}";
inline const std::string PasswordRegex = "[0-9a-zA-Z]{6,18}";
inline const std::string UserNameRegex = "[a-zA-Z]{1}[0-9a-zA-Z]{5,11}";

// ---- Login and navigation state (main thread only; workers get copies when they are made)

constexpr std::uint8_t lsNotLoggedIn = 0;
constexpr std::uint8_t lsLoggedIn = 1;
constexpr std::uint8_t lsOffline = 2;

// The program folder with a trailing "/"; every data path is built on it.
inline std::string AppBasePath;
inline std::uint8_t LoginState = lsNotLoggedIn;
inline std::string CurUserID;
inline std::string CurDisplayName;
inline std::string CurRoleID;
inline std::string CurParentID;
inline std::string CurClassID;
inline std::string CurChapterID;
inline std::int32_t CurSeriesID = 0;

}  // namespace client
