#include "platform/gui/UserFolders.h"

#include <QStandardPaths>

namespace platform::gui {

namespace {

std::string location(QStandardPaths::StandardLocation which)
{
    return QStandardPaths::writableLocation(which).toStdString();
}

}  // namespace

UserFolders standardUserFolders()
{
    UserFolders folders;
    folders.home = location(QStandardPaths::HomeLocation);
    folders.documents = location(QStandardPaths::DocumentsLocation);
    folders.desktop = location(QStandardPaths::DesktopLocation);
    folders.applications = location(QStandardPaths::ApplicationsLocation);
    folders.config = location(QStandardPaths::GenericConfigLocation);
    return folders;
}

}  // namespace platform::gui
