// client_preview OUTDIR [WIDTHxHEIGHT...]: runs the road of a new student through the real window
// offscreen, against the sample course on 127.0.0.1 in a fresh program folder: the class list and a
// folder, a chapter list with its detail box, the video and listening lessons, the practice with its
// feedback and hand panel, the study board, the account screens (login, registration, the ways of a
// password reset with the QR panel and the SMS countdown) and, after logging in without a bound phone,
// the binding suggestion panel, its QR panel and the phone binding board. It saves a picture of each
// screen into OUTDIR/WIDTHxHEIGHT/, for each window size given (800x600, 1280x800 and 1920x1080 when none
// is given; each size runs in a process of its own, as a fresh start of the program).

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/accounts/AccountWidgets.h"
#include "client/accounts/OfficialQRPanel.h"
#include "client/accounts/TLoginFrame.h"
#include "client/accounts/TUserBindFrame.h"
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

// The asset folder as a prefix ending in a slash, so names such as "style.qss" append directly;
// AMBER_ASSETS_DIR is a string literal joined to the slash at compile time.
const std::string kAssets = AMBER_ASSETS_DIR "/";

// Polls done until it returns true, letting Qt handle events for up to 20 ms and then waiting 10
// ms between polls. Returns false once more than milliseconds have passed. The deadline is checked
// only after a failed poll, so a condition that is already true returns true even with a zero
// limit. With a condition that is never true it works as a pause during which timers, animations
// and network replies still run.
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

// Returns the first descendant of root, at any depth, whose dynamic type is T, or nullptr when
// there is none. Each call searches afresh, so it finds screens created after an earlier miss.
template <typename T>
T* findScreen(const QWidget* root)
{
    for (QWidget* child : root->findChildren<QWidget*>())
        if (auto* screen = dynamic_cast<T*>(child))
            return screen;
    return nullptr;
}

// Walk keeps only the output folder and the window. Every frame is looked up again through the
// window on each use, so a helper that gives nullptr before a screen exists works once the screen
// appears. Any failed step throws, which ends run at that point; walkAt reports it.
struct Walk {
    std::string out;
    client::TForm1* window = nullptr;

