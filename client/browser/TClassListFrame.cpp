#include "client/browser/TClassListFrame.h"

#include <QLabel>
#include <QPainter>

#include <algorithm>

#include "client/accounts/TLoginManager.h"
#include "client/browser/BrowserWidgets.h"
#include "client/browser/TChapterFrame.h"
#include "client/browser/TSingleClassLesson.h"
#include "client/browser/TSingleThread.h"
#include "client/services/CommonUtils.h"
#include "client/services/Configuration.h"
#include "client/services/DataPaths.h"
#include "client/services/QueryValue.h"
#include "client/services/THttpThread.h"
#include "client/services/TLogger.h"
#include "client/shell/DesignLayout.h"
#include "client/shell/HoverImage.h"
#include "platform/core/MessageHook.h"
#include "platform/gui/ErrorReport.h"
#include "records/zipPackage.h"

namespace client {
namespace {

constexpr const char* kTag = "ClassListUnit";
const QColor kCoral(0xFF, 0x7F, 0x50);
const QColor kGrey(0xCC, 0xCC, 0xCC);

std::string classIconPath()
{
    return ProgramPath(LocalIconFile);
}

void log(const void* instance, const std::string& text)
{
    TLogger::GetInstance()->d(kTag, instance, text);
}

}  // namespace

TClassListFrame::TClassListFrame(QWidget* parent)
    : QWidget(parent), FBackground(browserPicture("browser/class_background.png"))
{
    FCurrentParentId = RootFolderID;
    CurParentID = RootFolderID;
    FBookLevelManager = {RootFolderID};

    lyt_classList = new QWidget(this);
    txt_classList = new QLabel(QString::fromStdString("暂未发现题材作业"), lyt_classList);
    txt_classList->setAlignment(Qt::AlignCenter);
    txt_classList->setStyleSheet("color: white; background: transparent;");
    txt_classList->setAttribute(Qt::WA_TransparentForMouseEvents);
    setFontPixelSize(*txt_classList, 30);
    txt_classList->hide();
    const QPixmap shelf = QPixmap::fromImage(browserPicture("browser/shelf.png"));
    for (int row = 0; row < ClassGrid::kRows; ++row) {
        auto* board = new QLabel(lyt_classList);
        board->setScaledContents(true);
        board->setPixmap(shelf);
        board->setAttribute(Qt::WA_TransparentForMouseEvents);
        board->hide();
        FBoardManager.push_back(board);
    }
    for (int i = 0; i < ClassGrid::kPerPage; ++i) {
        auto* tile = new TSingleClassLesson(lyt_classList);
        tile->hide();
        tile->OnSendOut = [this](TObject*, std::string& msg) { MsgFromSingleLesson(msg); };
        FClassLessonManager.push_back(tile);
    }

    img_previous = pictureButton(this, "browser/arrow_previous.png", "browser/arrow_previous_hover.png");
    img_previous->onClick = [this] { img_previousClick(); };
    img_previous->hide();
    img_next = pictureButton(this, "browser/arrow_next.png", "browser/arrow_next_hover.png");
    img_next->onClick = [this] { img_nextClick(); };
    img_next->hide();
    Image2 = pictureButton(this, "browser/back.png", "browser/back_hover.png");
    Image2->onClick = [this] { Image2Click(); };
    // A round arrow in a box that the window's shape stretches.
    Image2->setKeepShape(true);
    Image2->hide();

    lyt_loginBar = new QWidget(this);
    txt_login = new ClickText(lyt_loginBar, QString::fromStdString("亲，请登录"), kCoral);
    txt_register = new ClickText(lyt_loginBar, QString::fromStdString("免费注册"), kGrey, kCoral);
    txt_logout = new ClickText(lyt_loginBar, QString::fromStdString("退出"), kGrey);
    txt_login->onClick = [this] {
        if (auto hook = Hooks.OpenLoginFrame)
            hook();
    };
    txt_register->onClick = [this] {
        if (auto hook = Hooks.UserRegister)
            hook();
    };
    txt_logout->onClick = [this] {
        if (auto hook = Hooks.LogOut)
            hook();
    };

    lyt_chapter = new QWidget(this);
    lyt_chapter->hide();
    new ClientAlign(lyt_chapter);

    Image1 = new LoadingPanel(this, "正在加载中，请稍后...");
    ssLayout = new TipPanel(this);
}

TClassListFrame::~TClassListFrame()
{
    FGuard.revoke();
    try {
        SaveIconLines();
    } catch (const std::exception&) {
        // The lines not written are asked for again at the next load.
    }
    if (FUpdateIconThread)
        FUpdateIconThread->requestStop();
}

void TClassListFrame::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (!FBackground.isNull())
        painter.fillRect(rect(), QBrush(FBackground));
    else
        painter.fillRect(rect(), QColor(0x3B, 0x5E, 0x8C));
}

