#pragma once
// The catalogue: the class tree of the course server shown one folder at a time as picture tiles, two
// rows of three to a page, each row on a shelf. It asks the server for the folder's classes, keeps every
// class it has seen in the class file, fetches new or changed tile pictures, and works from the class
// file alone in offline mode and on the way back up. A folder tile opens the folder; a class tile opens
// the chapter list over the catalogue. The login bar in the top left corner leads to the account
// screens through the main window's hooks.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QWidget>

#include "client/browser/ChapterDashboardHook.h"
#include "client/browser/ClassGrid.h"
#include "client/browser/ClassIconFile.h"
#include "platform/core/WorkerHost.h"
#include "platform/gui/MainThread.h"
#include "platform/net/HttpClient.h"
#include "records/BasicClass.h"

class QLabel;

namespace client {

class ClickText;
class HoverImage;
class LoadingPanel;
class TChapterFrame;
class TSingleClassLesson;
class TipPanel;

// What the catalogue asks of the main window. Empty hooks do nothing.
struct ClassListHooks {
    std::function<void()> OpenLoginFrame;
    std::function<void()> UserRegister;
    std::function<void()> LogOut;
    // The binding suggestion panel, for a registered student without a bound phone.
    std::function<void()> OpenBindFrame;
};

class TClassListFrame : public QWidget {
public:
    static constexpr float kDesignWidth = 792;
    static constexpr float kDesignHeight = 574;
    // Classes whose pictures arrive between two writes of the class file.
    static constexpr int kIconLinesPerWrite = 200;

    explicit TClassListFrame(QWidget* parent = nullptr);
    ~TClassListFrame() override;

    // "close" when the student leaves the catalogue by the back arrow at the top folder.
    records::TSendOut OnSendOut;
    ClassListHooks Hooks;
    // Handed to the chapter list when it is made.
    ChapterDashboardFactory DashboardFactory;
    // Time-outs of the list request and the picture downloads; tests shorten them.
    platform::net::HttpTimeouts Timeouts;

    // Loads the current folder: from the class file in offline mode, otherwise from the server.
    void AddLessonToFrame();
    // The back action: the chapter list's while it is shown, otherwise the folder back arrow.
    void BackPress();

    // ---- For the main window and tests
    const std::string& CurrentParentId() const { return FCurrentParentId; }
    const std::vector<std::string>& FolderStack() const { return FBookLevelManager; }
    const std::vector<std::unique_ptr<TClassIconItem>>& IconList() const { return FIconList; }
    int CurrentPage() const { return FCurrentPage; }
    const std::vector<TSingleClassLesson*>& Tiles() const { return FClassLessonManager; }
    const std::vector<QLabel*>& Shelves() const { return FBoardManager; }
    const ClassGrid& Grid() const { return FGrid; }
    bool PicturesLoading() const { return static_cast<bool>(FUpdateIconThread); }
    TChapterFrame* ChapterFrame() const { return FChapterListF; }

    QWidget* classArea() const { return lyt_classList; }
    QWidget* chapterLayer() const { return lyt_chapter; }
    QLabel* emptyText() const { return txt_classList; }
    HoverImage* nextArrow() const { return img_next; }
    HoverImage* previousArrow() const { return img_previous; }
    HoverImage* folderBackArrow() const { return Image2; }
    ClickText* loginText() const { return txt_login; }
    ClickText* registerText() const { return txt_register; }
    ClickText* logoutText() const { return txt_logout; }
    TipPanel* tip() const { return ssLayout; }
    LoadingPanel* loading() const { return Image1; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void UpdateLoginBar();
    void RequestClassList();
    void MsgFromClassListThread(const std::string& parentId, std::string& Msg);
    void StartIconDownload(const std::vector<std::unique_ptr<TClassIconItem>>& list);
    // A picture saved or failed: its class's line changes in memory; the file is written every
    // kIconLinesPerWrite classes and at "finish".
    void IconSaved(const TClassIconItem& item, bool saved);
    void SaveIconLines();
    void MsgFromIconThread(std::uint64_t serial, std::string& Msg);
    void InitIconListWithoutInternet();
    void DrawLessonInContainer();
    void ResetLessonView();
    void HideLessonTiles();
    void HideBoards();
    void MsgFromSingleLesson(std::string& Msg);
    void MsgFromChapterFrame(std::string& Msg);
    void lyt_classListResize();
    void lyt_loginBarResize();
    void img_nextClick();
    void img_previousClick();
    void Image2Click();
    void SendOut(const std::string& msg);

    TChapterFrame* FChapterListF = nullptr;
    bool FIsInitialized = false;
    std::vector<std::unique_ptr<TClassIconItem>> FIconList;
    std::shared_ptr<platform::WorkerControl> FUpdateIconThread;
    std::uint64_t FIconThreadSerial = 0;
    ClassGrid FGrid;
    int FCurrentPage = 0;
    std::string FCurrentParentId;
    std::vector<std::string> FBookLevelManager;
    std::vector<TSingleClassLesson*> FClassLessonManager;
    std::vector<QLabel*> FBoardManager;
    std::optional<ShownIconMap> FShowIconManager;
    ClassIconLines FIconLines;
    int FUnsavedIconLines = 0;
    QImage FBackground;

    QWidget* lyt_classList = nullptr;
    QLabel* txt_classList = nullptr;
    HoverImage* img_previous = nullptr;
    HoverImage* img_next = nullptr;
    HoverImage* Image2 = nullptr;
    QWidget* lyt_loginBar = nullptr;
    ClickText* txt_login = nullptr;
    ClickText* txt_logout = nullptr;
    ClickText* txt_register = nullptr;
    QWidget* lyt_chapter = nullptr;
    TipPanel* ssLayout = nullptr;
    LoadingPanel* Image1 = nullptr;

    platform::gui::ReceiverGuard FGuard;
};

}  // namespace client