    // Turns a failed wait into a runtime_error naming the stage, so the first stage that does not
    // come up ends the walk.
    void step(bool ok, const char* what)
    {
        if (!ok)
            throw std::runtime_error(std::string("the walk stopped at: ") + what);
    }
    void save(const char* name)
    {
        waitFor([] { return false; }, 400);  // lets timers and animations settle
        const std::string path = out + "/" + name + ".png";
        // The path is printed and flushed at once, so each picture is listed as soon as it is
        // written.
        window->grab().save(QString::fromStdString(path));
        std::printf("%s\n", path.c_str());
        std::fflush(stdout);
    }
    // A left click at the centre of the widget, which is where QTest clicks when no position is
    // given.
    static void press(QWidget* button) { QTest::mouseClick(button, Qt::LeftButton); }
    // nullptr while the class list screen is not a ClassListScreenOf<TClassListFrame>. chapters()
    // and the helpers built on it call classes() without a check, so they need the class list in
    // place.
    client::TClassListFrame* classes() const
    {
        auto* screen = dynamic_cast<client::ClassListScreenOf<client::TClassListFrame>*>(window->classList());
        return screen ? screen->frame() : nullptr;
    }
    client::TChapterFrame* chapters() const { return classes()->ChapterFrame(); }
    // The dashboard is found among the descendants of the dashboard layer and not kept, so each
    // call sees the one currently shown.
    client::study::TChapterDashboardFrame* dashboard() const
    {
        return findScreen<client::study::TChapterDashboardFrame>(chapters()->dashboardLayer());
    }
    // Presses the tile of the class (or folder) id once it is on show.
    void pressClassTile(const std::string& id)
    {
        // When several visible tiles carry the id, the last one found is pressed. The wait gives
        // up after the default 30 seconds.
        client::TSingleClassLesson* tile = nullptr;
        step(waitFor([&] {
                 for (auto* candidate : classes()->Tiles())
                     if (candidate->isVisible() && candidate->ClassData() && candidate->ClassData()->ClassId == id)
                         tile = candidate;
                 return tile != nullptr;
             }),
             "the class list");
        press(tile);
    }
    void openFolder(const std::string& id)
    {
        pressClassTile(id);
        step(waitFor([&] {
                 // The folder counts as open once the back arrow shows and the first tile belongs
                 // to it, that is, its ParentId is the folder id. This relies on the list holding
                 // at least one tile.
                 const client::TSingleClassLesson* first = classes()->Tiles().front();
                 return classes()->folderBackArrow()->isVisible() && first->isVisible() && first->ClassData() &&
                        first->ClassData()->ParentId == id;
             }),
             "the folder");
    }
    void openClass(const std::string& id)
    {
        pressClassTile(id);
        // The chapter list is ready when its layer shows, its loading indicator has stopped and at
        // least one chapter tile is shown.
        step(waitFor([&] {
                 return chapters() && classes()->chapterLayer()->isVisible() && !chapters()->loading()->running() &&
                        chapters()->ShownCount() > 0;
             }),
             "the chapter list");
    }
    // Opens the chapter whose tile content equals content. When the client asks whether to
    // download, the answer is Yes; the download is awaited for up to 60 seconds and the tile is
    // pressed again. When a detail box comes up, onDetail runs first and then the play button is
    // pressed. The method ends with the dashboard on show or throws. The tile is searched without
    // waiting, so the chapter list must already be shown.
    void openChapter(const std::string& content, const std::function<void()>& onDetail = {})
    {
        client::TSingleChapter* tile = nullptr;
        for (auto* candidate : chapters()->Tiles())
            if (candidate->isVisible() && candidate->Content() == content)
                tile = candidate;
        step(tile != nullptr, "a chapter tile");
        // The download question is answered Yes in place of the dialog.
        bool asked = false;
        // The handler lasts only until openChapter returns, so questions asked later in the walk
        // are not answered here.
        const platform::gui::ScopedQuestionHandler answerYes([&asked](const std::string&, const std::string&) {
            asked = true;
            return true;
        });
        press(tile);
        // Any of three results ends this wait: a question, the dashboard at once, or the detail
        // box.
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
        if (chapters()->detailBox()->isVisible()) {
            if (onDetail)
                onDetail();
            press(chapters()->playButton());
        }
        step(chapters()->dashboardLayer()->isVisible(), "the dashboard");
    }
    // Goes back from the dashboard to the chapter list; the result of the wait is not checked. A
    // detail box left open is closed, so the next openChapter starts from the plain list.
    void leaveDashboard()
    {
        press(dashboard()->img_back);
        waitFor([&] { return !chapters()->dashboardLayer()->isVisible(); });
        if (chapters()->detailBox()->isVisible())
            press(chapters()->closeDetailButton());
    }
    // Clicks the crossing at column and row. The board geometry gives board-local coordinates and
    // mapTo turns them into window coordinates. The move and the click go to the window handle, so
    // the event reaches the board through the window the way a real mouse event does.
    template <typename Board>
    void play(Board* board, int column, int row)
    {
        const auto g = board->boardGeometry();
        const QPoint at = board->mapTo(window, QPointF(g.point(column), g.point(row))).toPoint();
        QTest::mouseMove(window->windowHandle(), at);
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, at);
    }

    // nullptr unless the login screen is a LoginScreenOf<TLoginFrame>; bindPanel below follows the
    // same pattern for the binding panel.
    client::TLoginFrame* login() const
    {
        auto* screen = dynamic_cast<client::LoginScreenOf<client::TLoginFrame>*>(window->loginScreen());
        return screen ? screen->frame() : nullptr;
    }
    client::TUserBindFrame* bindPanel() const
    {
        auto* screen = dynamic_cast<client::BindPanelOf<client::TUserBindFrame>*>(window->bindPanel());
        return screen ? screen->frame() : nullptr;
    }
    // True only when the login frame exists and the given board exists and is visible.
    bool boardShown(client::LoginBoard board) const
    {
        return login() && login()->board(board) && login()->board(board)->isVisible();
    }
    // Focuses the box, clears it and types the text one key at a time, so the box sees each
    // keystroke as it would from a keyboard.
    void type(client::LoginBox box, const char* text)
    {
        QLineEdit* edit = login()->edit(box);
        edit->setFocus();
        edit->clear();
        QTest::keyClicks(edit, QString::fromUtf8(text));
    }
    // Waits until the class list has tiles and its first tile is visible. It is used after
    // start-up, after leaving a folder and behind the binding panel.
    void openClassList()
    {
        step(waitFor([&] { return classes() && !classes()->Tiles().empty() && classes()->Tiles().front()->isVisible(); }),
             "the class tiles");
    }
    // The login screen opens from the login text on the class list and must show the User board
    // first.
    void openLogin()
    {
        press(classes()->loginText());
        step(waitFor([&] { return window->loginLayer()->isVisible() && boardShown(client::LoginBoard::User); }),
             "the login screen");
    }
    // Image2 steps back one board at a time (from registration it returns to the User board). It
    // is therefore pressed every 50 ms until the login layer is hidden, with no time limit.
    void leaveLogin()
    {
        while (window->loginLayer()->isVisible()) {
            press(login()->Image2);
            waitFor([] { return false; }, 50);
        }
    }

    // The walk itself, one picture per stage, named in order from 01 to 18. Each stage starts from
    // where the stage before it left the window.
    void run()
    {
        window->show();
        // The first picture is taken as soon as the window is exposed, before start-up has
        // finished.
        step(QTest::qWaitForWindowExposed(window), "showing the window");
        save("01-start-up");
        step(waitFor([&] { return window->classListLayer()->isVisible(); }, 60000), "the start-up");
        openClassList();
        save("02-class-list");

        openFolder("10");
        save("03-folder");
        // After the back arrow, the top level of the list must show again before a class is
        // opened.
        press(classes()->folderBackArrow());
        openClassList();

        openClass("20");
        save("04-chapter-list");

        openChapter("认识棋盘", [&] { save("05-chapter-detail"); });
        // The video lesson counts as running once its player reports Playing. The extra 1.5
        // seconds let frames show before the picture.
        step(waitFor([&] { return dashboard()->videoFrame() && dashboard()->videoFrame()->AVPlayer1().Playing(); }),
             "the video lesson");
        waitFor([] { return false; }, 1500);
        save("06-dashboard-video");
        leaveDashboard();

        openChapter("吃子方法");
        step(waitFor([&] { return dashboard()->listeningFrame() && dashboard()->listeningFrame()->board(); }),
             "the listening lesson");
        // The listening lesson may start paused; in that case its play image is shown and is
        // pressed.
        if (dashboard()->img_play->isVisible())
            press(dashboard()->img_play);
        waitFor([] { return false; }, 2500);
        save("07-listening-lesson");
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
        // The counter reads problem number over count, so "2/4" confirms that the second problem
        // is shown.
        step(waitFor([&] { return practice->counterText() == "2/4"; }), "the second problem");
        play(practice->board(), 6, 18);
        // Between the two moves there is a wait of up to five seconds for a stone of value 2 at
        // (4, 17). Its result is not checked, and the next move is played either way.
        waitFor([&] { return practice->board()->selfBoard->stoneAt(4, 17) == 2; }, 5000);
        play(practice->board(), 4, 18);
        step(waitFor([&] { return practice->feedbackShown(); }), "the feedback");
        waitFor([] { return false; }, 400);
        save("08-practice-feedback");

        // The answer button is pressed only after the feedback has gone, or after five seconds.
        waitFor([&] { return !practice->feedbackShown(); }, 5000);
        press(practice->Image5);  // the answer: the solution replays beside its hand panel
        step(waitFor([&] { return practice->lyt_handBoard->isVisible(); }), "the hand panel");
        waitFor([] { return false; }, 700);
        save("09-practice-hand-panel");
        // Closes the hand panel before the study board is opened.
        press(practice->img_closeHandBoard);

        press(practice->Image7);
        step(waitFor([&] { return practice->studyFrame() && practice->studyFrame()->board() &&
                                  practice->studyFrame()->board()->isVisible(); }),
             "the study board");
        play(practice->studyFrame()->board(), 8, 14);
        save("10-study-board");
        // Image4 closes the study board and Image6 leaves the practice and the dashboard. The back
        // arrow then leaves the chapter list, so the login starts from the class list.
        press(practice->studyFrame()->Image4);
        press(practice->Image6);
        waitFor([&] { return !chapters()->dashboardLayer()->isVisible(); });
        press(chapters()->backArrow());
        waitFor([&] { return !classes()->chapterLayer()->isVisible(); });

        openLogin();
        save("11-login");
        press(login()->txt_register);
        step(waitFor([&] { return boardShown(client::LoginBoard::Register); }), "the registration board");
        save("12-registration");
        press(login()->Image2);
        step(waitFor([&] { return boardShown(client::LoginBoard::User); }), "back to the login board");

        // A password reset: the account, the choice of way, the QR panel, the phone way with its code.
        press(login()->txt_findPWD);
        step(waitFor([&] { return boardShown(client::LoginBoard::FindPWDPrepare); }), "reset step 1");
        type(client::LoginBox::findPWDUser, "student1");
        press(login()->img_validateUserSure);
        step(waitFor([&] { return login()->lyt_validateBoard->isVisible(); }), "the ways of proving the account");
        save("13-reset-ways");
        press(login()->ubtn_weChat);
        step(waitFor([&] { return login()->lyt_qr->isVisible() && !login()->lyt_qr->picture()->picture().isNull(); }),
             "the QR panel");
        save("14-reset-qr");
        press(login()->lyt_qr->rechooseLink());
        step(waitFor([&] { return login()->lyt_validateBoard->isVisible(); }), "back to the ways");
        press(login()->ubtn_phone);
        step(waitFor([&] { return boardShown(client::LoginBoard::FindPWDFirst); }), "reset step 2");
        press(login()->txt_findPWDDownCount);
        // Pressing the countdown text starts the code countdown; text beginning with "59" within
        // three seconds shows that it runs.
        step(waitFor([&] { return login()->txt_findPWDDownCount->text().startsWith("59"); }, 3000), "the countdown");
        save("15-reset-code");
        // Closes the login layer, so the second login starts from the class list.
        leaveLogin();

        // A student without a bound phone logs in: the binding suggestion panel comes up.
        openLogin();
        type(client::LoginBox::phoneNo, "newuser1");
        type(client::LoginBox::loginPwd, "abcdef");
        press(login()->img_userLoginBtn);
        // The wait lasts until the panel's pop-up movement has ended, that is, until isPoppingUp
        // is false.
        step(waitFor([&] { return window->bindLayer()->isVisible() && bindPanel() && !bindPanel()->isPoppingUp(); }),
             "the binding suggestion panel");
        // The class list behind the panel must be loaded too before the picture is taken.
        openClassList();
        waitFor([] { return false; }, 500);
        save("16-bind-panel");
        // The panel's click handlers are called directly rather than through a mouse press.
        bindPanel()->img_weChatBindClick();
        step(waitFor([&] { return bindPanel()->lyt_qr->isVisible() && !bindPanel()->isPoppingUp() &&
                                  !bindPanel()->lyt_qr->picture()->picture().isNull(); }),
             "the binding QR panel");
        save("17-bind-qr");
        bindPanel()->img_closeQRClick();
        bindPanel()->img_phoneBindClick();
        // Choosing the phone way leaves the panel for the login layer, on its BindPhone board.
        step(waitFor([&] { return window->loginLayer()->isVisible() && boardShown(client::LoginBoard::BindPhone); }),
             "the phone binding board");
        type(client::LoginBox::registerPhone, "13900139000");
        press(login()->txt_downCount);
        step(waitFor([&] { return login()->txt_downCount->text().startsWith("59"); }, 3000), "the binding countdown");
        save("18-bind-phone");
    }
};