void TClassListFrame::resizeEvent(QResizeEvent*)
{
    platform::gui::runGuarded("TClassListFrame.Resize", [this] {
        const double W = width();
        const double H = height();
        const double sx = W / kDesignWidth;
        const double sy = H / kDesignHeight;
        // The side columns keep their 100 pixels; their arrows sit where the design puts them.
        img_previous->setGeometry(pixelRect(QRectF(0, 208 * sy, 100, 100 * sy)));
        img_next->setGeometry(pixelRect(QRectF(W - 100, 208 * sy, 100, 100 * sy)));
        Image2->setGeometry(pixelRect(QRectF(13, 10 * sy, 74, 75 * sy)));
        lyt_loginBar->setGeometry(pixelRect(QRectF(24 * sx + 100, 10 * sy, 200 * sx, 40 * sy)));
        lyt_loginBarResize();
        ssLayout->setGeometry(pixelRect(QRectF((W - 431) / 2, (H - 58) / 2, 431, 58)));
        Image1->setGeometry(pixelRect(QRectF(0, 136 * sy, W, 253 * sy)));
        lyt_classList->setGeometry(pixelRect(QRectF(100, 50, std::max(0.0, W - 200), std::max(0.0, H - 100))));
        txt_classList->setGeometry(lyt_classList->rect());
        lyt_classListResize();
    });
}

void TClassListFrame::lyt_loginBarResize()
{
    const double k = lyt_loginBar->width() / 200.0;
    const int h = lyt_loginBar->height();
    const int loginW = static_cast<int>(80 * k);
    const int logoutW = static_cast<int>(50 * k);
    txt_login->setGeometry(0, 0, loginW, h);
    txt_logout->setGeometry(lyt_loginBar->width() - logoutW, 0, logoutW, h);
    txt_register->setGeometry(loginW, 0, std::max(0, lyt_loginBar->width() - loginW - logoutW), h);
    for (QLabel* text : {static_cast<QLabel*>(txt_login), static_cast<QLabel*>(txt_register), static_cast<QLabel*>(txt_logout)})
        setFontPixelSize(*text, 12 * k);
}

void TClassListFrame::lyt_classListResize()
{
    const float s0 = FBoardManager.front()->height();
    const float W = static_cast<float>(lyt_classList->width());
    const float H = static_cast<float>(lyt_classList->height());
    FGrid = ClassGrid::compute(W, H, s0);
    for (QLabel* board : FBoardManager)
        board->resize(static_cast<int>(W), static_cast<int>(FGrid.shelfHeight));
    DrawLessonInContainer();
}

