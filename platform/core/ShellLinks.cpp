#include "platform/core/ShellLinks.h"

#include "platform/core/ReplaceFile.h"

namespace platform {

std::string desktopExecArgument(std::string_view argument)
{
    constexpr std::string_view kReserved = " \t\n\"'\\><~|&;$*?#()`";
    const bool quote = argument.empty() || argument.find_first_of(kReserved) != std::string_view::npos;
    std::string out;
    if (quote)
        out += '"';
    for (char c : argument) {
        if (quote && (c == '"' || c == '`' || c == '$' || c == '\\'))
            out += '\\';
        if (c == '%')
            out += '%';
        out += c;
    }
    if (quote)
        out += '"';
    return out;
}

std::string desktopStringValue(std::string_view value)
{
    std::string out;
    out.reserve(value.size());
    for (char c : value) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default: out += c;
        }
    }
    return out;
}

std::string desktopEntryText(const ShellLink& link)
{
    std::string text = "[Desktop Entry]\n"
                       "Type=Application\n"
                       "Version=1.0\n";
    text += "Name=" + desktopStringValue(link.name) + "\n";
    if (!link.description.empty())
        text += "Comment=" + desktopStringValue(link.description) + "\n";
    text += "Exec=" + desktopStringValue(desktopExecArgument(link.target)) + "\n";
    text += "TryExec=" + desktopStringValue(link.target) + "\n";
    if (!link.workingFolder.empty())
        text += "Path=" + desktopStringValue(link.workingFolder) + "\n";
    if (!link.icon.empty())
        text += "Icon=" + desktopStringValue(link.icon) + "\n";
    text += "Terminal=false\n";
    if (!link.categories.empty()) {
        text += "Categories=";
        for (const std::string& category : link.categories)
            text += desktopStringValue(category) + ";";
        text += "\n";
    }
    return text;
}

void writeShellLink(const std::string& file, const ShellLink& link, bool executable)
{
    replaceFile(file, desktopEntryText(link), executable ? 0755 : 0644);
}

}  // namespace platform
