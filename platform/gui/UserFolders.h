#pragma once
// The user's own folders, as the desktop session names them (XDG user folders). Plain values, so that
// code and tests can place them anywhere; standardUserFolders() reads the session's.

#include <string>

namespace platform::gui {

struct UserFolders {
    std::string home;
    std::string documents;     // XDG documents folder
    std::string desktop;       // XDG desktop folder
    std::string applications;  // $XDG_DATA_HOME/applications, the applications menu
    std::string config;        // $XDG_CONFIG_HOME
};

// The folders of the current user (each without a trailing "/"; empty when unknown).
UserFolders standardUserFolders();

}  // namespace platform::gui