void TClassListFrame::AddLessonToFrame()
{
    FIsInitialized = true;
    UpdateLoginBar();
    switch (LoginState) {
    case lsOffline:
        InitIconListWithoutInternet();
        txt_classList->setVisible(FIconList.empty());
        DrawLessonInContainer();
        break;
    case lsLoggedIn: {
        const TUserInfo& info = LoginManager().UserBaseInfo();
        if (info.UserType == TUserTypeEnum::ueUserRegister && !info.HasBind) {
            if (auto hook = Hooks.OpenBindFrame)
                hook();
        }
        [[fallthrough]];
    }
    case lsNotLoggedIn:
        Image1->Start();
        RequestClassList();
        break;
    default:
        break;
    }
}

void TClassListFrame::UpdateLoginBar()
{
    switch (LoginState) {
    case lsNotLoggedIn:
    case lsLoggedIn:
        txt_login->setText(QString::fromStdString(LoginState == lsLoggedIn ? CurDisplayName : "亲，请登录"));
        txt_register->setText(QString::fromStdString("免费注册"));
        txt_logout->setText(LoginState == lsLoggedIn ? QString::fromStdString("退出") : QString());
        txt_register->setAttribute(Qt::WA_TransparentForMouseEvents, false);
        txt_logout->setAttribute(Qt::WA_TransparentForMouseEvents, false);
        break;
    case lsOffline:
        txt_login->setText(QString::fromStdString("离线模式"));
        txt_register->setText(QString());
        txt_logout->setText(QString());
        txt_register->setAttribute(Qt::WA_TransparentForMouseEvents, true);
        txt_logout->setAttribute(Qt::WA_TransparentForMouseEvents, true);
        break;
    default:
        break;
    }
}

void TClassListFrame::RequestClassList()
{
    const std::string parentId = FCurrentParentId;
    auto thread = std::make_unique<THttpThread>(1, ClassListPage() + "?pid=" + EncodeQueryValue(parentId) + "&d=");
    thread->Timeouts = Timeouts;
    thread->OnSendOut = [this, parentId](std::string& msg) {
        platform::gui::runGuarded("MsgFromClassListThread", [&] { MsgFromClassListThread(parentId, msg); });
    };
    THttpThread::Start(std::move(thread), FGuard.target());
}

void TClassListFrame::MsgFromClassListThread(const std::string& parentId, std::string& Msg)
{
    std::string rest = Msg;
    std::string kind;
    NextToken(rest, ' ', kind);
    // A reply for a folder the student has already left would put that folder under this one's stack.
    if (kind != "1" || parentId != FCurrentParentId)
        return;
    FIconList.clear();
    const std::string reply(TrimText(rest));
    if (reply == "error") {
        ssLayout->ShowTip("数据获取失败!请检查网络连接!", true);
        InitIconListWithoutInternet();
        DrawLessonInContainer();
        Image1->Stop();
        return;
    }
    FIconList = ParseClassList(reply, FShowIconManager);
    // Lines of an earlier folder's pictures still in memory reach the file before it is read again.
    SaveIconLines();
    std::vector<std::string> lines = ReadClassIconFile(classIconPath());
    const auto toFetch = CollectIconsToUpdate(lines, FIconList);
    if (!WriteClassIconFile(classIconPath(), lines))
        log(this, "class file not written");
    // The pictures of this reply, and those of an earlier one still arriving, change these lines.
    FIconLines = ClassIconLines(std::move(lines));
    if (toFetch.empty()) {
        DrawLessonInContainer();
        Image1->Stop();
    } else {
        StartIconDownload(toFetch);
    }
}

void TClassListFrame::StartIconDownload(const std::vector<std::unique_ptr<TClassIconItem>>& list)
{
    if (list.empty())
        return;
    auto thread = std::make_unique<TSingleThread>();
    thread->Timeouts = Timeouts;
    thread->StartToWork(list);
    const std::uint64_t serial = ++FIconThreadSerial;
    thread->OnIconSaved = [this](const TClassIconItem& item) { IconSaved(item, true); };
    thread->OnIconFailed = [this](const TClassIconItem& item) { IconSaved(item, false); };
    thread->OnSendOut = [this, serial](std::string& msg) { MsgFromIconThread(serial, msg); };
    // Every picture thread ends after its own "finish"; only the last one started brings the list up.
    FUpdateIconThread = TSingleThread::Start(std::move(thread), FGuard.target());
}

