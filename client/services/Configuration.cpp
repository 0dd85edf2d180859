/*
 * Holds the run's two server base addresses and builds every page address from them on each call.
 * The bases start as the compiled-in defaults, and ApplyServerSettings may replace them from the
 * environment and the command line. ReadServerSettings passes each candidate through
 * normalisedBase and collects every refusal as a text; for each server the last accepted value
 * wins. The clear-text check reduces a base to its lower-case host and flags plain http to any
 * host that is not a loopback address.
 */
#include "client/services/Configuration.h"

#include <algorithm>
#include <cstdlib>

namespace client {
namespace {

struct ServerBases {
    std::string course = DefaultCourseServer;
    std::string messaging = DefaultMessagingServer;
};

ServerBases& bases()
{
    // The pair lives in a function-local static, made on the first call, and every accessor and
    // setter goes through it.
    static ServerBases servers;
    return servers;
}

// Only the ASCII letters of text are folded, so prefix must already be in lower case.
bool startsWithNoCase(const std::string& text, const std::string& prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i])
            return false;
    }
    return true;
}

// The base address in its stored form, or nothing when the text is not one.
std::optional<std::string> normalisedBase(std::string text)
{
    while (!text.empty() && text.back() == '/')
        text.pop_back();
    std::size_t hostAt = 0;
    if (startsWithNoCase(text, "http://"))
        hostAt = 7;
    else if (startsWithNoCase(text, "https://"))
        hostAt = 8;
    else
        return std::nullopt;
    if (text.size() == hostAt || text[hostAt] == '/')
        return std::nullopt;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // A blank or control byte, DEL, '?' or '#' anywhere refuses the whole address, so a base
        // never carries a query or a fragment.
        if (byte <= 0x20 || byte == 0x7F || c == '?' || c == '#')
            return std::nullopt;
    }
    return text;
}

// The host of a base address: no user part, no port, IPv6 without its brackets, in lower case.
std::string hostOf(const std::string& base)
{
    const std::size_t schemeEnd = base.find("://");
    if (schemeEnd == std::string::npos)
        return {};
    std::string authority = base.substr(schemeEnd + 3, base.find('/', schemeEnd + 3) - (schemeEnd + 3));
    if (const std::size_t at = authority.rfind('@'); at != std::string::npos)
        authority.erase(0, at + 1);
    std::string host;
    if (authority.starts_with('[')) {
        const std::size_t close = authority.find(']');
        host = authority.substr(1, close == std::string::npos ? std::string::npos : close - 1);
    } else {
        host = authority.substr(0, authority.find(':'));
    }
    for (char& c : host) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return host;
}

bool isLoopbackHost(const std::string& host)
{
    if (host == "localhost" || host == "::1")
        return true;
    // 127.0.0.0/8 written as a dotted quad.
    if (!host.starts_with("127."))
        return false;
    int parts = 0;
    std::size_t at = 0;
    while (at <= host.size()) {
        const std::size_t end = std::min(host.find('.', at), host.size());
        const std::string part = host.substr(at, end - at);
        if (part.empty() || part.size() > 3 || part.find_first_not_of("0123456789") != std::string::npos ||
            std::stoi(part) > 255)
            return false;
        ++parts;
        at = end + 1;
    }
    return parts == 4;
}

}  // namespace

bool IsClearTextBase(const std::string& base)
{
    return startsWithNoCase(base, "http://") && !isLoopbackHost(hostOf(base));
}

std::optional<std::string> ClearTextWarning()
{
    // The course server is checked first, and only the first base that matches produces a warning.
    for (const std::string* base : {&CourseServerBase(), &MessagingServerBase()}) {
        if (IsClearTextBase(*base))
            return "warning: " + *base + " is reached over plain http: user names and passwords travel in clear text";
    }
    return std::nullopt;
}

const std::string& CourseServerBase()
{
    return bases().course;
}

const std::string& MessagingServerBase()
{
    return bases().messaging;
}

void SetServerBases(std::string courseServer, std::string messagingServer)
{
    bases().course = std::move(courseServer);
    bases().messaging = std::move(messagingServer);
}

