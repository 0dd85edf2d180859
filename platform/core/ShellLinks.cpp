#include "platform/core/ShellLinks.h"

#include <algorithm>
#include <fstream>

#include "platform/core/ReplaceFile.h"

namespace platform {

namespace {

constexpr std::size_t kMaxLinkBytes = 64 * 1024;

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

std::string unescapedStringValue(std::string_view value)
{
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\' || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        const char c = value[++i];
        out += c == 's' ? ' ' : c == 'n' ? '\n' : c == 't' ? '\t' : c == 'r' ? '\r' : c;
    }
    return out;
}

// The program of an Exec value: its first argument, quoted or not, with "%%" read as "%". Empty when
// a quote is left open.
std::string execProgram(std::string_view exec)
{
    const bool quoted = !exec.empty() && exec.front() == '"';
    std::string program;
    for (std::size_t i = quoted ? 1 : 0; i < exec.size(); ++i) {
        char c = exec[i];
        if (quoted && c == '"')
            return program;
        if (!quoted && c == ' ')
            break;
        if (quoted && c == '\\' && i + 1 < exec.size())
            c = exec[++i];
        else if (c == '%' && i + 1 < exec.size() && exec[i + 1] == '%')
            ++i;
        program += c;
    }
    return quoted ? std::string() : program;
}

}  // namespace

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

std::optional<ShellLink> readShellLink(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::string text(kMaxLinkBytes + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    if (in.bad() || static_cast<std::size_t>(in.gcount()) > kMaxLinkBytes)
        return std::nullopt;
    text.resize(static_cast<std::size_t>(in.gcount()));

    ShellLink link;
    std::string exec;
    bool inEntry = false;
    bool application = false;
    std::string_view rest = text;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        if (trimmed(line).empty() || trimmed(line).front() == '#')
            continue;
        if (trimmed(line).front() == '[') {
            inEntry = trimmed(line) == "[Desktop Entry]";
            continue;
        }
        const std::size_t equals = line.find('=');
        if (!inEntry || equals == std::string_view::npos)
            continue;
        const std::string_view key = trimmed(line.substr(0, equals));
        // Blanks after "=" are no part of the value; those at its end are.
        std::string_view raw = line.substr(equals + 1);
        while (!raw.empty() && (raw.front() == ' ' || raw.front() == '\t'))
            raw.remove_prefix(1);
        const std::string value = unescapedStringValue(raw);
        if (key == "Type")
            application = value == "Application";
        else if (key == "Name")
            link.name = value;
        else if (key == "Comment")
            link.description = value;
        else if (key == "Exec")
            exec = value;
        else if (key == "Path")
            link.workingFolder = value;
        else if (key == "Icon")
            link.icon = value;
        else if (key == "Categories") {
            link.categories.clear();
            std::size_t start = 0;
            while (start < value.size()) {
                const std::size_t semicolon = std::min(value.find(';', start), value.size());
                if (semicolon > start)
                    link.categories.push_back(value.substr(start, semicolon - start));
                start = semicolon + 1;
            }
        }
    }
    link.target = execProgram(exec);
    if (!application || link.target.empty())
        return std::nullopt;
    return link;
}

void writeShellLink(const std::string& file, const ShellLink& link, bool executable)
{
    replaceFile(file, desktopEntryText(link), executable ? 0755 : 0644);
}

}  // namespace platform
