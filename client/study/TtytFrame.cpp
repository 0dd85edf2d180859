#include "client/study/TtytFrame.h"

#include <QLabel>
#include <QPainter>
#include <QResizeEvent>

#include <algorithm>
#include <utility>

#include "client/shell/DesignLayout.h"
#include "client/study/BoardMarkers.h"
#include "platform/gui/ErrorReport.h"
#include "platform/media/TAVPlayer.h"

namespace client {

namespace {

constexpr const char* kNoLessonNotice = "本课程暂无[听一听]环节!!";
constexpr double kNoticeFontSize = 36;

QImage picture(const QString& name)
{
    return QImage("assets:" + name);
}

// The frame's background: the paper picture stretched over the frame and, painted under the board's
// square, the board's bed, which so follows the board whatever the frame's shape.
class ListeningBackground final : public QWidget {
public:
    explicit ListeningBackground(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }
    bool hasPicture() const { return !picture_.isNull(); }
    void setPicture(QImage picture)
    {
        picture_ = std::move(picture);
        update();
    }
    const QRect& bed() const { return bed_; }
    void setBed(const QRect& bed)
    {
        bed_ = bed;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setRenderHint(QPainter::Antialiasing);
        if (!picture_.isNull())
            painter.drawImage(QRectF(rect()), picture_);
        if (bed_.isEmpty())
            return;
        // A shaded, rounded square a little inside the board's square (design: 750 wide).
        const double unit = bed_.width() / 750.0;
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(90, 60, 30, 36));
        painter.drawRoundedRect(QRectF(bed_).adjusted(4 * unit, 6 * unit, -4 * unit, -4 * unit), 16 * unit, 16 * unit);
    }

private:
    QImage picture_;
    QRect bed_;
};

}  // namespace

TtytFrame::TtytFrame(QWidget* parent, std::unique_ptr<platform::media::MediaPlayer> player,
                     const study::ListeningPlayback::TimerFactory& timers)
    : QWidget(parent)
{
    if (!player) {
        auto sound = std::make_unique<platform::media::TAVPlayer>();
        sound->VideoEnabled = false;
        sound->AudioEnabled = true;
        player = std::move(sound);
    }
    resize(kDesignWidth, kDesignHeight);
    Image1 = new ListeningBackground(this);
    Image1->setObjectName("Image1");
    Layout2 = new QWidget(this);
    Layout2->setObjectName("Layout2");
    Rectangle1 = new QWidget(Layout2);
    Rectangle1->setObjectName("Rectangle1");
    Text2 = new QLabel(QString::fromUtf8(kNoLessonNotice), Layout2);
    Text2->setObjectName("Text2");
    Text2->setAlignment(Qt::AlignCenter);
    Text2->setStyleSheet("color: #6b4a26;");
    Text2->setAttribute(Qt::WA_TransparentForMouseEvents);

    study::ListeningBoard& shownOn = *this;
    playback_ = std::make_unique<study::ListeningPlayback>(std::move(player), shownOn, timers);
    playback_->OnSendOut = [this](std::string& Msg) {
        // A copy: the owner may replace the handler while it runs.
        const records::TSendOut handler = OnSendOut;
        if (handler)
            handler(Msg);
    };
    loadPictures();
    new ClientAlign(this);
}

TtytFrame::~TtytFrame()
{
    // The playback closes the audio while the board still lives; the board goes before the stone
    // pictures it draws with.
    playback_.reset();
    delete xBoard;
}

void TtytFrame::loadPictures()
{
    if (blackimg.isEmpty())
        blackimg = platform::gui::Bitmap(picture("stones/black.png"));
    if (whiteimg.isEmpty())
        whiteimg = platform::gui::Bitmap(picture("stones/white.png"));
    auto* background = static_cast<ListeningBackground*>(Image1);
    if (!background->hasPicture())
        background->setPicture(picture("listening/background.png"));
}

