#pragma once
// The picture tile of one chapter in the chapter list: a background picture with a title line, the
// chapter name below it and a download badge in the top right corner. The first click selects it (it
// zooms and reports "select" with the tile as sender); every click then reports "open" with the chapter
// it shows, a tenth of a second later, once the zoom has been seen. The tile owns the chapter copy it
// shows; the owner makes the tiles once and refills them.

#include <cstdint>
#include <memory>
#include <string>

#include <QTimer>
#include <QWidget>

#include "client/browser/ChapterTileLayout.h"
#include "client/services/BaseDataStructure.h"
#include "platform/gui/Bitmap.h"

namespace client {

class TSingleChapter : public QWidget, public TObject {
public:
    // Time between a click and its "open".
    static constexpr int kOpenDelayMilliseconds = 100;

    // Colours are ARGB. titleScale: the title line's share of the height; contentOffset: the side
    // margins of the name as a share of the width. Not selected, not in use.
    TSingleChapter(QWidget* parent, const platform::gui::Bitmap& backGroundBmp, std::uint32_t titleColor,
                   std::uint32_t contentColor, float titleScale, float contentOffset);
    ~TSingleChapter() override;

    // "select" (Sender the tile) and "open" (Sender the chapter in Data).
    TNotifyClick OnSendOut;

    const std::string& Title() const { return FTitle; }
    void SetTitle(const std::string& value);
    const std::string& Content() const { return FContent; }
    void SetContent(const std::string& value);

    TObject* Data() const { return FData.get(); }
    // Takes the object (the owner puts a copy of the chapter there); a pending "open" of the previous one
    // is dropped.
    void SetData(std::unique_ptr<TObject> value);

    bool IsUsing() const { return FIsUsing; }
    void SetIsUsing(bool value) { FIsUsing = value; }
    bool IsSelected() const { return FIsSelected; }

    // Not in use, without Data (a pending "open" is dropped), unselected with the zoom-out.
    void ClearAll();
    // When selected: unselected, zooming back out (at once while hidden).
    void DisSelected();
    // When selected: unselected and back in place at once.
    void Recovery();

    // deUnDownload and deDownloaded show the badge with the picture given (a missing picture keeps the
    // one shown); other values change nothing.
    void SetDownloadStatus(TDownloadStatusEnum AStatus, const platform::gui::Bitmap* AStatusBmp);
    bool BadgeVisible() const { return FBadgeVisible; }

    // With a bitmap: it becomes the background and the title line takes titleHeightScale of the height.
    void ModifyBackground(const platform::gui::Bitmap* bitmap, float titleHeightScale);

    // Where the parts stand at the present size.
    const ChapterTileLayout& TileLayout() const { return FLayout; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void BackRectClick();
    void SendOpen();
    void SendOut(TObject* sender, const std::string& msg);
    void LayoutParts();

    platform::gui::Bitmap FBackground;
    platform::gui::Bitmap FBadge;
    bool FBadgeVisible = false;
    std::uint32_t FTitleColor;
    std::uint32_t FContentColor;
    bool FIsSelected = false;
    std::string FTitle;
    std::string FContent;
    std::unique_ptr<TObject> FData;
    bool FIsUsing = false;
    float FContentOffset;
    float FTitleScale;
    ChapterTileLayout FLayout;
    bool FLaidOut = false;  // the name's font stays at 20 until the first layout
    bool FPressed = false;
    // Pending "open": while it runs, further clicks are ignored.
    QTimer FOpenTimer;
};

}  // namespace client
