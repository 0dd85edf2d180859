#include "client/app/ClientProgram.h"

#include "client/accounts/TLoginFrame.h"
#include "client/accounts/TLoginManager.h"
#include "client/accounts/TUserBindFrame.h"
#include "client/app/TForm1.h"
#include "client/browser/TClassListFrame.h"
#include "client/services/DataPaths.h"
#include "client/services/TUserPreference.h"
#include "client/study/ChapterListDashboard.h"

namespace client {

MainWindowScreens ProgramScreens()
{
    MainWindowScreens screens;
    // The frames are children of the window's layers, so the window outlives every hook they call.
    screens.makeClassList = [](QWidget* layer, TForm1& window) -> std::unique_ptr<ClassListScreen> {
        auto* frame = new TClassListFrame(layer);
        frame->Hooks.OpenLoginFrame = [&window] { window.OpenLoginFrame(); };
        frame->Hooks.UserRegister = [&window] { window.UserRegister(); };
        frame->Hooks.LogOut = [&window] { window.LogOut(); };
        frame->Hooks.OpenBindFrame = [&window] { window.OpenBindFrame(); };
        frame->DashboardFactory = study::MakeChapterDashboard;
        return std::make_unique<ClassListScreenOf<TClassListFrame>>(frame);
    };
    screens.makeLogin = [](QWidget* layer, TForm1&) -> std::unique_ptr<LoginScreen> {
        auto* frame = new TLoginFrame(layer, LoginManager(), TUserPreference::GetInstance(PreferencePath()));
        return std::make_unique<LoginScreenOf<TLoginFrame>>(frame);
    };
    screens.makeBindPanel = [](QWidget* layer, TForm1& window) -> std::unique_ptr<BindPanel> {
        auto* frame = new TUserBindFrame(layer);
        frame->OnUserBind = [&window] { window.UserBind(); };
        return std::make_unique<BindPanelOf<TUserBindFrame>>(frame);
    };
    return screens;
}

}  // namespace client
