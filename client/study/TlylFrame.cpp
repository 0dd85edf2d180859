#include "client/study/TlylFrame.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QPropertyAnimation>
#include <QRegion>
#include <QResizeEvent>

#include <algorithm>
#include <filesystem>
#include <utility>

#include "client/services/BaseDataStructure.h"
#include "client/services/CommonUtils.h"
#include "client/services/Configuration.h"
#include "client/services/DataPaths.h"
#include "client/services/LocalSourceFile.h"
#include "client/services/TBitmapManager.h"
#include "client/services/TLogger.h"
#include "client/services/TUserPreference.h"
#include "client/shell/DesignLayout.h"
#include "client/shell/HoverImage.h"
#include "client/shell/TTipFrame.h"
#include "client/study/BoardMarkers.h"
#include "client/study/ExercisePackage.h"
#include "client/study/PracticeLayout.h"
#include "client/study/PracticeMessages.h"
#include "client/study/PracticeProgress.h"
#include "client/study/PracticeWidgets.h"
#include "client/study/TyanjiuFrame.h"
#include "platform/core/MessageHook.h"
#include "platform/gui/ErrorReport.h"
#include "platform/gui/ImageList.h"

namespace client {

namespace {

using practice::PictureBox;

constexpr int kHoverFadeMs = 100;
constexpr int kHandHoverMs = 200;
constexpr int kHandSlideMs = 500;
// Title colours by the skin's title colour position.
constexpr QRgb kTitleColours[2] = {0xFF80520F, 0xFFFFF45E};

bool fileExists(const std::string& path)
{
    std::error_code error;
    return !path.empty() && std::filesystem::is_regular_file(path, error);
}

QImage picture(const QString& name)
{
    return QImage("assets:practice/" + name);
}

// The practice buttons' pictures, normal and hover in pairs: previous, next, try again, show the
// answer, study board, back.
platform::gui::ImageList practiceButtonList()
{
    platform::gui::ImageList list;
    for (const char* name : {"previous", "next", "again", "answer", "study", "back"}) {
        for (const char* suffix : {".png", "_hover.png"}) {
            platform::gui::ImageListEntry entry;
            const QImage image = picture(QString(name) + suffix);
            if (!image.isNull())
                entry.resolutions.emplace_back(image);
            list.source.push_back(std::move(entry));
        }
    }
    return list;
}

// The choice panel's marks: entry 2 the cross, entry 3 the tick.
const platform::gui::ImageList& choiceMarkList()
{
    static const platform::gui::ImageList list = [] {
        platform::gui::ImageList marks;
        marks.source.resize(4);
        marks.source[2].resolutions.emplace_back(picture("cross.png"));
        marks.source[3].resolutions.emplace_back(picture("tick.png"));
        return marks;
    }();
    return list;
}

HoverImage* pictureButton(QWidget* parent, const char* name, int fadeMs)
{
    auto* button = new HoverImage(parent, fadeMs);
    button->setObjectName(name);
    return button;
}

QWidget* layer(QWidget* parent, const char* name)
{
    auto* widget = new QWidget(parent);
    widget->setObjectName(name);
    return widget;
}

void guarded(const char* operation, const std::function<void()>& body)
{
    platform::gui::runGuarded(operation, body);
}

}  // namespace

TlylFrame::TlylFrame(QWidget* parent) : QWidget(parent), sound_(practice::makeFeedbackSound()), random_(practice::defaultRandom())
{
    resize(static_cast<int>(practice::kDesignWidth), static_cast<int>(practice::kDesignHeight));
    Layout1 = layer(this, "Layout1");
    Image1 = new PictureBox(Layout1);
    Layout2 = layer(Layout1, "Layout2");
    Rectangle1 = layer(Layout2, "Rectangle1");

    lyt_answerDashboard = layer(Rectangle1, "lyt_answerDashboard");
    img_smallBG = new PictureBox(lyt_answerDashboard);
    img_bigBG = new PictureBox(lyt_answerDashboard);
    for (int i = 0; i < 4; ++i) {
        img_answer[i] = new practice::OptionButton(lyt_answerDashboard);
        img_answer[i]->setObjectName(QString("img_answer%1").arg(i + 1));
        img_answer[i]->onClick = [this, i] { chooseAnswer(i + 1); };
        // The text lies over its picture and lets clicks through to it, so a click on the text
        // chooses the option as well.
        txt_answer[i] = new QLabel(lyt_answerDashboard);
        txt_answer[i]->setAttribute(Qt::WA_TransparentForMouseEvents);
        txt_answer[i]->setAlignment(Qt::AlignCenter);
        txt_answer[i]->setWordWrap(false);
        txt_answer[i]->setStyleSheet("color: azure; background: transparent;");
    }
    img_chooseResult = new PictureBox(lyt_answerDashboard);

    Layout3 = layer(Layout1, "Layout3");
    Text1 = new practice::TitleText(Layout3);
    Layout4 = layer(Layout1, "Layout4");
    Text2 = new QLabel(Layout4);
    Text2->setObjectName("Text2");
    Text2->setWordWrap(true);
    Text2->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Text2->setStyleSheet("color: #5a3a10; background: transparent;");
    Layout5 = layer(Layout1, "Layout5");
    Layout6 = layer(Layout1, "Layout6");
    Layout7 = layer(Layout1, "Layout7");
    Layout8 = layer(Layout1, "Layout8");
    Layout9 = layer(Layout1, "Layout9");
    Layout10 = layer(Layout1, "Layout10");
    Layout11 = layer(Layout1, "Layout11");
    Image2 = pictureButton(Layout5, "Image2", kHoverFadeMs);
    Image3 = pictureButton(Layout6, "Image3", kHoverFadeMs);
    Image4 = pictureButton(Layout7, "Image4", kHoverFadeMs);
    Image5 = pictureButton(Layout8, "Image5", kHoverFadeMs);
    Image6 = pictureButton(Layout9, "Image6", kHoverFadeMs);
    Image7 = pictureButton(Layout11, "Image7", kHoverFadeMs);
    Image12 = pictureButton(Layout11, "Image12", kHoverFadeMs);
    Image12->hide();
    Text3 = new QLabel(QStringLiteral("1/1"), Layout10);
    Text3->setObjectName("Text3");
    Text3->setAlignment(Qt::AlignCenter);
    Text3->setWordWrap(false);
    Text3->setStyleSheet("color: #FFF45E; background: transparent;");
    Image11 = new practice::MascotPicture(Layout1);
    Image11->hide();

    donghuaLayout = layer(Layout1, "donghuaLayout");
    donghuaLayout->setAttribute(Qt::WA_TransparentForMouseEvents);
    Image10 = new PictureBox(donghuaLayout);
    donghuaLayout->hide();

    lyt_handBoard = layer(Layout1, "lyt_handBoard");
    auto* handBackground = new PictureBox(lyt_handBoard);
    handBackground->setObjectName("img_handBoard");
    img_preHand = pictureButton(lyt_handBoard, "img_preHand", kHandHoverMs);
    img_nextHand = pictureButton(lyt_handBoard, "img_nextHand", kHandHoverMs);
    img_closeHandBoard = pictureButton(lyt_handBoard, "img_closeHandBoard", 0);
    lyt_handBoard->hide();
    handSlide_ = new QPropertyAnimation(lyt_handBoard, "pos", this);
    handSlide_->setDuration(kHandSlideMs);
    handSlide_->setEasingCurve(QEasingCurve::Linear);

    lyt_showMessage = layer(this, "lyt_showMessage");
    lyt_showMessage->hide();
    yanjiuLayout = layer(this, "yanjiuLayout");
    yanjiuLayout->hide();

    Image2->onClick = [this] { Image2Click(); };
    Image3->onClick = [this] { Image3Click(); };
    Image4->onClick = [this] { Image4Click(); };
    Image5->onClick = [this] { Image5Click(); };
    Image6->onClick = [this] { Image6Click(); };
    Image7->onClick = [this] { Image7Click(); };
    Image12->onClick = [this] { Image12Click(); };
    img_preHand->onClick = [this] { img_preHandClick(); };
    img_nextHand->onClick = [this] { img_nextHandClick(); };
    img_closeHandBoard->onClick = [this] { img_closeHandBoardClick(); };

    Timer1.setInterval(1000);
    Timer2.setInterval(1000);
    Timer3.setInterval(300);
    Timer4.setInterval(300);
    QObject::connect(&Timer1, &QTimer::timeout, this, [this] { guarded("Timer1Timer", [this] { Timer1Timer(); }); });
    QObject::connect(&Timer2, &QTimer::timeout, this, [this] { guarded("Timer2Timer", [this] { Timer2Timer(); }); });
    QObject::connect(&Timer3, &QTimer::timeout, this, [this] { guarded("Timer3Timer", [this] { Timer3Timer(); }); });
    QObject::connect(&Timer4, &QTimer::timeout, this, [this] { guarded("Timer4Timer", [this] { Timer4Timer(); }); });

    loadPictures();
    new ClientAlign(this);
    LayoutFrame();
}

TlylFrame::~TlylFrame()
{
    Timer1.stop();
    Timer2.stop();
    Timer3.stop();
    Timer4.stop();
    closeFeedbackSound();
    if (tipFrame_ && !ownsTipFrame_ && tipFrame_->parentWidget() == lyt_showMessage) {
        tipFrame_->HideDialog();
        tipFrame_->placeIn(nullptr);
    }
    // The board and the study board go first: they read the record, the stone pictures and the
    // handlers, which are members and end after this body.
    delete xBoard;
    delete yanjiuFrame;
}

void TlylFrame::loadPictures()
{
    if (blackimg.isEmpty())
        blackimg = platform::gui::Bitmap(QImage("assets:stones/black.png"));
    if (whiteimg.isEmpty())
        whiteimg = platform::gui::Bitmap(QImage("assets:stones/white.png"));
    if (Image1->picture().isNull())
        Image1->setPicture(picture("background.png"));
    if (img_smallBG->picture().isNull())
        img_smallBG->setPicture(picture("choice_small.png"));
    if (img_bigBG->picture().isNull())
        img_bigBG->setPicture(picture("choice_big.png"));
    for (auto* option : img_answer)
        option->setPictures(picture("option.png"), picture("option_pressed.png"));
    if (auto* handBackground = lyt_handBoard->findChild<PictureBox*>("img_handBoard"); handBackground->picture().isNull())
        handBackground->setPicture(picture("hand_board.png"));
    const std::pair<HoverImage*, const char*> handButtons[] = {
        {img_preHand, "hand_previous"}, {img_nextHand, "hand_next"}, {img_closeHandBoard, "hand_close"}};
    for (const auto& [button, name] : handButtons)
        if (button->normalPicture().isNull())
            button->setPictures(picture(QString(name) + ".png"), picture(QString(name) + "_hover.png"));
    if (Image12->normalPicture().isNull())
        Image12->setPictures(picture("submit.png"), picture("submit_hover.png"));
}

void TlylFrame::setTipFrame(TTipFrame* panel)
{
    if (tipFrame_ && ownsTipFrame_ && tipFrame_ != panel)
        delete tipFrame_.data();
    tipFrame_ = panel;
    ownsTipFrame_ = false;
}

void TlylFrame::setFeedbackSound(std::unique_ptr<practice::FeedbackSound> sound)
{
    closeFeedbackSound();
    sound_ = sound ? std::move(sound) : practice::makeFeedbackSound();
}

void TlylFrame::SetClassTitle(const std::string& title)
{
    Text1->setText(QString::fromStdString(title));
}

std::string TlylFrame::titleText() const
{
    return Text1->text().toStdString();
}

std::string TlylFrame::contentText() const
{
    return Text2->text().toStdString();
}

std::string TlylFrame::counterText() const
{
    return Text3->text().toStdString();
}

bool TlylFrame::feedbackShown() const
{
    return !donghuaLayout->isHidden();
}

void TlylFrame::prepare()
{
    try {
        loadPictures();
        feedback_.reset();
        if (!yanjiuFrame) {
            yanjiuFrame = new TyanjiuFrame(yanjiuLayout);
            yanjiuFrame->setObjectName("yanjiuFrame");
        }
        closeFeedbackSound();
        // A resume question left open by the last opening belongs to its chapter.
        if (tipFrame_ && tipFrame_->parentWidget() == lyt_showMessage)
            tipFrame_->HideDialog();
        lyt_showMessage->hide();
        FIsPlayingSound = false;
        finishStream.clear();
        filestream.clear();
        FAnimationStream.clear();
        yanjiuFrame->OnSendOut = [this](std::string& Msg) { OnStudyMessage(Msg); };
        currentCixu = 1;

        if (!xBoard) {
            xBoard = new boardview::fordead::TvgWQBoard(Rectangle1);
            xBoard->setObjectName("xBoard");
        }
        xBoard->SetQiBuffer(&whiteimg, &blackimg);
        xBoard->SetShowCor(false);
        xBoard->Clear();
        xBoard->hide();
        xBoard->OnSendOut = [this](std::string& Msg) { OnBoardMessage(Msg); };
        xBoard->SetBoardType(records::TAliasBoardType::taBTLocal);

        if (!Indicator)
            Indicator = makeMarkerButton(xBoard, "movecursor", true);
        placeMoveCursor(*xBoard, *Indicator);

        if (!selfPu)
            selfPu = std::make_unique<records::fordead::TAliasQipu>();
        selfPu->ClearAll();
        xBoard->pu = selfPu.get();

        if (!ActiveIndicator)
            ActiveIndicator = makeMarkerButton(xBoard, "newIndicator", true);
        xBoard->SetActiveIndicator(ActiveIndicator, 9, 9);
        xBoard->ShowIndicator(false);
        if (!ActiveIndicator1) {
            ActiveIndicator1 = makeMarkerButton(xBoard, "ActiveIndicator", false);
            ActiveIndicator1->setHitTest(false);
        }
        xBoard->SetActiveIndicator1(ActiveIndicator1, 9, 9);
        xBoard->ShowIndicator(false);

        // A damaged feedback package is refused on its own: the practice works without feedback
        // pictures and sounds, and the next opening tries the file again.
        const std::string feedbackPath = ProgramPath(DataFolder + "donghua.dat");
        if (!FAnimationPackage && fileExists(feedbackPath)) {
            auto package = std::make_unique<records::tZipRecord>();
            try {
                records::LoadPackage(feedbackPath, *package);
                FAnimationPackage = std::move(package);
            } catch (const std::exception& error) {
                TLogger::GetInstance()->d("lylf", this, std::string("donghua.dat refused: ") + error.what());
            }
        }
        LayoutFrame();
        ResetChoicePanel();
    } catch (...) {
        // Preparing never reports: whatever part failed is rebuilt on the next opening.
    }
}

void TlylFrame::LoadLocalExercise(const TSingleChapterItem& chapter)
{
    ApplyFrameSkin();
    // Nothing of an earlier chapter may stay: its list would name entries of a package that is gone.
    FSGFManager = std::make_unique<records::tZipRecord>();
    qipuList.clear();
    currentCixu = 1;
    Text3->clear();
    if (xBoard)
        xBoard->hide();

    const std::string path = LocalSourcePath(chapter.ExerciseSrcName).value_or(std::string());
    TLogger::GetInstance()->d("lylf", this, "LoadLocalExercise---path:" + path);
    if (!fileExists(path)) {
        ShowInfoBox(practice::kNoExerciseText, practice::kCaption);
        return;
    }
    try {
        records::LoadPackage(path, *FSGFManager);
    } catch (const std::exception& error) {
        TLogger::GetInstance()->d("lylf", this, std::string("exercise package refused: ") + error.what());
        FSGFManager.reset();
        platform::showMessage("Error in LoadLocalExercise");
        return;
    }
    platform::MemoryStream list;
    if (!FSGFManager->LoadFileFromPackage(practice::ProblemListEntry(chapter.ChapterId), list))
        return;
    qipuList = practice::ReadProblemList(list.toString());
    DoShowWorkHistoryTip();
}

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

void TlylFrame::DoShowWorkHistoryTip()
{
    if (qipuList.empty())
        return;
    const std::string key = practice::PracticeKey(CurParentID, CurClassID, CurChapterID);
    const int remembered = practice::RememberedProblem(TUserPreference::GetInstance(PreferencePath())->GetString(key, "1"));
    const std::optional<int> offer = practice::ResumeOffer(remembered, static_cast<int>(qipuList.size()));
    if (!offer) {
        showProblem(1);
        return;
    }
    if (!tipFrame_) {
        tipFrame_ = new TTipFrame(lyt_showMessage);
        ownsTipFrame_ = true;
    }
    tipFrame_->placeIn(lyt_showMessage);
    const QPointer<TlylFrame> self(this);
    const int problem = *offer;
    tipFrame_->ShowDlg(
        practice::ResumeQuestion(problem),
        [self, problem] {
            if (self)
                self->showProblem(problem);
        },
        [self] {
            if (self)
                self->showProblem(1);
        });
    lyt_showMessage->show();
    lyt_showMessage->raise();
}

void TlylFrame::showProblem(int k)
{
    currentCixu = k;
    LoadLocalQipu(k);
    Text3->setText(QString::fromStdString(practice::ProblemCounter(k, static_cast<int>(qipuList.size()))));
}

void TlylFrame::SaveWorkPosition()
{
    if (qipuList.empty())
        return;
    TUserPreference::GetInstance(PreferencePath())
        ->putString(practice::PracticeKey(CurParentID, CurClassID, CurChapterID), std::to_string(currentCixu));
}

void TlylFrame::ShowCurrentQuestion()
{
    if (qipuList.empty())
        return;
    const practice::WrappedProblem wrapped = practice::wrapProblem(currentCixu, static_cast<int>(qipuList.size()));
    currentCixu = wrapped.number;
    Text3->setText(QString::fromStdString(practice::ProblemCounter(currentCixu, static_cast<int>(qipuList.size()))));
    Text3->repaint();
    LoadLocalQipu(currentCixu);
    if (wrapped.passedEnd)
        ShowInfoBox(practice::kLastProblemText, practice::kCaption);
}

void TlylFrame::LoadLocalQipu(int k)
{
    if (qipuList.empty() || k < 1 || k > static_cast<int>(qipuList.size()) || !FSGFManager || !xBoard)
        return;
    const std::string& name = qipuList[static_cast<std::size_t>(k - 1)];
    filestream.clear();
    if (!FSGFManager->LoadFileFromPackage(name, filestream))
        return;
    LoadQipu(name);
}

void TlylFrame::LoadQipu(const std::string& entryName)
{
    std::string mark;
    try {
        // A problem that fails to load leaves a board that takes no answers.
        xBoard->CanClick = false;
        showingSolution_ = false;
        selfPu->QipuType = records::TEditType::teSihuo;
        selfPu->ClearAll();
        xBoard->Clear();
        practice::LoadProblemRecord(entryName, filestream, *selfPu);
        xBoard->SetBoardsize(selfPu->BoardSize);
        ZoomToStones();
        mark = "444";
        xBoard->SetWriteCount(true);
        xBoard->SetContinueCount(true);
        xBoard->CountStart = 1;
        xBoard->show();
        xBoard->NowShowMoveIndicator = true;
        xBoard->GotoStep(-4);
        const std::string comment(TrimText(selfPu->GetCurrentComment()));
        ShowContentText(comment.empty() ? practice::kDoProblemText : comment);
        xBoard->SetIndicator_EX(Indicator, -9, -9);
        xBoard->DrawGraph_Ex();
        mark = "555";
        xBoard->CanClick = true;
        Image1->update();
        startMascot();
    } catch (...) {
        platform::showMessage("Error in LoadQipu :: " + mark);
    }
}

void TlylFrame::startMascot()
{
    if (Image11->isHidden())
        return;
    if (FCurrentAnimationCount >= 2) {
        const bool white = xBoard->GetCurrentColor() == 2;
        Image11->setRunning(0, white);
        Image11->setRunning(1, !white);
    } else if (FCurrentAnimationCount == 1) {
        Image11->setRunning(0, true);
    }
}

void TlylFrame::OnBoardMessage(std::string& Msg)
{
    TLogger::GetInstance()->d("lylF", this, "MsgFromBoard:" + Msg);
    if (!selfPu)
        return;
    practice::BoardState state;
    state.chosenPoints = xBoard->GetCurrentChosenPoint();
    state.comment = selfPu->GetCurrentComment();
    state.choiceText = selfPu->GetCurrentXuanze();
    state.endType = selfPu->GetCurrentEndType();
    state.colourToPlay = xBoard->GetCurrentColor();
    state.showingSolution = showingSolution_;
    const practice::BoardMessageOutcome outcome = practice::judgeBoardMessage(Msg, state);
    for (const std::string& text : outcome.texts)
        ShowContentText(text);
    if (outcome.showChoice) {
        ShowChoicePanel(state.choiceText);
        xBoard->NowShowMoveIndicator = false;
        return;
    }
    if (outcome.verdict != practice::Verdict::None)
        ShowAnswerFeedback(outcome.verdict == practice::Verdict::Right);
    Msg = outcome.message;
    if (outcome.move)
        xBoard->ReceiveStep(*outcome.move);
    Layout2->update();
}

void TlylFrame::ShowChoicePanel(const std::string& choiceText)
{
    const std::optional<practice::ChoiceQuestion> question = practice::ParseChoiceText(choiceText);
    if (!question)
        return;
    img_bigBG->setVisible(question->large());
    img_smallBG->setVisible(!question->large());
    for (std::size_t i = 0; i < question->options.size(); ++i) {
        img_answer[i]->show();
        txt_answer[i]->setText(QString::fromStdString(question->options[i]));
        txt_answer[i]->show();
        txt_answer[i]->raise();
    }
    FChooseRightPos = question->rightOption;
    layoutChoicePanel();
    lyt_answerDashboard->show();
    lyt_answerDashboard->raise();
}

void TlylFrame::ResetChoicePanel()
{
    FChooseRightPos = "0";
    FHasChooseAnswer = false;
    img_smallBG->hide();
    img_bigBG->hide();
    for (int i = 0; i < 4; ++i) {
        if (img_answer[i]->pressed())
            img_answer[i]->setPressed(false);
        img_answer[i]->hide();
        txt_answer[i]->clear();
        txt_answer[i]->hide();
    }
    img_chooseResult->hide();
    // The panel takes clicks where it lies: without a question it stays out of the board's way.
    lyt_answerDashboard->hide();
}

void TlylFrame::chooseAnswer(int option)
{
    if (FHasChooseAnswer || option < 1 || option > 4 || img_answer[option - 1]->isHidden())
        return;
    img_answer[option - 1]->setPressed(true);
    FHasChooseAnswer = true;
    MarkChosenAnswer(option);
    ShowAnswerFeedback(std::to_string(option) == FChooseRightPos);
}

void TlylFrame::MarkChosenAnswer(int option)
{
    if (option < 1 || option > 4)
        return;
    img_chooseResult->setGeometry(
        pixelRect(practice::choiceMarkRect(practice::choiceOptionRect(option, choiceScale_), choiceScale_)));
    platform::gui::Bitmap mark;
    GetImageListBitmap(&choiceMarkList(), mark, std::to_string(option) == FChooseRightPos ? 3 : 2);
    img_chooseResult->setPicture(mark.image());
    img_chooseResult->setObjectName(std::to_string(option) == FChooseRightPos ? "tick" : "cross");
    img_chooseResult->show();
    img_chooseResult->raise();
}

bool TlylFrame::readFeedbackEntry(const std::string& name, platform::MemoryStream& into)
{
    into.clear();
    return FAnimationPackage && FAnimationPackage->LoadFileFromPackage(name, into) && into.size() > 0;
}

bool TlylFrame::showAnimationFrame()
{
    QImage frame;
    if (!frame.loadFromData(FAnimationStream.data(), static_cast<int>(std::min<std::int64_t>(FAnimationStream.size(), INT32_MAX))))
        return false;
    Image10->setPicture(std::move(frame));
    return true;
}

void TlylFrame::ShowAnswerFeedback(bool right)
{
    feedback_.start(right, random_);
    Timer2.start();
    PlayFeedbackSound(right);
    donghuaLayout->show();
    donghuaLayout->raise();
    donghuaLayout->repaint();
    Image10->show();
    // Without the feedback package or its first frame the animation is left out; the text, the sound
    // and the lifetime stay.
    if (readFeedbackEntry(feedback_.frameEntry(), FAnimationStream) && showAnimationFrame()) {
        const QSizeF pictureSize = Image10->picture().size();
        Image10->setGeometry(pixelRect(practice::feedbackPictureRect(donghuaLayout->size(), pictureSize)));
    } else {
        Image10->hide();
    }
    feedback_.reset();
    Timer4.start();
}

void TlylFrame::Timer4Timer()
{
    feedback_.nextFrame();
    if (readFeedbackEntry(feedback_.frameEntry(), FAnimationStream))
        showAnimationFrame();
}

void TlylFrame::Timer2Timer()
{
    if (feedback_.tick()) {
        Timer2.stop();
        HideFeedback();
    }
}

void TlylFrame::HideFeedback()
{
    Timer2.stop();
    Timer4.stop();
    donghuaLayout->hide();
    Image10->hide();
    feedback_.reset();
}

void TlylFrame::PlayFeedbackSound(bool right)
{
    if (xBoard)
        xBoard->CanClick = false;
    // The player may still read the stream of the last sound: close it before the stream changes.
    closeFeedbackSound();
    finishStream.clear();
    const std::string name = practice::feedbackSoundEntry(right, random_);
    if (!readFeedbackEntry(name, finishStream))
        return;
    finishStream.seek(0);
    NowMovieLoaded1 = sound_->open(finishStream);
}

void TlylFrame::closeFeedbackSound()
{
    if (!NowMovieLoaded1)
        return;
    sound_->close();
    NowMovieLoaded1 = false;
}

bool TlylFrame::takeNavigationLock()
{
    if (FIsPlayingSound)
        return false;
    FIsPlayingSound = true;
    Timer3.start();
    return true;
}

void TlylFrame::Timer3Timer()
{
    Timer3.stop();
    FIsPlayingSound = false;
}

void TlylFrame::navigate(int step)
{
    if (!takeNavigationLock())
        return;
    closeFeedbackSound();
    HideFeedback();
    // Trying again (step 0) is answering again: a solution replay still going would play on the fresh
    // problem.
    Timer1.stop();
    ResetChoicePanel();
    currentCixu += step;
    ShowCurrentQuestion();
    if (step != 0)
        SaveWorkPosition();
    hideHandBoard();
}

void TlylFrame::Image2Click()
{
    navigate(-1);
}

void TlylFrame::Image3Click()
{
    navigate(1);
}

void TlylFrame::Image4Click()
{
    navigate(0);
}

void TlylFrame::Image5Click()
{
    closeFeedbackSound();
    HideFeedback();
    if (!xBoard || !selfPu || xBoard->isHidden())
        return;
    if (!TrimText(selfPu->GetCurrentXuanze()).empty()) {
        const std::string& right = FChooseRightPos;
        if (right.size() == 1 && right[0] >= '1' && right[0] <= '4') {
            const int option = right[0] - '0';
            MarkChosenAnswer(option);
            img_answer[option - 1]->setPressed(true);
        }
        return;
    }
    if (!TrimText(selfPu->getChosenPoint()).empty()) {
        xBoard->SetCurrentChosenPoint();
        return;
    }
    // The solution's steps are shown, not answered.
    showingSolution_ = true;
    xBoard->CanClick = false;
    LastStepCount = 0;
    selfPu->SwitchToMainSolve();
    xBoard->GotoStep(-4);
    Timer1.start();
    ShowHandBoard();
}

void TlylFrame::Timer1Timer()
{
    if (!xBoard || !selfPu)
        return;
    xBoard->GotoStep(-3);
    const auto* node = selfPu->GetCurrentStep();
    const std::optional<int> reached = node ? std::optional<int>(node->StepCount()) : std::nullopt;
    if (!practice::replayGoesOn(reached, LastStepCount))
        Timer1.stop();
}

void TlylFrame::ShowHandBoard()
{
    if (!lyt_handBoard->isHidden())
        return;
    const practice::HandPanelPlace place =
        practice::handPanelPlace(Layout7->geometry(), Layout8->geometry(), Layout1->height());
    const QRect rest = pixelRect(place.panel);
    const QPoint start(rest.x(), static_cast<int>(place.startY));
    placeHandBoard(QRect(start, rest.size()));
    lyt_handBoard->show();
    lyt_handBoard->raise();
    handSlide_->stop();
    handSlide_->setStartValue(lyt_handBoard->pos());
    handSlide_->setEndValue(lyt_handBoard->pos() + (rest.topLeft() - start));
    handSlide_->start();
}

void TlylFrame::placeHandBoard(const QRect& panel)
{
    // The close button overhangs the panel's top right corner, and a child shows only inside its parent:
    // lyt_handBoard spans the panel and the button, and its mask leaves the rest of that span to the
    // controls beneath it.
    const practice::HandPanelParts parts = practice::handPanelParts(panel.size());
    const QRect outline = pixelRect(parts.outline);
    const QPoint inset = -outline.topLeft();
    lyt_handBoard->setGeometry(outline.translated(panel.topLeft()));
    const QRect background(inset, panel.size());
    if (auto* picture = lyt_handBoard->findChild<PictureBox*>("img_handBoard"))
        picture->setGeometry(background);
    img_preHand->setGeometry(pixelRect(parts.previous).translated(inset));
    img_nextHand->setGeometry(pixelRect(parts.next).translated(inset));
    const QRect close = pixelRect(parts.close).translated(inset);
    img_closeHandBoard->setGeometry(close);
    lyt_handBoard->setMask(QRegion(background) + QRegion(close));
}

void TlylFrame::hideHandBoard()
{
    handSlide_->stop();
    lyt_handBoard->hide();
}

void TlylFrame::img_preHandClick()
{
    Timer1.stop();
    if (xBoard)
        xBoard->GotoStep(-2);
}

void TlylFrame::img_nextHandClick()
{
    Timer1.stop();
    if (xBoard)
        xBoard->GotoStep(-3);
}

void TlylFrame::img_closeHandBoardClick()
{
    hideHandBoard();
}

void TlylFrame::Image7Click()
{
    closeFeedbackSound();
    if (!yanjiuFrame || !selfPu)
        return;
    yanjiuLayout->setGeometry(pixelRect(practice::studyLayerRect(size())));
    HideFeedback();
    Layout1->setEnabled(false);
    yanjiuLayout->show();
    yanjiuLayout->raise();
    yanjiuFrame->setParent(yanjiuLayout);
    yanjiuFrame->setGeometry(yanjiuLayout->rect());
    yanjiuFrame->show();
    yanjiuFrame->prepare();
    if (selfPu->BoardSize > 0) {
        yanjiuFrame->SetBoardsize(selfPu->BoardSize);
        yanjiuFrame->SetQipu(selfPu->GetToCurrent(true));
    }
}

void TlylFrame::OnStudyMessage(std::string& Msg)
{
    if (Msg != "close")
        return;
    yanjiuLayout->hide();
    Layout1->setEnabled(true);
}

void TlylFrame::Image6Click()
{
    closeFeedbackSound();
    Timer1.stop();
    HideFeedback();
    Image11->setRunning(0, false);
    Image11->setRunning(1, false);
    // A copy: the owner may replace the handler while it runs.
    const records::TSendOut handler = OnSendOut;
    records::sendOut(handler, "close");
    FSGFManager.reset();
    hideHandBoard();
    FCurrentAnimationCount = 0;
}

void TlylFrame::Image12Click()
{
    Image6Click();
}

}  // namespace client
