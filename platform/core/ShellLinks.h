#pragma once
// Shortcuts to programs, written as freedesktop desktop entries (".desktop" files): on the desktop
// (the XDG desktop folder) and in the applications menu ($XDG_DATA_HOME/applications, where a
// subfolder groups a product's entries).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct ShellLink {
    std::string name;           // shown under the icon
    std::string description;    // the tooltip
    std::string target;         // absolute path of the program
    std::string workingFolder;  // the folder the program starts in
    std::string icon;           // path of the picture shown, or empty
    std::vector<std::string> categories;  // menu categories ("Education", ...)
};

// The text of a desktop entry for link.
std::string desktopEntryText(const ShellLink& link);

// Writes link to file (its folder made when missing), replacing what was there. A link on the desktop
// is made executable, as desktops ask of launchers they are to run. Throws std::system_error.
void writeShellLink(const std::string& file, const ShellLink& link, bool executable);

// The link that file holds, read as a desktop reads it: the target is the program of its Exec line.
// Nothing when the file cannot be read, is larger than 64 KiB or holds no application entry.
std::optional<ShellLink> readShellLink(const std::string& file);

// One argument of an Exec line: quoted when it holds a reserved character, with '"', '`', '$' and '\'
// escaped inside the quotes and '%' doubled; the string escapes of the value are not yet applied.
std::string desktopExecArgument(std::string_view argument);
// A string value of a desktop entry: backslash, line feed, carriage return and tab escaped.
std::string desktopStringValue(std::string_view value);

}  // namespace platform
