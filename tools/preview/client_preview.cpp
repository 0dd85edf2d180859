// client_preview OUTDIR: runs the road of a chapter through the real window offscreen, against the
// sample course on 127.0.0.1 in a fresh program folder, and saves a picture of each screen on the way.

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "client/app/ClientProgram.h"
#include "client/app/TForm1.h"
#include "client/browser/BrowserWidgets.h"
#include "client/browser/TChapterFrame.h"
#include "client/browser/TClassListFrame.h"
#include "client/browser/TSingleChapter.h"
#include "client/browser/TSingleClassLesson.h"
#include "client/services/Configuration.h"
#include "client/services/TBitmapManager.h"
#include "client/services/TChapterDBHelper.h"
#include "client/services/TUserPreference.h"
#include "client/shell/HoverImage.h"
#include "client/shell/TTipFrame.h"
#include "client/study/TChapterDashboardFrame.h"
#include "client/study/TPlayVideoFrame.h"
#include "client/study/TlylFrame.h"
#include "client/study/TtytFrame.h"
#include "client/study/TyanjiuFrame.h"
#include "platform/core/ProgramFolder.h"
#include "platform/gui/QuestionBox.h"
#include "platform/gui/StyleBook.h"
#include "tools/server/HttpServer.h"
#include "tools/server/SampleCourse.h"

namespace {

const std::string kAssets = AMBER_ASSETS_DIR "/";

bool waitFor(const std::function<bool()>& done, int milliseconds = 30000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > milliseconds)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QTest::qWait(10);
    }
    return true;
}

template <typename T>
T* findScreen(const QWidget* root)
{
    for (QWidget* child : root->findChildren<QWidget*>())
        if (auto* screen = dynamic_cast<T*>(child))
            return screen;
    return nullptr;
}

struct Walk {
    std::string out;
    client::TForm1* window = nullptr;