// Each page address is built from the base in force at the moment of the call, so it follows any
// later SetServerBases.
std::string ResourceVersionPage() { return CourseServerBase() + "/newrowanphp/cask/tallowcove/gethmver.php"; }
std::string ClassListPage() { return CourseServerBase() + "/newrowanphp/cask/tallowcove/getkechengt.php"; }
std::string ChapterListPage() { return CourseServerBase() + "/newrowanphp/cask/tallowcove/getzhangjiet_pc.php"; }
std::string UserLoginPage() { return CourseServerBase() + "/newrowanphp/cask/zuoye/sjdengluyz_bd.php"; }
std::string SendCodePage() { return MessagingServerBase() + "/duanxintz/classSendCode.php"; }
std::string RegisterPage() { return CourseServerBase() + "/newrowanphp/cask/tallowcove/yonghuzhuce.php"; }
std::string BindPhonePage() { return CourseServerBase() + "/newrowanphp/cask/tallowcove/sjbangding.php"; }
std::string ResetPasswordPage() { return CourseServerBase() + "/newrowanphp/cask/zuoye/sjzhuce.php"; }
std::string CheckUserNamePage() { return CourseServerBase() + "/newrowanphp/cask/zuoye/wangjimm.php"; }
std::string OfficialQRImageUrl() { return MessagingServerBase() + "/image/qrcode/fw.jpg"; }

ServerSettings ReadServerSettings(const std::vector<std::string>& arguments,
                                  const std::function<std::optional<std::string>(const std::string& name)>& environment)
{
    ServerSettings settings;
    // A refused value leaves the earlier accepted one in place. Its error text names where it came
    // from: the variable or the option.
    auto take = [&settings](const std::string& origin, const std::string& value, bool course, bool messaging) {
        const std::optional<std::string> base = normalisedBase(value);
        if (!base) {
            settings.errors.push_back(origin + ": not a server address: " + value);
            return;
        }
        if (course)
            settings.courseServer = *base;
        if (messaging)
            settings.messagingServer = *base;
    };
    struct Setting {
        const char* variable;
        const char* option;
        bool course;
        bool messaging;
    };
    // Both-server settings first, so that a setting of one server wins over them.
    static const Setting kSettings[] = {
        {"AMBER_SERVER", "--server", true, true},
        {"AMBER_COURSE_SERVER", "--course-server", true, false},
        {"AMBER_MESSAGE_SERVER", "--message-server", false, true},
    };
    // An empty environment function means only the arguments are read.
    if (environment) {
        for (const Setting& setting : kSettings) {
            if (const std::optional<std::string> value = environment(setting.variable))
                take(setting.variable, *value, setting.course, setting.messaging);
        }
    }
    // Each option is scanned over all arguments in kSettings order, and a later value overwrites
    // an earlier one. The order of options on the line therefore does not decide: "--course-server
    // A --server B" still ends with course A, because --course-server is scanned after --server.
    // Repeats of one option keep the last value.
    for (const Setting& setting : kSettings) {
        const std::string option = setting.option;
        for (std::size_t i = 0; i < arguments.size(); ++i) {
            const std::string& argument = arguments[i];
            if (argument == option) {
                // The "--name URL" form consumes the next argument for this option's scan; a
                // trailing option with nothing after it is reported as an error.
                if (i + 1 < arguments.size())
                    take(option, arguments[++i], setting.course, setting.messaging);
                else
                    settings.errors.push_back(option + ": the address is missing");
            } else if (argument.starts_with(option + "=")) {
                take(option, argument.substr(option.size() + 1), setting.course, setting.messaging);
            }
        }
    }
    return settings;
}

std::vector<std::string> ApplyServerSettings(int argc, const char* const* argv)
{
    std::vector<std::string> arguments;
    // argv[0] is skipped and null entries are dropped.
    for (int i = 1; i < argc && argv != nullptr; ++i) {
        if (argv[i] != nullptr)
            arguments.emplace_back(argv[i]);
    }
    ServerSettings settings = ReadServerSettings(arguments, [](const std::string& name) -> std::optional<std::string> {
        const char* value = std::getenv(name.c_str());
        // An empty variable counts as unset and is not reported as a bad address.
        if (value == nullptr || *value == '\0')
            return std::nullopt;
        return std::string(value);
    });
    // A server the settings do not name keeps the base currently in force, which is not
    // necessarily the default.
    SetServerBases(settings.courseServer.value_or(CourseServerBase()),
                   settings.messagingServer.value_or(MessagingServerBase()));
    return settings.errors;
}

}  // namespace client