void TtytFrame::prepare()
{
    platform::gui::runGuarded("prepare", [this] {
        loadPictures();
        // A hidden host layer gets its resize event only when shown: take its size now.
        if (QWidget* host = parentWidget())
            setGeometry(host->rect());
        playback_->prepare();
        Text2->show();

        makeBoard();
        xBoard->SetShowCor(false);
        xBoard->hide();
        xBoard->Clear();
        LayoutFrame();
    });
}

void TtytFrame::makeBoard()
{
    if (!xBoard) {
        xBoard = new boardview::forplay::TvgWQBoard(Rectangle1);
        xBoard->setObjectName("xBoard");
        xBoard->hide();
    }
    xBoard->SetQiBuffer(&whiteimg, &blackimg);
    xBoard->OnSendOut = [](std::string&) {};
    xBoard->SetBoardType(records::TAliasBoardType::taBTLocal);
    xBoard->pu = &playback_->record();

    study::attachBoardMarkers(*xBoard, Indicator, ActiveIndicator, false);
}

void TtytFrame::PlaySoundFile(const std::string& fileName)
{
    platform::gui::runGuarded("PlaySoundFile", [this, &fileName] {
        using LoadResult = study::ListeningPlayback::LoadResult;
        const LoadResult result = playback_->PlaySoundFile(fileName);
        Text2->setVisible(result == LoadResult::NoFile || result == LoadResult::Damaged);
        if (result != LoadResult::Loaded && xBoard)
            xBoard->hide();
    });
}

void TtytFrame::PlaySoundSource()
{
    platform::gui::runGuarded("PlaySoundSource", [this] { playback_->PlaySoundSource(); });
}

void TtytFrame::PlayForward()
{
    platform::gui::runGuarded("PlayForward", [this] { playback_->PlayForward(); });
}

void TtytFrame::PlayBackward()
{
    platform::gui::runGuarded("PlayBackward", [this] { playback_->PlayBackward(); });
}

void TtytFrame::SetPlayProgress(float value)
{
    platform::gui::runGuarded("SetPlayProgress", [this, value] { playback_->SetPlayProgress(value); });
}

void TtytFrame::Back()
{
    platform::gui::runGuarded("Back", [this] { playback_->Back(); });
}

void TtytFrame::showLesson(records::forplay::TAliasQipu& record)
{
    makeBoard();
    // The record the board held goes once this returns.
    xBoard->pu = &record;
    xBoard->SetBoardsize(record.BoardSize);
    xBoard->SetWriteCount(false);
    xBoard->SetShowCor(true);
    xBoard->show();
    LayoutFrame();
    xBoard->GotoStep(-4);
}

void TtytFrame::showStart()
{
    if (xBoard)
        xBoard->GotoStep(-4);
}

void TtytFrame::showFrame(platform::Stream& frames)
{
    if (xBoard)
        xBoard->ReadFrameImageFromStream(frames);
}

QRect TtytFrame::boardBed() const
{
    return static_cast<const ListeningBackground*>(Image1)->bed();
}

void TtytFrame::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    platform::gui::runGuarded("LayoutFrame", [this] { LayoutFrame(); });
}

void TtytFrame::LayoutFrame()
{
    Image1->setGeometry(rect());
    Layout2->setGeometry(rect());
    // The board keeps the largest square of its area, centred both ways, also as the window changes;
    // its bed in the background lies under it.
    const int side = std::min(Layout2->width(), Layout2->height());
    Rectangle1->setGeometry(Layout2->width() / 2 - side / 2, Layout2->height() / 2 - side / 2, side, side);
    static_cast<ListeningBackground*>(Image1)->setBed(Rectangle1->geometry());
    if (xBoard)
        xBoard->setGeometry(Rectangle1->rect());
    Text2->setGeometry(Layout2->rect());
    setFontPixelSize(*Text2, kNoticeFontSize * std::min(width() / double(kDesignWidth), height() / double(kDesignHeight)));
    if (xBoard && !xBoard->isHidden())
        xBoard->repaintCount();
}

}  // namespace client