    void step(bool ok, const char* what)
    {
        if (!ok)
            throw std::runtime_error(std::string("the walk stopped at: ") + what);
    }
    void save(const char* name)
    {
        waitFor([] { return false; }, 300);  // lets timers and animations settle
        const std::string path = out + "/" + name + ".png";
        window->grab().save(QString::fromStdString(path));
        std::printf("%s\n", path.c_str());
        std::fflush(stdout);
    }
    static void press(QWidget* button) { QTest::mouseClick(button, Qt::LeftButton); }
    client::TClassListFrame* classes() const
    {
        auto* screen = dynamic_cast<client::ClassListScreenOf<client::TClassListFrame>*>(window->classList());
        return screen ? screen->frame() : nullptr;
    }
    client::TChapterFrame* chapters() const { return classes()->ChapterFrame(); }
    client::study::TChapterDashboardFrame* dashboard() const
    {
        return findScreen<client::study::TChapterDashboardFrame>(chapters()->dashboardLayer());
    }
    void openClass(const std::string& id)
    {
        client::TSingleClassLesson* tile = nullptr;
        step(waitFor([&] {
                 for (auto* candidate : classes()->Tiles())
                     if (candidate->isVisible() && candidate->ClassData() && candidate->ClassData()->ClassId == id)
                         tile = candidate;
                 return tile != nullptr;
             }),
             "the class list");
        press(tile);
        step(waitFor([&] {
                 return chapters() && classes()->chapterLayer()->isVisible() && !chapters()->loading()->running() &&
                        chapters()->ShownCount() > 0;
             }),
             "the chapter list");
    }
    void openChapter(const std::string& content)
    {
        client::TSingleChapter* tile = nullptr;
        for (auto* candidate : chapters()->Tiles())
            if (candidate->isVisible() && candidate->Content() == content)
                tile = candidate;
        step(tile != nullptr, "a chapter tile");
        // The download question is answered Yes in place of the dialog.
        bool asked = false;
        const platform::gui::ScopedQuestionHandler answerYes([&asked](const std::string&, const std::string&) {
            asked = true;
            return true;
        });
        press(tile);
        step(waitFor([&] {
                 return asked || chapters()->dashboardLayer()->isVisible() || chapters()->detailBox()->isVisible();
             }),
             "opening a chapter");
        if (asked) {
            step(waitFor([&] { return !chapters()->Downloading(); }, 60000), "a download");
            press(tile);
            step(waitFor([&] { return chapters()->dashboardLayer()->isVisible() || chapters()->detailBox()->isVisible(); }),
                 "opening a downloaded chapter");
        }
        if (chapters()->detailBox()->isVisible())
            press(chapters()->playButton());
        step(chapters()->dashboardLayer()->isVisible(), "the dashboard");
    }
    void leaveDashboard()
    {
        press(dashboard()->img_back);
        waitFor([&] { return !chapters()->dashboardLayer()->isVisible(); });
        if (chapters()->detailBox()->isVisible())
            press(chapters()->closeDetailButton());
    }
    template <typename Board>
    void play(Board* board, int column, int row)
    {
        const auto g = board->boardGeometry();
        const QPoint at = board->mapTo(window, QPointF(g.point(column), g.point(row))).toPoint();
        QTest::mouseMove(window->windowHandle(), at);
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, at);
    }

    void run()
    {
        window->show();
        step(QTest::qWaitForWindowExposed(window), "showing the window");
        save("01-start-up");
        step(waitFor([&] { return window->classListLayer()->isVisible(); }, 60000), "the start-up");
        step(waitFor([&] { return classes() && !classes()->Tiles().empty() && classes()->Tiles().front()->isVisible(); }),
             "the class tiles");
        save("02-class-list");

        openClass("20");
        save("03-chapter-list");

        openChapter("认识棋盘");
        step(waitFor([&] { return dashboard()->videoFrame() && dashboard()->videoFrame()->AVPlayer1().Playing(); }),
             "the video lesson");
        waitFor([] { return false; }, 1500);
        save("04-dashboard-video");
        leaveDashboard();

        openChapter("吃子方法");
        step(waitFor([&] { return dashboard()->listeningFrame() && dashboard()->listeningFrame()->board(); }),
             "the listening lesson");
        if (dashboard()->img_play->isVisible())
            press(dashboard()->img_play);
        waitFor([] { return false; }, 2500);
        save("05-listening-lesson");
        leaveDashboard();

        openChapter("基础练习");
        press(dashboard()->Button2);
        client::TlylFrame* practice = nullptr;
        step(waitFor([&] {
                 practice = findScreen<client::TlylFrame>(dashboard());
                 return practice && practice->board() && practice->board()->isVisible();
             }),
             "the practice");
        press(practice->Image3);  // the second problem, a record file with its answer tree
        step(waitFor([&] { return practice->counterText() == "2/4"; }), "the second problem");
        play(practice->board(), 6, 18);
        waitFor([&] { return practice->board()->selfBoard->stoneAt(4, 17) == 2; }, 5000);
        play(practice->board(), 4, 18);
        step(waitFor([&] { return practice->feedbackShown(); }), "the feedback");
        waitFor([] { return false; }, 400);
        save("06-practice-feedback");

        waitFor([&] { return !practice->feedbackShown(); }, 5000);
        press(practice->Image7);
        step(waitFor([&] { return practice->studyFrame() && practice->studyFrame()->board() &&
                                  practice->studyFrame()->board()->isVisible(); }),
             "the study board");
        play(practice->studyFrame()->board(), 8, 14);
        save("07-study-board");
        press(practice->studyFrame()->Image4);
        press(practice->Image6);
        waitFor([&] { return !chapters()->dashboardLayer()->isVisible(); });
        press(chapters()->backArrow());
        waitFor([&] { return !classes()->chapterLayer()->isVisible(); });

        press(classes()->loginText());
        step(waitFor([&] { return window->loginLayer()->isVisible(); }), "the login screen");
        save("08-login");
    }
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: client_preview OUTDIR\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("SDL_AUDIODRIVER", "dummy");
    QApplication app(argc, argv);
    const std::string out = argv[1];
    QDir().mkpath(QString::fromStdString(out));

    QTemporaryDir folder;
    const std::string base = folder.path().toStdString() + "/";
    std::filesystem::create_directories(base + "weiqi");
    std::filesystem::copy_file(kAssets + "weiqi/board1.png", base + "weiqi/board1.png");
    platform::setProgramFolder(base);
    platform::gui::StyleBook::install(std::make_shared<platform::gui::StyleBook>(
        platform::gui::StyleBook::fromFile(kAssets + "style.qss", kAssets)));

    server::SampleCourse course(kAssets + "sample");
    server::HttpServer server;
    course.install(server);
    server.start();
    client::SetServerBases(server.baseUrl(), server.baseUrl());

    int status = 0;
    {
        client::TForm1 window(client::ProgramScreens());
        window.AskQuestion = [](const std::string&) { return true; };
        window.resize(1280, 800);
        Walk walk{out, &window};
        try {
            walk.run();
        } catch (const std::exception& error) {
            std::fprintf(stderr, "%s\n", error.what());
            status = 1;
        }
    }
    // Released as the program releases them at quit, before the statics below them go.
    client::TUserPreference::ReleaseInstance();
    client::TChapterDBHelper::ReleaseInstance();
    client::TBitmapManager::ReleaseInstance();
    server.stop();
    return status;
}