void TClassListFrame::IconSaved(const TClassIconItem& item, bool saved)
{
    // A class whose picture failed keeps a line, so it stays in the catalogue (on its name card) and
    // its picture is asked for again at the next load.
    if (saved)
        FIconLines.update(item);
    else
        FIconLines.updateFailed(item);
    if (++FUnsavedIconLines >= kIconLinesPerWrite)
        SaveIconLines();
}

void TClassListFrame::SaveIconLines()
{
    if (FUnsavedIconLines == 0)
        return;
    FUnsavedIconLines = 0;
    if (!WriteClassIconFile(classIconPath(), FIconLines.lines()))
        log(this, "class file not written");
}

void TClassListFrame::MsgFromIconThread(std::uint64_t serial, std::string& Msg)
{
    if (Msg != "finish")
        return;
    SaveIconLines();
    if (serial != FIconThreadSerial)
        return;
    FUpdateIconThread.reset();
    InitIconListWithoutInternet();
    DrawLessonInContainer();
    Image1->Stop();
}

void TClassListFrame::InitIconListWithoutInternet()
{
    // Classes whose pictures arrived since the last write belong to the folders read now.
    SaveIconLines();
    FIconList = IconListFromLines(ReadClassIconFile(classIconPath()), FCurrentParentId,
                                  FShowIconManager ? &*FShowIconManager : nullptr);
}

void TClassListFrame::DrawLessonInContainer()
{
    if (!FIsInitialized)
        return;
    const int n = static_cast<int>(FIconList.size());
    img_previous->setVisible(n > ClassGrid::kPerPage);
    img_next->setVisible(n > ClassGrid::kPerPage);
    if (n > 0)
        txt_classList->hide();
    const int shown = std::clamp(n - ClassGrid::kPerPage * FCurrentPage, 0, ClassGrid::kPerPage);
    const auto rects = FGrid.tileRects(shown);
    int placed = 0;
    try {
        for (; placed < shown; ++placed) {
            TSingleClassLesson* tile = FClassLessonManager[static_cast<std::size_t>(placed)];
            const TClassIconItem& item = *FIconList[static_cast<std::size_t>(placed + ClassGrid::kPerPage * FCurrentPage)];
            const auto& r = rects[static_cast<std::size_t>(placed)];
            tile->Place(pixelRect(QRectF(r.left, r.top, r.width(), r.height())));
            tile->SetClassData(&item);
            tile->SetAnimationCount(item.AniCount);
            tile->SetBackGroundImagePath(ClassPicturePath(item));
            tile->show();
            QLabel* board = FBoardManager[static_cast<std::size_t>(placed / ClassGrid::kColumns)];
            board->move(0, static_cast<int>(FGrid.shelfTop(r)));
            if (board->isHidden()) {
                board->show();
                board->lower();
            }
        }
    } catch (const std::exception&) {
        platform::showMessage("sth error in DrawLessonInContainer");
    }
    // Tiles past the list's end keep nothing of a class that is gone.
    for (std::size_t i = static_cast<std::size_t>(placed); i < FClassLessonManager.size(); ++i) {
        FClassLessonManager[i]->Recovery();
        FClassLessonManager[i]->hide();
        FClassLessonManager[i]->SetClassData(nullptr);
    }
    for (std::size_t row = static_cast<std::size_t>((placed + ClassGrid::kColumns - 1) / ClassGrid::kColumns); row < FBoardManager.size(); ++row)
        FBoardManager[row]->hide();
}

void TClassListFrame::HideLessonTiles()
{
    for (TSingleClassLesson* tile : FClassLessonManager) {
        tile->Recovery();
        tile->hide();
        tile->SetClassData(nullptr);
    }
}

