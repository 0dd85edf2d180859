#include "client/app/ClientProgram.h"

#include <QApplication>
#include <QFile>
#include <QThread>

#include <cstdio>

#include "client/accounts/TLoginManager.h"
#include "client/app/TForm1.h"
#include "client/services/Configuration.h"
#include "client/services/TBasicDB.h"
#include "client/services/TBitmapManager.h"
#include "client/services/TChapterDBHelper.h"
#include "client/services/TLogger.h"
#include "client/services/TUserPreference.h"
#include "client/shell/SharedTipFrame.h"
#include "client/shell/TTipFrame.h"
#include "platform/core/MessageHook.h"
#include "platform/core/ProgramFolder.h"
#include "platform/core/Stream.h"
#include "platform/core/WorkerHost.h"
#include "platform/gui/InterfaceLanguage.h"
#include "platform/gui/MainThread.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/StyleBook.h"

namespace client {

std::string ProgramAssetFolder()
{
    const std::string beside = platform::programFolder() + "assets/";
    if (QFile::exists(QString::fromStdString(beside + "style.qss")))
        return beside;
    return ":/assets/";
}

bool InstallProgramStyleBook(const std::string& assetFolder)
{
    QFile file(QString::fromStdString(assetFolder + "style.qss"));
    constexpr qint64 kMaxSheet = qint64{4} << 20;
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxSheet)
        return false;
    const QByteArray sheet = file.read(kMaxSheet);
    platform::gui::StyleBook::install(
        std::make_shared<platform::gui::StyleBook>(sheet.toStdString(), assetFolder));
    return true;
}

ClientProgram::ClientProgram(MainWindowScreens screens)
{
    // The services in their start-up order; each is released in the reverse order at the end.
    TLogger::GetInstance();
    TBitmapManager::GetInstance();
    LoginManager();
    platform::gui::shutDownWorkersOnQuit(platform::WorkerHost::instance());

    window_ = std::make_unique<TForm1>(std::move(screens));
    tipFrame_ = std::make_unique<TTipFrame>();
    SetSharedTipFrame(tipFrame_.get());
}

ClientProgram::~ClientProgram()
{
    // Nothing may report to a screen or a service that is going: the workers end first (already done
    // when the event loop quit normally).
    platform::WorkerHost::instance().shutdown();
    SetSharedTipFrame(nullptr);
    // A panel placed in a screen is deleted with it: take it back first.
    if (tipFrame_)
        tipFrame_->placeIn(nullptr);
    window_.reset();
    tipFrame_.reset();
    TUserPreference::ReleaseInstance();
    TChapterDBHelper::ReleaseInstance();
    TBasicDB::ReleaseInstance();
    TBitmapManager::ReleaseInstance();
    TLogger::ReleaseInstance();
}

void PrepareApplication(QApplication& app)
{
    if (!platform::gui::installInterfaceLanguage(app))
        std::fprintf(stderr, "Qt's Chinese translation not found; Qt's own texts stay in English\n");
    // Without the box the screens' notices ("网络连接异常，请检查网络状态" and the like) would reach only
    // the standard error.
    const platform::gui::DispatchTarget target = platform::gui::dispatchTargetOf(&app);
    platform::setMessageHandler([&app, target](const std::string& text) {
        const auto show = [text] { platform::gui::execMessageBox(QMessageBox::NoIcon, kMainCaption, text, QMessageBox::Ok); };
        if (QThread::currentThread() == app.thread())
            show();
        else
            platform::gui::postToMainThread(target, "message box", show);
    });
}

int RunClient(int argc, char** argv)
{
    // A file-size limit (ulimit -f) fails the write that passes it with EFBIG, which the download reports
    // as a disk failure, rather than killing the client half-way through a file.
    platform::ignoreFileSizeSignal();
    QApplication app(argc, argv);
    const auto errors = ApplyServerSettings(argc, argv);
    if (!errors.empty()) {
        for (const auto& error : errors)
            std::fprintf(stderr, "%s\n", error.c_str());
        std::fprintf(stderr, "usage: %s [--server URL] [--course-server URL] [--message-server URL]\n", argv[0]);
        return 2;
    }
    if (const auto warning = ClearTextWarning())
        std::fprintf(stderr, "%s\n", warning->c_str());
    if (!InstallProgramStyleBook(ProgramAssetFolder()))
        std::fprintf(stderr, "style sheet not found; running with plain looks\n");

    PrepareApplication(app);
    ClientProgram program;
    program.window().showMaximized();
    const int result = app.exec();
    platform::setMessageHandler({});
    return result;
}

}  // namespace client
