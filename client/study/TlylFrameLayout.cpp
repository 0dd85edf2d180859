// The practice screen: its skin and the places of its controls at any size.

#include "client/study/TlylFrame.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QPropertyAnimation>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>
#include <utility>

#include "client/services/CommonUtils.h"
#include "client/services/Configuration.h"
#include "client/services/DataPaths.h"
#include "client/services/TBitmapManager.h"
#include "client/services/TLogger.h"
#include "client/shell/DesignLayout.h"
#include "client/shell/HoverImage.h"
#include "client/study/PracticeLayout.h"
#include "client/study/PracticeProgress.h"
#include "client/study/PracticeWidgets.h"
#include "client/study/TlylFrameParts.h"
#include "client/study/TyanjiuFrame.h"
#include "platform/gui/ImageList.h"

namespace client {

namespace {

// Title colours by the skin's title colour position.
constexpr QRgb kTitleColours[2] = {0xFF80520F, 0xFFFFF45E};

// The practice buttons' pictures, normal and hover in pairs: previous, next, try again, show the
// answer, study board, back.
platform::gui::ImageList practiceButtonList()
{
    platform::gui::ImageList list;
    for (const char* name : {"previous", "next", "again", "answer", "study", "back"}) {
        for (const char* suffix : {".png", "_hover.png"}) {
            platform::gui::ImageListEntry entry;
            const QImage image = practice::picture(QString(name) + suffix);
            if (!image.isNull())
                entry.resolutions.emplace_back(image);
            list.source.push_back(std::move(entry));
        }
    }
    return list;
}

}  // namespace

using practice::guarded;

void TlylFrame::ApplyFrameSkin()
{
    LoadClassSkin(std::to_string(CurSeriesID));
    const platform::gui::ImageList list = practiceButtonList();
    const std::pair<HoverImage*, int> buttons[] = {{Image2, 0}, {Image3, 2}, {Image4, 4},
                                                   {Image5, 6}, {Image7, 8}, {Image6, 10}};
    for (const auto& [button, entry] : buttons) {
        platform::gui::Bitmap normal;
        platform::gui::Bitmap hover;
        GetImageListBitmap(&list, normal, entry);
        GetImageListBitmap(&list, hover, entry + 1);
        button->setPictures(normal.image(), hover.image());
    }
}

void TlylFrame::LoadClassSkin(const std::string& seriesId)
{
    TLogger::GetInstance()->d("lylf", this, "LoadClassSkin:" + seriesId);
    TSingleBMPSourceItem& item =
        TBitmapManager::GetInstance()->GetBitmapItemByName(SeriesSkinPackagePath(CurSeriesID), "config.txt");
    if (const platform::gui::Bitmap* board = item.GetBitmapByName("playboard", 0); board && !board->isEmpty())
        Image1->setPicture(board->image());

    FCurrentAnimationCount = item.AnimationSoureCount();
    for (int index = 0; index < std::min(FCurrentAnimationCount, 2); ++index) {
        if (const TSingleAnimationBmp* strip = item.GetAnimationBitmpItem("animation", index))
            Image11->setStrip(index, strip->AnimationBitmap.image(), strip->AnimationCount);
    }
    Image11->setVisible(FCurrentAnimationCount >= 1);
    // The colour table has two entries; any other position takes the first.
    const int colour = item.TitleColorPos() == 1 ? 1 : 0;
    Text1->setColour(QColor::fromRgba(kTitleColours[colour]));
    Text1->setAngle(item.TitleAngle());
    Image7->setVisible(!item.NeedSubmit());
    Image12->setVisible(item.NeedSubmit());
}

void TlylFrame::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    guarded("LayoutFrame", [this] { LayoutFrame(); });
}