void TClassListFrame::HideBoards()
{
    for (QLabel* board : FBoardManager)
        board->hide();
}

void TClassListFrame::ResetLessonView()
{
    FIconList.clear();
    HideLessonTiles();
    HideBoards();
    FCurrentPage = 0;
}

void TClassListFrame::img_nextClick()
{
    const int pages = ClassPageCount(static_cast<int>(FIconList.size()));
    if (FCurrentPage < pages - 1) {
        ++FCurrentPage;
        HideLessonTiles();
        HideBoards();
        DrawLessonInContainer();
    } else {
        FCurrentPage = std::max(pages - 1, 0);
    }
}

void TClassListFrame::img_previousClick()
{
    if (FCurrentPage > 0) {
        --FCurrentPage;
        HideLessonTiles();
        HideBoards();
        DrawLessonInContainer();
    } else {
        FCurrentPage = 0;
    }
}

void TClassListFrame::MsgFromSingleLesson(std::string& Msg)
{
    std::string_view rest(Msg);
    std::string_view verb;
    records::ReadNextField(rest, ' ', verb);
    if (verb != "Lesson")
        return;
    std::string_view classIdField, parentIdField, childrenField;
    records::ReadNextField(rest, ' ', classIdField);
    records::ReadNextField(rest, ' ', parentIdField);
    records::ReadNextField(rest, ' ', childrenField);
    const std::string classId(classIdField);
    const std::string parentId(parentIdField);
    const std::string children(childrenField);
    // The name is the rest of the message: class names may hold blanks.
    const std::string className(TrimText(rest));
    if (!children.empty() && children != "0") {
        FCurrentParentId = classId;
        CurParentID = classId;
        CurClassID = "0";
        CurChapterID = "0";
        if (std::find(FBookLevelManager.begin(), FBookLevelManager.end(), classId) == FBookLevelManager.end())
            FBookLevelManager.push_back(classId);
        ResetLessonView();
        Image2->show();
        AddLessonToFrame();
        return;
    }
    try {
        if (parentId != "0") {
            CurSeriesID = std::stoi(parentId);
        } else {
            CurSeriesID = std::stoi(classId);
            CurParentID = "0";
        }
    } catch (const std::exception&) {
        CurSeriesID = 0;
    }
    CurClassID = classId;
    CurChapterID = "0";
    if (FChapterListF == nullptr) {
        FChapterListF = new TChapterFrame(lyt_chapter);
        FChapterListF->setGeometry(lyt_chapter->rect());
        new ClientAlign(FChapterListF);
        FChapterListF->OnSendOut = [this](std::string& msg) { MsgFromChapterFrame(msg); };
        FChapterListF->DashboardFactory = DashboardFactory;
        FChapterListF->Timeouts = Timeouts;
    }
    lyt_chapter->setGeometry(rect());
    lyt_chapter->raise();
    lyt_chapter->show();
    FChapterListF->show();
    FChapterListF->RunGetChapterThread(classId, className);
}

void TClassListFrame::MsgFromChapterFrame(std::string& Msg)
{
    if (Msg == "close")
        lyt_chapter->hide();
}

void TClassListFrame::Image2Click()
{
    if (FBookLevelManager.size() >= 2) {
        FBookLevelManager.pop_back();
        FCurrentParentId = FBookLevelManager.back();
        ResetLessonView();
        InitIconListWithoutInternet();
        DrawLessonInContainer();
        return;
    }
    ResetLessonView();
    SendOut("close");
}

void TClassListFrame::BackPress()
{
    if (lyt_chapter->isVisible() && FChapterListF != nullptr)
        FChapterListF->BackPress();
    else
        Image2Click();
}

void TClassListFrame::SendOut(const std::string& msg)
{
    auto handler = OnSendOut;
    if (handler) {
        std::string text = msg;
        handler(text);
    }
}

}  // namespace client