// "WIDTHxHEIGHT" as a size; an empty size when the text is none.
QSize sizeOf(const QString& text)
{
    // Two to five digits on each side and a lower-case x only. "1280x800" gives 1280 by 800, while
    // "1280X800", "8x600" or "1280x800 " give an invalid QSize, which main rejects.
    const QRegularExpressionMatch match = QRegularExpression("^(\\d{2,5})x(\\d{2,5})$").match(text);
    return match.hasMatch() ? QSize(match.captured(1).toInt(), match.captured(2).toInt()) : QSize();
}

// Runs one walk at size and saves into out; returns 0 on success and 1 when a step threw. The
// program folder is a temporary folder that is removed when folder goes out of scope at return.
int walkAt(const std::string& out, QSize size)
{
    QTemporaryDir folder;
    const std::string base = folder.path().toStdString() + "/";
    // Of the assets, only weiqi/board1.png is copied into the program folder.
    std::filesystem::create_directories(base + "weiqi");
    std::filesystem::copy_file(kAssets + "weiqi/board1.png", base + "weiqi/board1.png");
    platform::setProgramFolder(base);
    // The style sheet from the asset folder is installed before the window is made.
    platform::gui::StyleBook::install(std::make_shared<platform::gui::StyleBook>(
        platform::gui::StyleBook::fromFile(kAssets + "style.qss", kAssets)));

    // The sample course is served by the local server, and SetServerBases points both of the
    // client's server bases at it before any screen exists.
    server::SampleCourse course(kAssets + "sample");
    server::HttpServer server;
    course.install(server);
    server.start();
    client::SetServerBases(server.baseUrl(), server.baseUrl());

    // The window lives in the inner block, so it is destroyed before the services below are
    // released and before the server stops.
    int status = 0;
    {
        client::TForm1 window(client::ProgramScreens());
        // Any question the window asks is answered yes.
        window.AskQuestion = [](const std::string&) { return true; };
        window.resize(size);
        Walk walk{out, &window};
        // A failed step is printed with its size and marks the run as failed; the window and
        // services are still released as usual.
        try {
            walk.run();
        } catch (const std::exception& error) {
            std::fprintf(stderr, "%dx%d: %s\n", size.width(), size.height(), error.what());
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

}  // namespace

// Exits with 2 on bad arguments; otherwise exits with 0 when every walk succeeds and 1 when any
// walk fails.
int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: client_preview OUTDIR [WIDTHxHEIGHT...]\n");
        return 2;
    }
    // Both variables are set before QApplication is created, since Qt picks its platform plugin at
    // that point. The offscreen platform needs no display, and the dummy SDL driver needs no sound
    // device.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("SDL_AUDIODRIVER", "dummy");
    QApplication app(argc, argv);
    const std::string out = argv[1];
    std::vector<QString> sizes;
    for (int i = 2; i < argc; ++i)
        sizes.push_back(QString::fromLocal8Bit(argv[i]));
    if (sizes.empty())
        sizes = {"800x600", "1280x800", "1920x1080"};
    // Every size is checked before any walk starts, so one bad size stops the program with nothing
    // saved.
    for (const QString& text : sizes) {
        if (!sizeOf(text).isValid()) {
            std::fprintf(stderr, "not a size: %s\n", text.toLocal8Bit().constData());
            return 2;
        }
    }
    // A single size runs in this process, and its folder OUTDIR/WIDTHxHEIGHT is made first.
    if (sizes.size() == 1) {
        const std::string folder = out + "/" + sizes.front().toStdString();
        QDir().mkpath(QString::fromStdString(folder));
        return walkAt(folder, sizeOf(sizes.front()));
    }
    // Each size from a fresh start of the program: the services and the login state are per process.
    int status = 0;
    // Otherwise this same executable runs once per size with OUTDIR and that size, so each child
    // takes the single-size branch. A child that fails, or cannot be run, makes the status 1, and
    // the remaining sizes still run.
    for (const QString& text : sizes) {
        if (QProcess::execute(QCoreApplication::applicationFilePath(), {QString::fromStdString(out), text}) != 0)
            status = 1;
    }
    return status;
}