void TlylFrame::LayoutFrame()
{
    Layout1->setGeometry(rect());
    lyt_showMessage->setGeometry(rect());
    const practice::FramePlaces places = practice::framePlaces(Layout1->size());
    Image1->setGeometry(Layout1->rect());

    Layout2->setGeometry(pixelRect(places.board));
    FBoardOrginalX = Layout2->x();
    FBoardOrginalY = Layout2->y();
    Layout3->setGeometry(pixelRect(places.title));
    Text1->setGeometry(pixelRect(places.titleText));
    Text1->setPixelSize(places.titleFontSize);
    Layout4->setGeometry(pixelRect(places.comment));
    Text2->setGeometry(Layout4->rect());
    FContentOrgFontSize = places.commentFontSize;
    setFontPixelSize(*Text2, FContentOrgFontSize);
    const std::pair<QWidget*, QRectF> buttons[] = {
        {Layout5, places.previous}, {Layout6, places.next}, {Layout7, places.again},
        {Layout8, places.answer},   {Layout9, places.back}, {Layout11, places.study}};
    for (const auto& [holder, place] : buttons) {
        holder->setGeometry(pixelRect(place));
        for (QWidget* child : holder->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            child->setGeometry(holder->rect());
    }
    Layout10->setGeometry(pixelRect(places.counter));
    Text3->setGeometry(Layout10->rect());
    setFontPixelSize(*Text3, places.counterFontSize);
    donghuaLayout->setGeometry(pixelRect(places.feedback));
    Image11->setGeometry(pixelRect(places.mascot));
    yanjiuLayout->setGeometry(pixelRect(places.studyLayer));
    if (yanjiuFrame)
        yanjiuFrame->setGeometry(yanjiuLayout->rect());
    if (!Text2->text().isEmpty())
        ShowContentText(contentText());
    if (!lyt_handBoard->isHidden()) {
        handSlide_->stop();
        placeHandBoard(pixelRect(practice::handPanelPlace(Layout7->geometry(), Layout8->geometry(), Layout1->height()).panel));
    }

    // The board area's own resize.
    Rectangle1->setGeometry(Layout2->rect());
    RefreshBoardLayout();
    layoutChoicePanel();
}

void TlylFrame::RefreshBoardLayout()
{
    if (!xBoard)
        return;
    ZoomToStones();
    xBoard->refreshBoard();
}

void TlylFrame::ZoomToStones()
{
    if (!xBoard)
        return;
    const QRectF area(FBoardOrginalX, FBoardOrginalY, Layout2->width(), Layout2->height());
    records::BoundingBox stones;
    int boardSize = 19;
    if (selfPu) {
        stones = selfPu->stonesBox();
        boardSize = selfPu->BoardSize > 0 ? selfPu->BoardSize : 19;
    }
    const practice::BoardZoom zoom = practice::zoomToStones(area, {FBoardOrginalX, FBoardOrginalY}, boardSize, stones);
    xBoard->setGeometry(pixelRect(zoom.board));
    Layout2->move(zoom.areaAt.toPoint());
}

void TlylFrame::layoutChoicePanel()
{
    const practice::ChoicePanelPlace place = practice::choicePanelPlace(Rectangle1->size());
    choiceScale_ = place.scale;
    lyt_answerDashboard->setGeometry(pixelRect(place.panel));
    img_smallBG->setGeometry(lyt_answerDashboard->rect());
    img_bigBG->setGeometry(lyt_answerDashboard->rect());
    for (int i = 0; i < 4; ++i) {
        const QRect option = pixelRect(practice::choiceOptionRect(i + 1, place.scale));
        img_answer[i]->setGeometry(option);
        txt_answer[i]->setGeometry(option);
        setFontPixelSize(*txt_answer[i], place.optionFontSize);
    }
}

void TlylFrame::ShowContentText(const std::string& text)
{
    Text2->setText(QString::fromStdString(text));
    QFont font = Text2->font();
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(FContentOrgFontSize))));
    const double width = QFontMetricsF(font).horizontalAdvance(Text2->text());
    setFontPixelSize(*Text2, practice::contentFontSize(FContentOrgFontSize, width, Text2->width()));
}

}  // namespace client
